#include "core/AxisAngle.h"
#include "core/Matrix.h"
#include "core/Point3D.h"
#include "core/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};

struct Mat3 {
    double m[3][3];
};

// v turned by angle a about the unit axis k, right-handed (Rodrigues).
Vec rodrigues(Vec v, Vec k, double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    const Vec cross{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    const double d = k.x * v.x + k.y * v.y + k.z * v.z;
    return {v.x * c + cross.x * s + k.x * d * (1 - c), v.y * c + cross.y * s + k.y * d * (1 - c),
            v.z * c + cross.z * s + k.z * d * (1 - c)};
}

Vec normalised(Vec v)
{
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}

// The row-vector matrix of a rotation: row i is the image of the i-th axis.
Mat3 rotation(Vec axis, double a)
{
    const Vec k = normalised(axis);
    const Vec rows[3] = {rodrigues({1, 0, 0}, k, a), rodrigues({0, 1, 0}, k, a), rodrigues({0, 0, 1}, k, a)};
    Mat3 r;
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = rows[i].x;
        r.m[i][1] = rows[i].y;
        r.m[i][2] = rows[i].z;
    }
    return r;
}

Mat3 product(const Mat3& a, const Mat3& b)
{
    Mat3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                out.m[r][c] += a.m[r][k] * b.m[k][c];
    return out;
}

const Vec X{1, 0, 0};
const Vec Y{0, 1, 0};
const Vec Z{0, 0, 1};

void expectLinearPart(const Matrix& actual, const Mat3& expected, double tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "entry " << r << c;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actual.m[i][3], 0.0f);
        EXPECT_EQ(actual.m[3][i], 0.0f);
    }
    EXPECT_EQ(actual.m[3][3], 1.0f);
}

void expectQuat(const Quaternion& q, double x, double y, double z, double w, double tolerance)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

Quaternion fromAxis(Vec axis, double angle)
{
    const Vec k = normalised(axis);
    Quaternion q;
    q.setAngleAxis(static_cast<float>(angle), static_cast<float>(k.x), static_cast<float>(k.y),
                   static_cast<float>(k.z));
    return q;
}

}  // namespace

TEST(Quaternion, FromAngleAndAxis)
{
    struct Case {
        float angle, ax, ay, az;
        double x, y, z, w;
    };
    const Case cases[] = {
        // sin(pi/6) = 0.5 scales the axis as given (not normalised); cos(pi/6) = 0.8660254.
        {static_cast<float>(PI / 3), 0, 0, 2, 0, 0, 1, 0.8660254},
        {static_cast<float>(PI), 1, 0, 0, 1, 0, 0, 0},
        {0, 1, 2, 3, 0, 0, 0, 1},
        {static_cast<float>(-PI / 2), 0, 1, 0, 0, -0.70710678, 0, 0.70710678},
    };
    for (const Case& k : cases) {
        Quaternion q;
        q.setAngleAxis(k.angle, k.ax, k.ay, k.az);
        expectQuat(q, k.x, k.y, k.z, k.w, 1e-7);
        Quaternion r;
        r.setAxisAngle(k.ax, k.ay, k.az, k.angle);
        expectQuat(r, k.x, k.y, k.z, k.w, 1e-7);
        Quaternion s;
        s.fromAxisAngle(AxisAngle{k.ax, k.ay, k.az, k.angle});
        expectQuat(s, k.x, k.y, k.z, k.w, 1e-7);
        Quaternion copy(9, 9, 9, 9);
        copy.set(q);
        expectQuat(copy, q.x, q.y, q.z, q.w, 0);
    }
}

TEST(Quaternion, ToAxisAndAngle)
{
    struct Case {
        Quaternion q;
        AxisAngle expected;
    };
    Quaternion rotation;
    rotation.setAngleAxis(1.2f, 0.0f, 0.6f, 0.8f);
    const Case cases[] = {
        {Quaternion(0, 0, 0, 1), {1, 0, 0, 0}},              // edge case: no vector part
        {Quaternion(0.005f, 0, 0, 0.99999f), {1, 0, 0, 0}},  // |v|^2 = 0.000025 < 0.0001
        {rotation, {0, 0.6f, 0.8f, 1.2f}},
        {Quaternion(0, 0, -2, 0), {0, 0, -1, static_cast<float>(PI)}},  // 2 acos(0)
        // Not of unit length with w above 1: angle 0 where acos would have no value.
        {Quaternion(0, 0.5f, 0, 1.5f), {0, 1, 0, 0}},
    };
    for (const Case& k : cases) {
        AxisAngle out{9, 9, 9, 9};
        k.q.getAxisAngle(out);
        EXPECT_NEAR(out.x, k.expected.x, 1e-6);
        EXPECT_NEAR(out.y, k.expected.y, 1e-6);
        EXPECT_NEAR(out.z, k.expected.z, 1e-6);
        EXPECT_NEAR(out.angle, k.expected.angle, 1e-6);
    }
}

