/*
 * Tests PointerArray, a growable array of untyped pointers used both as a list and as a stack. Its
 * capacity starts at 40 and rises in steps of 40, out-of-range reads give null, and clear goes
 * back to the starting capacity.
 */
#include "core/PointerArray.h"

#include <gtest/gtest.h>

TEST(PointerArray, StartsWithRoomForFortyAndGrowsByForty)
{
    PointerArray array;
    EXPECT_EQ(array.getNb(), 0);
    EXPECT_EQ(array.getCapacity(), 40);
    int values[100];
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(array.add(&values[i]));
        // 1..40 entries fit in 40, 41..80 in 80, 81..100 in 120.
        const int expectedCapacity = i < 40 ? 40 : (i < 80 ? 80 : 120);
        EXPECT_EQ(array.getCapacity(), expectedCapacity) << i;
    }
    ASSERT_EQ(array.getNb(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(array.getAs<int>(i), &values[i]);
    EXPECT_EQ(array.getData()[99], &values[99]);
}

TEST(PointerArray, StackAndListOperations)
{
    PointerArray array;
    int a = 0, b = 0, c = 0;
    // pop and top on an empty array give null instead of failing.
    EXPECT_EQ(array.pop(), nullptr);
    EXPECT_EQ(array.top(), nullptr);
    array.add(&a);
    array.add(&c);
    EXPECT_TRUE(array.insert(1, &b));  // a b c
    // Insert positions run from 0 to getNb(), so with three entries 4 and -1 are refused and the
    // contents stay as they are.
    EXPECT_FALSE(array.insert(4, &b));
    EXPECT_FALSE(array.insert(-1, &b));
    EXPECT_EQ(array.get(0), &a);
    EXPECT_EQ(array.get(1), &b);
    EXPECT_EQ(array.get(2), &c);
    EXPECT_EQ(array.get(3), nullptr);
    EXPECT_EQ(array.get(-1), nullptr);
    array.remove(0);  // b c
    // An index past the end is ignored, as the count of 2 shows.
    array.remove(5);
    EXPECT_EQ(array.getNb(), 2);
    EXPECT_EQ(array.top(), &c);
    array.set(0, &a);  // a c
    EXPECT_EQ(array.pop(), &c);
    EXPECT_EQ(array.pop(), &a);
    EXPECT_EQ(array.getNb(), 0);
    array.add(&a);
    array.clear();
    EXPECT_EQ(array.getNb(), 0);
    EXPECT_EQ(array.getCapacity(), 40);
}
