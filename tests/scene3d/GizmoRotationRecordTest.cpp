// The rotation value of a gizmo record is stored w first, then x, y and z,
// unlike the node record's angle and axis: bytes written by hand, with
// components that differ, so that no other reading order can pass.
#include "ModifierTestSupport.h"
#include "core/Quaternion.h"
#include "scene3d/S3DModifierGizmo.h"

#include <gtest/gtest.h>

namespace {

TEST(GizmoRotationRecord, QuaternionIsReadWithWFirst)
{
    struct Case {
        const char* what;
        float bytes[4];  // in file order
        float w, x, y, z;
    };
    const Case cases[] = {
        {"w 0.6 then x 0.8", {0.6f, 0.8f, 0.0f, 0.0f}, 0.6f, 0.8f, 0.0f, 0.0f},
        {"w 0 then y 1", {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, 1.0f, 0.0f},
        {"identity, w 1 first", {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModifierBytes bytes(S3DModifier::TYPE_SKEW);
        bytes.b.begin(1);
        bytes.b.begin(100);
        bytes.b.begin(105).f32(c.bytes[0]).f32(c.bytes[1]).f32(c.bytes[2]).f32(c.bytes[3]).end();
        bytes.b.end();
        bytes.b.end();
        auto modifier = bytes.load();
        auto* gizmo = as<S3DModifierGizmo>(modifier);
        ASSERT_NE(gizmo, nullptr);
        EXPECT_FLOAT_EQ(gizmo->m_rotation.w, c.w);
        EXPECT_FLOAT_EQ(gizmo->m_rotation.x, c.x);
        EXPECT_FLOAT_EQ(gizmo->m_rotation.y, c.y);
        EXPECT_FLOAT_EQ(gizmo->m_rotation.z, c.z);
    }
}

}  // namespace
