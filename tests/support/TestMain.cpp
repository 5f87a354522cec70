// Test entry: every test program reports through a sink that never blocks,
// and fails a test whose files were said to be damaged unless it expected so.
#include "core/ChunkFileReader.h"
#include "support/DamagedFiles.h"

#include <gtest/gtest.h>

namespace {

class DamagedFileGuard : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        DamagedFiles::reset();
        m_before = damagedFileWarnings();
    }
    // Runs before the result is printed, so a failure added here is the
    // test's own.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const size_t said = damagedFileWarnings() - m_before;
        if (said > 0 && !DamagedFiles::expected())
            ADD_FAILURE() << said << " \"damaged file!\" warning(s) in a test that loads only whole files";
        DamagedFiles::reset();
    }

private:
    size_t m_before = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DamagedFileGuard);
    return RUN_ALL_TESTS();
}