TEST(Quaternion, MakePositiveNegatesOnlyANegativeW)
{
    Quaternion q(1, -2, 3, -4);
    q.makePositive();
    expectQuat(q, -1, 2, -3, 4, 0);
    q.makePositive();
    expectQuat(q, -1, 2, -3, 4, 0);
    Quaternion zero(1, 2, 3, 0);
    zero.makePositive();
    expectQuat(zero, 1, 2, 3, 0, 0);
}

TEST(Quaternion, HamiltonProduct)
{
    // a = (1,2,3,4), b = (5,6,7,8), by hand:
    // x = 4*5 + 1*8 + 2*7 - 3*6 = 24; y = 4*6 + 2*8 + 3*5 - 1*7 = 48;
    // z = 4*7 + 3*8 + 1*6 - 2*5 = 48; w = 4*8 - 1*5 - 2*6 - 3*7 = -6.
    const Quaternion a(1, 2, 3, 4);
    const Quaternion b(5, 6, 7, 8);
    Quaternion out;
    a.multiply(out, b);
    expectQuat(out, 24, 48, 48, -6, 0);

    // i j = k, j i = -k.
    Quaternion k;
    Quaternion(1, 0, 0, 0).multiply(k, Quaternion(0, 1, 0, 0));
    expectQuat(k, 0, 0, 1, 0, 0);
    Quaternion(0, 1, 0, 0).multiply(k, Quaternion(1, 0, 0, 0));
    expectQuat(k, 0, 0, -1, 0, 0);

    // The result may land in either operand.
    Quaternion left(1, 2, 3, 4);
    left.multiply(left, b);
    expectQuat(left, 24, 48, 48, -6, 0);
    Quaternion right(5, 6, 7, 8);
    a.multiply(right, right);
    expectQuat(right, 24, 48, 48, -6, 0);

    Quaternion scaled;
    a.scale(scaled, -0.5f);
    expectQuat(scaled, -0.5, -1, -1.5, -2, 0);
}

TEST(Quaternion, MatrixIsTheRotationOfRowVectors)
{
    // Stated: the quaternion of an angle about X gives the matrix of setRotationX.
    for (float a : {0.0f, 0.5f, -1.3f, 3.0f, 5.5f}) {
        Quaternion q;
        q.setAngleAxis(a, 1, 0, 0);
        Matrix m;
        q.getMatrix(m);
        Matrix rx;
        rx.setRotationX(a);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(m.m[r][c], rx.m[r][c], 3e-7) << a << " entry " << r << c;
    }

    // Against Rodrigues for general axes, and the transposed form.
    struct Case {
        Vec axis;
        double angle;
    };
    const Case cases[] = {{{1, 2, 3}, 0.7}, {{-0.3, 0.1, 1}, 2.6}, {{0, 1, 0}, -1.9}, {{2, -1, -0.5}, 4.4}};
    for (const Case& k : cases) {
        const Quaternion q = fromAxis(k.axis, k.angle);
        Matrix m;
        q.getMatrix(m);
        expectLinearPart(m, rotation(k.axis, k.angle), 2e-6);
        Matrix t;
        q.getMatrixTransposed(t);
        expectLinearPart(t, rotation(k.axis, -k.angle), 2e-6);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(t.m[r][c], m.m[c][r]);
    }

    // a (x) b turns by b first, then by a: its matrix is M(b) . M(a).
    const Quaternion a = fromAxis({1, 2, 3}, 0.7);
    const Quaternion b = fromAxis({-2, 0.5, 1}, 1.9);
    Quaternion ab;
    a.multiply(ab, b);
    Matrix m;
    ab.getMatrix(m);
    expectLinearPart(m, product(rotation({-2, 0.5, 1}, 1.9), rotation({1, 2, 3}, 0.7)), 2e-6);
}

