#include "core/Matrix.h"
#include "core/Point3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};

// p . M for a row vector, written out from the matrix convention (row 3 is the translation).
Vec apply(const Matrix& M, Vec p)
{
    const auto& m = M.m;
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

// Rodrigues: v turned by angle a about the unit axis k, right-handed.
Vec rodrigues(Vec v, Vec k, double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    const Vec cross{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    const double d = k.x * v.x + k.y * v.y + k.z * v.z;
    return {v.x * c + cross.x * s + k.x * d * (1 - c), v.y * c + cross.y * s + k.y * d * (1 - c),
            v.z * c + cross.z * s + k.z * d * (1 - c)};
}

void expectVec(Vec actual, Vec expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectMatrix(const Matrix& actual, const float (&expected)[4][4], float tolerance = 0.0f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected[r][c], tolerance) << "entry " << r << c;
}

void fill(Matrix& M, const float (&values)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            M.m[r][c] = values[r][c];
}

constexpr float IDENTITY[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

const Vec X{1, 0, 0};
const Vec Y{0, 1, 0};
const Vec Z{0, 0, 1};

}  // namespace

TEST(Point3D, ScalesAndMeasures)
{
    Point3D p(3.0f, -4.0f, 12.0f);
    EXPECT_FLOAT_EQ(p.length(), 13.0f);  // 9 + 16 + 144 = 169
    p *= 0.5f;
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.z, 6.0f);
    const Point3D copy(p);
    EXPECT_FLOAT_EQ(copy.length(), 6.5f);
    EXPECT_EQ(Point3D().length(), 0.0f);
}

TEST(Matrix, StartsAsIdentityAndCopies)
{
    Matrix a;
    expectMatrix(a, IDENTITY);
    Matrix b;
    b.setTranslation(1, 2, 3);
    a.set(b);
    EXPECT_EQ(a.m[3][0], 1.0f);
    EXPECT_EQ(a.m[3][1], 2.0f);
    EXPECT_EQ(a.m[3][2], 3.0f);
    a.setIdentity();
    expectMatrix(a, IDENTITY);
}

TEST(Matrix, ElementaryRotationsFollowTheRightHandRule)
{
    // The edge cases: Rz(pi/2) takes X to Y; Rx turns Y towards Z; Ry turns Z towards X.
    Matrix r;
    r.setRotationZ(static_cast<float>(PI / 2));
    expectVec(apply(r, X), Y, 1e-7);
    r.setRotationX(static_cast<float>(PI / 2));
    expectVec(apply(r, Y), Z, 1e-7);
    r.setRotationY(static_cast<float>(PI / 2));
    expectVec(apply(r, Z), X, 1e-7);

    // Against Rodrigues' formula for assorted angles and points.
    const float angles[] = {0.0f, 0.3f, -1.2f, 2.9f, 4.0f, -6.5f};
    const Vec points[] = {{1, 0, 0}, {0.5, -2, 3}, {-7, 0.25, 1}};
    for (float a : angles) {
        for (Vec p : points) {
            r.setRotationX(a);
            expectVec(apply(r, p), rodrigues(p, X, a), 1e-5);
            r.setRotationY(a);
            expectVec(apply(r, p), rodrigues(p, Y, a), 1e-5);
            r.setRotationZ(a);
            expectVec(apply(r, p), rodrigues(p, Z, a), 1e-5);
        }
    }
}

TEST(Matrix, ElementaryRotationsHaveTheirStatedEntries)
{
    const float a = 0.7f;
    const float c = static_cast<float>(std::cos(0.7));
    const float s = static_cast<float>(std::sin(0.7));
    Matrix r;
    r.setRotationX(a);
    const float rx[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
    expectMatrix(r, rx, 1e-7f);
    r.setRotationY(a);
    const float ry[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
    expectMatrix(r, ry, 1e-7f);
    r.setRotationZ(a);
    const float rz[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    expectMatrix(r, rz, 1e-7f);
}

TEST(Matrix, SetRotationTurnsAboutYThenXThenZ)
{
    // Edge case: a quarter turn about Y takes (0, 0, 1) to (1, 0, 0).
    Matrix r;
    r.setRotation(0.0f, static_cast<float>(PI / 2), 0.0f);
    expectVec(apply(r, Z), X, 1e-7);

    struct Case {
        float a, b, c;
    };
    const Case cases[] = {{0.4f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.8f}, {0.3f, -1.1f, 2.0f}, {-2.5f, 0.9f, 0.1f}};
    const Vec points[] = {{1, 2, 3}, {-0.5, 0.25, 4}};
    for (const Case& k : cases) {
        r.setRotation(k.a, k.b, k.c);
        for (Vec p : points) {
            const Vec expected = rodrigues(rodrigues(rodrigues(p, Y, k.b), X, k.a), Z, k.c);
            expectVec(apply(r, p), expected, 1e-5);
        }
    }

    // The rotate* forms append: starting from a translation, the point is moved first.
    Matrix m;
    m.setTranslation(1, 0, 0);
    m.rotateZ(static_cast<float>(PI / 2));
    expectVec(apply(m, {0, 0, 0}), Y, 1e-7);  // (1, 0, 0) turned to (0, 1, 0)
    m.setTranslation(0, 1, 0);
    m.rotateX(static_cast<float>(PI / 2));
    expectVec(apply(m, {0, 0, 0}), Z, 1e-7);
    m.setTranslation(0, 0, 1);
    m.rotateY(static_cast<float>(PI / 2));
    expectVec(apply(m, {0, 0, 0}), X, 1e-7);
}

TEST(Matrix, MultiplyIsTheAffineProductAndIgnoresFourthColumns)
{
    // Fourth columns hold junk that must not take part.
    const float a[4][4] = {{1, 2, 0, 9}, {0, 1, 3, 9}, {2, 0, 1, 9}, {1, 1, 1, 9}};
    const float b[4][4] = {{2, 0, 1, -5}, {1, 1, 0, -5}, {0, 3, 1, -5}, {4, 5, 6, -5}};
    Matrix A;
    Matrix B;
    fill(A, a);
    fill(B, b);
    // Worked by hand, row r of A times the 3x3 of B, row 3 plus B's translation:
    // row 0: (1,2,0) -> (1*2+2*1+0*0, 1*0+2*1+0*3, 1*1+2*0+0*1) = (4, 2, 1)
    // row 1: (0,1,3) -> (0+1+0, 0+1+9, 0+0+3) = (1, 10, 3)
    // row 2: (2,0,1) -> (4+0+0, 0+0+3, 2+0+1) = (4, 3, 3)
    // row 3: (1,1,1) -> (2+1+0, 0+1+3, 1+0+1) + (4,5,6) = (7, 9, 8)
    const float expected[4][4] = {{4, 2, 1, 0}, {1, 10, 3, 0}, {4, 3, 3, 0}, {7, 9, 8, 1}};
    Matrix out;
    A.multiply(out, B);
    expectMatrix(out, expected);

    // Writing into an operand gives the same.
    Matrix alias;
    fill(alias, a);
    alias.multiply(alias, B);
    expectMatrix(alias, expected);

    Matrix by;
    fill(by, a);
    by.multiplyBy(B);
    expectMatrix(by, expected);

    // A . A with A its own operand: row 3 (1,1,1) . A3x3 = (3, 3, 4), plus (1, 1, 1).
    // rows: (1,2,0)->(1,4,6); (0,1,3)->(6,1,6); (2,0,1)->(4,4,1).
    Matrix square;
    fill(square, a);
    square.multiplyBy(square);
    const float squared[4][4] = {{1, 4, 6, 0}, {6, 1, 6, 0}, {4, 4, 1, 0}, {4, 4, 5, 1}};
    expectMatrix(square, squared);
}

TEST(Matrix, TranslateAppliesAfterAndScaleBefore)
{
    // translate: this . T, so the translation comes after the rotation.
    Matrix m;
    m.setRotationZ(static_cast<float>(PI / 2));
    m.translate(1, 2, 3);
    expectVec(apply(m, X), {1, 3, 3}, 1e-7);  // X -> Y, then + (1, 2, 3)

    // scale: S . this, so the scale comes first and the translation row stays.
    m.setTranslation(1, 2, 3);
    m.scale(2, 3, 4);
    const float expected[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}};
    expectMatrix(m, expected);
    expectVec(apply(m, {1, 1, 1}), {3, 5, 7}, 0);  // (2, 3, 4) + (1, 2, 3)

    // Scale first, then rotate: (1, 0, 0) -> (2, 0, 0) -> (0, 2, 0).
    m.setRotationZ(static_cast<float>(PI / 2));
    m.scale(2, 1, 1);
    expectVec(apply(m, X), {0, 2, 0}, 1e-6);

    Matrix s;
    s.setScale(2, 3, 4);
    const float scaleOnly[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}};
    expectMatrix(s, scaleOnly);
}

TEST(Matrix, InverseUndoesTheTransform)
{
    // Edge case: a translation by (1, 2, 3) inverts to one by (-1, -2, -3).
    Matrix t;
    t.setTranslation(1, 2, 3);
    Matrix inv;
    t.getInverse(inv);
    const float back[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}};
    expectMatrix(inv, back);

    // A shear: L = [1 2 0; 0 1 0; 0 0 1], t = (3, 4, 5). By hand L^-1 = [1 -2 0; 0 1 0; 0 0 1],
    // t . L^-1 = (3, -6 + 4, 5) = (3, -2, 5), so the translation row is (-3, 2, -5).
    const float shear[4][4] = {{1, 2, 0, 7}, {0, 1, 0, 7}, {0, 0, 1, 7}, {3, 4, 5, 7}};
    Matrix m;
    fill(m, shear);
    m.getInverse(inv);
    const float shearInverse[4][4] = {{1, -2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-3, 2, -5, 1}};
    expectMatrix(inv, shearInverse);

    // In place, and for a general transform the product with the inverse is the identity.
    Matrix general;
    general.setRotation(0.3f, -1.2f, 2.2f);
    general.scale(2.0f, 0.5f, 3.0f);
    general.translate(-4.0f, 1.5f, 10.0f);
    Matrix copy;
    copy.set(general);
    copy.getInverse(copy);
    Matrix product;
    general.multiply(product, copy);
    expectMatrix(product, IDENTITY, 1e-5f);
    copy.multiply(product, general);
    expectMatrix(product, IDENTITY, 1e-5f);
}

TEST(Matrix, InverseOfASingularTransformIsTheIdentity)
{
    // A node scaled to nothing on one axis, a projection onto a line, an all-zero
    // matrix and one whose determinant underflows to 0 have no inverse: the
    // identity comes out rather than NaNs, also when the output held something.
    Matrix flat;
    flat.setScale(2.0f, 0.0f, 3.0f);
    flat.translate(5.0f, 6.0f, 7.0f);
    const float line[4][4] = {{1, 2, 3, 0}, {2, 4, 6, 0}, {-1, -2, -3, 0}, {1, 1, 1, 1}};
    Matrix onto;
    fill(onto, line);
    const float zero[4][4] = {};
    Matrix nothing;
    fill(nothing, zero);
    Matrix tiny;
    tiny.setScale(1e-20f, 1e-20f, 1e-20f);  // det 1e-60 is 0 in float
    for (const Matrix* singular : {&flat, &onto, &nothing, &tiny}) {
        Matrix inv;
        inv.setTranslation(9.0f, 9.0f, 9.0f);
        singular->getInverse(inv);
        expectMatrix(inv, IDENTITY);
        Matrix inPlace;
        inPlace.set(*singular);
        inPlace.getInverse(inPlace);
        expectMatrix(inPlace, IDENTITY);
    }
    // A small but invertible scale still inverts.
    Matrix small;
    small.setScale(1e-3f, 1.0f, 1.0f);
    Matrix inv;
    small.getInverse(inv);
    EXPECT_FLOAT_EQ(inv.m[0][0], 1000.0f);
}

TEST(Matrix, TransformsPointsAndVectors)
{
    Matrix m;
    m.setRotationZ(static_cast<float>(PI / 2));
    m.translate(1, 2, 3);
    const Point3D p = m.transformPoint(Point3D(2, 0, 5));
    EXPECT_NEAR(p.x, 1.0f, 1e-6);  // (0, 2, 5) + (1, 2, 3)
    EXPECT_NEAR(p.y, 4.0f, 1e-6);
    EXPECT_NEAR(p.z, 8.0f, 1e-6);
    const Point3D v = m.transformVector(Point3D(2, 0, 5));
    EXPECT_NEAR(v.x, 0.0f, 1e-6);
    EXPECT_NEAR(v.y, 2.0f, 1e-6);
    EXPECT_NEAR(v.z, 5.0f, 1e-6);
}

TEST(Matrix, CameraPutsTheTargetOnItsZAxis)
{
    struct Case {
        Vec eye, target;
        float roll;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 1}, 0.0f},
        {{1, 2, 3}, {-4, 5, 6}, 0.0f},
        {{10, -3, 2}, {8, -9, -7}, 0.6f},
        {{0, 0, 0}, {0.5, 0.1, -5}, -1.0f},  // behind: atan2 gives nearly a half turn of yaw
    };
    for (const Case& k : cases) {
        Matrix view;
        view.setCamera(static_cast<float>(k.eye.x), static_cast<float>(k.eye.y), static_cast<float>(k.eye.z),
                       static_cast<float>(k.target.x), static_cast<float>(k.target.y),
                       static_cast<float>(k.target.z), k.roll);
        const Vec d{k.target.x - k.eye.x, k.target.y - k.eye.y, k.target.z - k.eye.z};
        const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        expectVec(apply(view, k.eye), {0, 0, 0}, 1e-5);
        expectVec(apply(view, k.target), {0, 0, len}, 1e-4);
    }

    // Worked: eye at 0 looking at (1, 0, 1): pitch 0, yaw -pi/4, so the view is Ry(-pi/4);
    // world up stays up, and with roll r it leans to (sin r, cos r, 0).
    Matrix view;
    view.setCamera(0, 0, 0, 1, 0, 1, 0.0f);
    Matrix ry;
    ry.setRotationY(static_cast<float>(-PI / 4));
    expectMatrix(view, ry.m, 1e-6f);
    view.setCamera(0, 0, 0, 1, 0, 1, 0.5f);
    expectVec(apply(view, Y), {std::sin(0.5), std::cos(0.5), 0}, 1e-6);
}

TEST(Matrix, CameraHandlesAxialAndCoincidentPoints)
{
    // Looking exactly along Z the look-at takes pitch pi/2 and yaw 0, as the shows' cameras do.
    Matrix view;
    view.setCamera(0, 0, 0, 0, 0, 5, 0.0f);
    Matrix rx;
    rx.setRotationX(1.5707964f);
    expectMatrix(view, rx.m);
    view.setCamera(1, 1, 1, 1, 1, -3, 0.0f);
    Matrix expected;
    expected.setTranslation(-1, -1, -1);
    expected.multiplyBy(rx);
    expectMatrix(view, expected.m);

    // Along Y the general formula gives pitch pi/2, yaw 0: the target lands on +Z.
    view.setCamera(1, 2, 3, 1, 7, 3, 0.0f);
    expectVec(apply(view, {1, 7, 3}), {0, 0, 5}, 1e-5);

    // Eye on the target: the length is raised to 0.001 and the view is a plain translation.
    view.setCamera(2, 3, 4, 2, 3, 4, 0.0f);
    Matrix t;
    t.setTranslation(-2, -3, -4);
    expectMatrix(view, t.m);
}