TEST(Quaternion, ExponentialOfTheVectorPart)
{
    struct Case {
        Quaternion q;
        double x, y, z, w;
    };
    const float quarter = static_cast<float>(PI / 4);
    const float half = static_cast<float>(PI);
    const Case cases[] = {
        // theta = pi/4: w = cos, the vector times sin(theta)/theta.
        {Quaternion(0, 0, quarter, 5), 0, 0, 0.70710678, 0.70710678},
        // theta = 0.5: sin(0.5)/0.5 = 0.47942554/0.5 = 0.95885108, cos(0.5) = 0.87758256.
        {Quaternion(0.3f, 0.4f, 0, 0), 0.28765532, 0.38354043, 0, 0.87758256},
        // |sin theta| < 0.001: the vector part stays.
        {Quaternion(0.0005f, 0, 0, 7), 0.0005, 0, 0, 0.99999988},
        {Quaternion(0, half, 0, 0), 0, half, 0, -1},
        {Quaternion(0, 0, 0, 3), 0, 0, 0, 1},
    };
    for (const Case& k : cases) {
        Quaternion q = k.q;
        q.exp();
        expectQuat(q, k.x, k.y, k.z, k.w, 1e-7);
    }
}

TEST(Quaternion, FromMatrixReadsTheTransposedForm)
{
    // Every branch: trace > 0 (small angle) and the largest diagonal entry on X, Y or Z.
    struct Case {
        Vec axis;
        double angle;
    };
    const Case cases[] = {{{1, 2, 3}, 0.7}, {{1, 0.2, 0.1}, 2.97}, {{0.1, 1, 0.3}, 2.97}, {{0.2, 0.1, 1}, 2.97},
                          {{0, 0, 1}, 2.2}, {{-1, 0.3, 0.2}, 3.1}};
    for (const Case& k : cases) {
        const Quaternion q = fromAxis(k.axis, k.angle);
        Matrix m;
        q.getMatrixTransposed(m);
        Quaternion back(9, 9, 9, 9);
        back.setMatrix(m);
        // The branches give q[i] >= 0 or w >= 0, which fixes the sign.
        const double sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1 : 1;
        expectQuat(back, sign * q.x, sign * q.y, sign * q.z, sign * q.w, 2e-6);
    }

    // By hand, Rz(pi): diagonal (-1, -1, 1), m01 = sin(pi) = -8.742278e-8 = -m10; trace -1.
    // i = 2 (m22 > m00), j = 0, k = 1; s = sqrt(1 - (-1 - 1) + 1) = 2; z = 1; s = 0.25;
    // w = (m10 - m01) * 0.25 = 4.371139e-8; x = (m02 + m20) s = 0; y = (m12 + m21) s = 0.
    Matrix rz;
    rz.setRotationZ(static_cast<float>(PI));
    Quaternion q;
    q.setMatrix(rz);
    expectQuat(q, 0, 0, 1, 4.371139e-8, 1e-12);

    // A matrix of setRotationX is read as its transpose: the opposite angle.
    for (float a : {0.4f, -2.0f, 3.0f}) {
        Matrix rx;
        rx.setRotationX(a);
        Quaternion fromMatrix;
        fromMatrix.setMatrix(rx);
        Quaternion opposite;
        opposite.setAngleAxis(-a, 1, 0, 0);
        const double sign = fromMatrix.w * opposite.w + fromMatrix.x * opposite.x < 0 ? -1 : 1;
        expectQuat(fromMatrix, sign * opposite.x, 0, 0, sign * opposite.w, 1e-6);
    }
}

TEST(Quaternion, SlerpWeights)
{
    // Equal quaternions (1 - d < 0.000001) blend linearly: the result is q itself.
    const Quaternion q = fromAxis({0, 1, 0}, 1.0);
    Quaternion out;
    q.slerp(out, q, 0.3f);
    expectQuat(out, q.x, q.y, q.z, q.w, 1e-7);

    // d = 2 takes the linear weights too: 0.75 (2,0,0,0) + 0.25 (1,1,0,0) = (1.75, 0.25, 0, 0).
    Quaternion(2, 0, 0, 0).slerp(out, Quaternion(1, 1, 0, 0), 0.25f);
    expectQuat(out, 1.75, 0.25, 0, 0, 0);

    // From the identity to a quarter turn about Z, halfway is an eighth turn:
    // (0, 0, sin(pi/8), cos(pi/8)) = (0, 0, 0.38268343, 0.92387953).
    const Quaternion identity(0, 0, 0, 1);
    const Quaternion quarter = fromAxis(Z, PI / 2);
    identity.slerp(out, quarter, 0.5f);
    expectQuat(out, 0, 0, 0.38268343, 0.92387953, 1e-6);
    identity.slerp(out, quarter, 0.0f);
    expectQuat(out, 0, 0, 0, 1, 1e-6);
    identity.slerp(out, quarter, 1.0f);
    expectQuat(out, quarter.x, quarter.y, quarter.z, quarter.w, 1e-6);
    // The result may be written over an operand.
    Quaternion alias = quarter;
    identity.slerp(alias, alias, 0.5f);
    expectQuat(alias, 0, 0, 0.38268343, 0.92387953, 1e-6);

    // No sign correction: towards a quaternion with d < 0 the formula goes the
    // long way. d = cos(3 pi / 4), so theta = 3 pi / 4 and at t = 0.25 the weights
    // are k0 = sin(3 pi / 4 - 3 pi / 16) / sin(3 pi / 4), k1 = sin(3 pi / 16) / sin(3 pi / 4).
    const Quaternion threeQuarter = fromAxis(Z, 3 * PI / 2);  // (0, 0, sin(3pi/4), cos(3pi/4))
    identity.slerp(out, threeQuarter, 0.25f);
    const double k0 = std::sin(3 * PI / 4 - 3 * PI / 16) / std::sin(3 * PI / 4);
    const double k1 = std::sin(3 * PI / 16) / std::sin(3 * PI / 4);
    expectQuat(out, 0, 0, k1 * std::sin(3 * PI / 4), k0 + k1 * std::cos(3 * PI / 4), 1e-6);
}

TEST(Quaternion, SlerpOfOppositeQuaternionsStaysAUnitRotation)
{
    // Opposite quaternions (d = -1) have no one great circle between them; the
    // formula's weights would cancel to (0, 0, 0, 0). The path taken instead is
    // q (x) (sin(t pi) u, cos(t pi)) with u a unit axis at right angles to q's own:
    // unit all the way, q at t = 0, -q at t = 1, and halfway a half turn about an
    // axis at right angles to q's.
    const Quaternion starts[] = {
        Quaternion(0, 0, 0, 1),
        fromAxis({1, 0, 0}, PI / 2),
        fromAxis({0, 0, 1}, 2.0),
        fromAxis(normalised({1, -2, 3}), 1.3),
        Quaternion(1, 0, 0, 0),
    };
    for (const Quaternion& q : starts) {
        const Quaternion minusQ(-q.x, -q.y, -q.z, -q.w);
        for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "q (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w
                                            << ") t " << t);
            Quaternion out;
            q.slerp(out, minusQ, t);
            const double length = std::sqrt(double(out.x) * out.x + double(out.y) * out.y + double(out.z) * out.z +
                                            double(out.w) * out.w);
            EXPECT_NEAR(length, 1.0, 1e-6);
            // The angle from q along the path is t pi in the four-dimensional sphere.
            const double d = double(out.x) * q.x + double(out.y) * q.y + double(out.z) * q.z + double(out.w) * q.w;
            EXPECT_NEAR(d, std::cos(t * PI), 1e-6);
            if (t == 0.5f) {
                EXPECT_NEAR(out.w, 0.0, 1e-6);  // a half turn ...
                // ... about an axis at right angles to q's own.
                EXPECT_NEAR(double(out.x) * q.x + double(out.y) * q.y + double(out.z) * q.z, 0.0, 1e-6);
            }
        }
        Quaternion out;
        q.slerp(out, minusQ, 1.0f);
        expectQuat(out, minusQ.x, minusQ.y, minusQ.z, minusQ.w, 1e-6);
        // The result may be written over an operand.
        Quaternion alias = minusQ;
        q.slerp(alias, alias, 0.0f);
        expectQuat(alias, q.x, q.y, q.z, q.w, 1e-6);
    }
    // Longer than unit (d = -4): the same path at the operands' length, so no
    // longer (0, 0, 0, 0). q has no vector part, so any axis will do; x is taken.
    Quaternion out;
    Quaternion(0, 0, 0, 2).slerp(out, Quaternion(0, 0, 0, -2), 0.5f);
    expectQuat(out, 2, 0, 0, 0, 1e-6);
}

TEST(Quaternion, SlerpShortestTakesTheShorterArc)
{
    // Edge case: q to -q at 0.5 gives q (|d| = 1: weights 0.5, 0.5, the second negated).
    const Quaternion q = fromAxis({0.6, 0, 0.8}, 1.0);
    const Quaternion minusQ(-q.x, -q.y, -q.z, -q.w);
    Quaternion out;
    out.slerpShortest(q, minusQ, 0.5f);
    expectQuat(out, q.x, q.y, q.z, q.w, 0);

    // Towards the negated quarter turn it still goes the short way, to the eighth turn.
    const Quaternion identity(0, 0, 0, 1);
    const Quaternion quarter = fromAxis(Z, PI / 2);
    const Quaternion minusQuarter(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
    out.slerpShortest(identity, minusQuarter, 0.5f);
    expectQuat(out, 0, 0, 0.38268343, 0.92387953, 1e-6);
    out.slerpShortest(identity, quarter, 0.5f);
    expectQuat(out, 0, 0, 0.38268343, 0.92387953, 1e-6);
    out.slerpShortest(identity, minusQuarter, 1.0f);
    expectQuat(out, quarter.x, quarter.y, quarter.z, quarter.w, 1e-6);
}

TEST(Quaternion, EulerAngles)
{
    struct Case {
        Quaternion q;
        double x, y, z;
    };
    const float a = 0.9f;
    Quaternion aboutX;
    aboutX.setAngleAxis(a, 1, 0, 0);
    Quaternion aboutY;
    aboutY.setAngleAxis(static_cast<float>(PI / 2), 0, 1, 0);
    Quaternion backwards;
    backwards.setAngleAxis(2.5f, 0, 1, 0);
    const Case cases[] = {
        // About X: m02 = 0, c = 1, x = atan2(sin a, cos a) = a.
        {aboutX, a, 0, 0},
        // Edge case: a quarter turn about Y has m02 = -1, so c = 0 (degenerate branch):
        // x = atan2(-m21, m11) = atan2(0, 1) = 0, y = -asin(-1) = pi/2, z = 0.
        {aboutY, 0, PI / 2, 0},
        // 2.5 about Y: m00 = m22 = cos 2.5 < 0, so c = -|cos 2.5| = cos 2.5 and a = m02 = -sin 2.5;
        // y = -atan2(-sin 2.5, cos 2.5) = 2.5, x = atan2(0, 1) = 0, z = atan2(0, 1) = 0.
        {backwards, 0, 2.5, 0},
        {Quaternion(0, 0, 0, 1), 0, 0, 0},
    };
    for (const Case& k : cases) {
        Point3D e(9, 9, 9);
        k.q.getEuler(e);
        EXPECT_NEAR(e.x, k.x, 1e-6);
        EXPECT_NEAR(e.y, k.y, 2e-3);  // the degenerate branch sits where asin is steep
        EXPECT_NEAR(e.z, k.z, 1e-6);
    }

    // getMatrix = Rx(e.x) . Ry(e.y) . Rz(e.z) away from the degenerate case.
    struct Rotation {
        Vec axis;
        double angle;
    };
    const Rotation rotations[] = {{{1, 2, 3}, 0.7}, {{-0.3, 0.1, 1}, 2.6}, {{0.2, 1, 0.1}, 2.9}, {{2, -1, -0.5}, 4.4},
                                  {{0.1, 0.1, 1}, 3.0}};
    for (const Rotation& r : rotations) {
        const Quaternion q = fromAxis(r.axis, r.angle);
        Point3D e;
        q.getEuler(e);
        Matrix m;
        q.getMatrix(m);
        expectLinearPart(m, product(product(rotation(X, e.x), rotation(Y, e.y)), rotation(Z, e.z)), 5e-6);
    }
}

TEST(Quaternion, SetEulerIsNotTheInverseOfGetEuler)
{
    // setEuler(a, b, c) gives getMatrixTransposed = Ry(b) . Rx(a) . Rz(c).
    struct Angles {
        float a, b, c;
    };
    const Angles cases[] = {{0.3f, 0.0f, 0.0f}, {0.0f, -1.1f, 0.0f}, {0.4f, 1.2f, -2.0f}, {-2.8f, 0.3f, 1.5f}};
    for (const Angles& k : cases) {
        Quaternion q;
        q.setEuler(k.a, k.b, k.c);
        Matrix t;
        q.getMatrixTransposed(t);
        expectLinearPart(t, product(product(rotation(Y, k.b), rotation(X, k.a)), rotation(Z, k.c)), 5e-6);
    }

    // About X: getEuler gives (a, 0, 0) and setEuler of that is the opposite turn.
    Quaternion q;
    q.setAngleAxis(0.9f, 1, 0, 0);
    Point3D e;
    q.getEuler(e);
    Quaternion back;
    back.setEuler(e.x, e.y, e.z);
    // setAngleAxis(-0.9, 1, 0, 0) = (-sin 0.45, 0, 0, cos 0.45) = (-0.43496553, 0, 0, 0.90044710).
    expectQuat(back, -0.43496553, 0, 0, 0.90044710, 1e-6);
}
