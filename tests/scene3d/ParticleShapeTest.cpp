// Particle shapes: the layout drawn from the program's generator, groups and
// fixed particles, times and phases, the path, the fade, the frame's placing
// of sprites and segments, and what damaged parameters do.
#include "core/ChunkFileReader.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DNoDraw.h"
#include "scene3d/S3DPath.h"
#include "scene3d/S3DShapeParticle.h"
#include "scene3d/S3DShapeSpeAnim.h"
#include "support/AllocationWatch.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

S3DNoDraw noDraw;

const float NaN = std::numeric_limits<float>::quiet_NaN();

// The generator as the runtime library defines it, written out again here.
struct ReferenceRand {
    uint32_t state;
    long long next()
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
};

// (r modulo the integer part of s x 1000) x 0.001.
double referenceSpread(double s, long long r)
{
    const long long m = static_cast<long long>(s * 1000.0);
    return m == 0 ? 0.0 : double(r % m) * 0.001;
}

// A particle shape over points, with every spread 0 unless configure says
// otherwise, set up with (or without) a material of one sub-material.
struct Particles {
    Particles(const std::vector<Point3D>& points, const std::function<void(S3DShapeSpeAnim&)>& configure,
              bool withMaterial = true)
    {
        ChunkBuilder b;
        b.begin(103).begin(1).begin(501).begin(502).u16(uint16_t(points.size()));
        for (const Point3D& p : points)
            b.f32(p.x).f32(p.y).f32(p.z);
        b.end().end().end().end();
        OpenedTree tree(b);
        shape.load(tree.root());
        shape.m_periodSpread = shape.m_intervalSpread = shape.m_weightSpread = 0.0f;
        shape.m_spacingSpread = 0.0f;
        configure(shape);
        material.createSubMaterials(1, 1);
        if (withMaterial)
            shape.m_pMaterial = &material;
        camera.prepare();
        shape.setup(noDraw);
    }
    const S3DShapeParticle& at(int i) const { return *shape.getParticle(i); }
    void frame(float sceneTime)
    {
        shape.update(sceneTime, &camera);
        shape.prepare(&camera);
    }

    S3DMaterial material;
    S3DCamera camera;
    S3DShapeSpeAnim shape;
};

std::vector<Point3D> line(int n)
{
    std::vector<Point3D> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(float(10 * i), 0.0f, -100.0f);
    return points;
}

}  // namespace

TEST(S3DShapeSpeAnim, StartsAccumulate)
{
    struct Case {
        int firstStart;
        float first;
    };
    for (const Case c : {Case{0, 200.0f}, Case{50, 150.0f}, Case{-25, 225.0f}}) {
        SCOPED_TRACE(c.firstStart);
        Random::seed(7);
        Particles p(line(3), [&](S3DShapeSpeAnim& s) {
            s.m_nbParticleParam = 10;
            s.m_intervalMean = 200.0f;
            s.m_firstStartOffset = c.firstStart;
        });
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(p.at(i).m_start, c.first + 200.0f * float(i));
        // No spread, no offset extent: the generator was not touched.
        ReferenceRand reference{7};
        EXPECT_EQ(Random::next(), reference.next());
    }
}

TEST(S3DShapeSpeAnim, TheLayoutDrawsFromTheProgramsGeneratorInOrder)
{
    Random::seed(12345);
    Particles p(line(3), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 4;
        s.m_intervalMean = 200.0f;
        s.m_intervalSpread = 100.0f;
        s.m_periodMean = 5000.0f;
        s.m_periodSpread = 1000.0f;
        s.m_weightMean = 1.0f;
        s.m_weightSpread = 0.5f;
        s.m_offsetExtent = Point3D(10.0f, 4.0f, 0.0f);
        s.m_firstStartOffset = 30;
    });
    // Per particle: start (one value), period, weight, offset x, y, z (two
    // values each; z is drawn although its extent is 0).
    ReferenceRand r{12345};
    double previousStart = 0.0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        double start = 150.0 + referenceSpread(100.0, r.next());
        start += i == 0 ? -30.0 : previousStart;
        previousStart = start;
        const double period = 4500.0 + referenceSpread(1000.0, r.next() * r.next());
        const double weight = 0.75 + referenceSpread(0.5, r.next() * r.next());
        const double x = -5.0 + referenceSpread(5.0, r.next() * r.next());
        const double y = -2.0 + referenceSpread(2.0, r.next() * r.next());
        r.next();
        r.next();
        EXPECT_NEAR(p.at(i).m_start, start, 1e-3);
        EXPECT_NEAR(p.at(i).m_period, period, 1e-3);
        EXPECT_NEAR(p.at(i).m_rate, 1.0 / period, 1e-9);
        EXPECT_NEAR(p.at(i).m_weight, weight, 1e-6);
        EXPECT_NEAR(p.at(i).m_offset.x, x, 1e-5);
        EXPECT_NEAR(p.at(i).m_offset.y, y, 1e-5);
        EXPECT_EQ(p.at(i).m_offset.z, 0.0f);
    }
    EXPECT_EQ(Random::next(), r.next());
}

TEST(S3DShapeSpeAnim, OffsetsLieInTheLowerHalfOfTheExtent)
{
    Random::seed(99);
    Particles p(line(3), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 200;
        s.m_offsetExtent = Point3D(10.0f, 0.0f, 0.0f);
    });
    float lowest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        EXPECT_GE(p.at(i).m_offset.x, -5.0f);
        EXPECT_LT(p.at(i).m_offset.x, 0.0f);
        EXPECT_EQ(p.at(i).m_offset.y, 0.0f);
        EXPECT_EQ(p.at(i).m_offset.z, 0.0f);
        lowest = std::min(lowest, p.at(i).m_offset.x);
    }
    EXPECT_LT(lowest, -4.0f);
}

TEST(S3DShapeSpeAnim, GroupsFollowTheirLeader)
{
    struct Case {
        int size;
        int mode;
        std::vector<float> divisors;  // per position in the group
    };
    const Case cases[] = {
        {3, 1, {1, 2, 3}},
        {3, 2, {1, 3, 2}},
        {4, 3, {1, 2, 3, 2}},
        {5, 3, {1, 2, 3, 3, 2}},
        {3, 0, {1, 1, 1}},
        {3, 9, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " mode " << c.mode);
        const int count = 2 * c.size + 1;
        Particles p(line(3), [&](S3DShapeSpeAnim& s) {
            s.m_nbParticleParam = count;
            s.m_intervalMean = 100.0f;
            s.m_weightMean = 6.0f;
            s.m_periodMean = 900.0f;
            s.m_bGroups = 1;
            s.m_groupSize = c.size;
            s.m_groupWeightMode = c.mode;
            s.m_spacingMean = 40.0f;
        });
        for (int i = 0; i < count; ++i) {
            const int o = i % c.size;
            const int leader = i - o;
            // Before grouping, starts were 100, 200, ...
            EXPECT_EQ(p.at(i).m_start, 100.0f * float(leader + 1) + 40.0f * float(o));
            EXPECT_EQ(p.at(i).m_weight, 6.0f / c.divisors[size_t(o)]);
            EXPECT_EQ(p.at(i).m_group, i / c.size);
            EXPECT_EQ(p.at(i).m_period, 900.0f);
        }
    }
}

TEST(S3DShapeSpeAnim, GroupWeightModesDivideTheLeadersWeightOrKeepTheirOwn)
{
    // Weights drawn around 2 with spread 1 (one rand() x rand() draw each,
    // the only draws of the layout); groups of 4. Modes 1 to 3 divide the
    // leader's weight; any other mode leaves each particle the weight it drew.
    struct Case {
        int mode;
        std::vector<int> divisors;  // per position in the group; 0 keeps its own
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4}},
        {2, {1, 4, 3, 2}},
        {3, {1, 2, 3, 2}},
        {0, {0, 0, 0, 0}},
        {4, {0, 0, 0, 0}},
        {-1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Random::seed(2024);
        Particles p(line(3), [&](S3DShapeSpeAnim& s) {
            s.m_nbParticleParam = 8;
            s.m_intervalMean = 100.0f;
            s.m_weightMean = 2.0f;
            s.m_weightSpread = 1.0f;
            s.m_bGroups = 1;
            s.m_groupSize = 4;
            s.m_groupWeightMode = c.mode;
        });
        ReferenceRand r{2024};
        std::vector<double> drawn;
        for (int i = 0; i < 8; ++i)
            drawn.push_back(1.5 + referenceSpread(1.0, r.next() * r.next()));
        // The draws differ, so a particle that took its leader's weight shows.
        ASSERT_NE(float(drawn[1]), float(drawn[0]));
        for (int i = 0; i < 8; ++i) {
            const int o = i % 4;
            const int d = c.divisors[size_t(o)];
            const double expected = d == 0 ? drawn[size_t(i)] : drawn[size_t(i - o)] / d;
            EXPECT_NEAR(p.at(i).m_weight, expected, 1e-6) << i;
        }
    }
}

TEST(S3DShapeSpeAnim, TooManyParticlesAreRefusedWithOneWarning)
{
    struct Case {
        int count;
        int working;
        size_t warnings;
    };
    const Case cases[] = {
        {65536, 65536, 0},
        {65537, 0, 1},
        {INT_MAX, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        RecordingSink sink;
        Particles p(line(3), [&](S3DShapeSpeAnim& s) {
            s.m_element.m_name = "Stream";
            s.m_nbParticleParam = c.count;
        });
        // Linking may make the working arrays before setup; another try
        // adds no word.
        p.shape.makeWorking();
        p.shape.setup(noDraw);
        EXPECT_EQ(p.shape.getNbParticle(), c.working);
        ASSERT_EQ(sink.count(), c.warnings);
        if (c.warnings) {
            const Message& m = sink.messages()[0];
            EXPECT_EQ(m.kind, MessageKind::Warning);
            EXPECT_EQ(m.caption, "S3DShape warning: Stream");
            EXPECT_NE(m.text.find("65536"), std::string::npos) << m.text;
            EXPECT_EQ(p.shape.getPath(), nullptr);
            EXPECT_EQ(p.shape.getNbSprite(), 0);
        }
    }
}

TEST(S3DShapeSpeAnim, FixedParticlesSitOnThePathPoints)
{
    Particles p(line(4), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 2;
        s.m_intervalMean = 100.0f;
        s.m_bFixedPoints = 1;
    });
    ASSERT_EQ(p.shape.getNbParticle(), 6);
    EXPECT_EQ(p.shape.getNbSprite(), 6);
    p.frame(1.0f);
    for (int k = 0; k < 4; ++k) {
        const S3DShapeParticle& fixed = p.at(2 + k);
        EXPECT_EQ(fixed.m_bActive, 1);
        EXPECT_EQ(fixed.m_phase, float(k) / 4.0f);
        // Never given a time.
        EXPECT_EQ(fixed.m_time, -1.0f);
        EXPECT_EQ(p.shape.getSprite(2 + k)->bVisible, 1);
    }
    EXPECT_EQ(p.at(0).m_time, 30.0f);
    // Phase 0 is the first point.
    EXPECT_EQ(p.shape.getSourcePoints()[2].x, 0.0f);
}

TEST(S3DShapeParticle, TimeGivesCycleAndPhase)
{
    struct Case {
        float start, period, t;
        int active, cycle;
        float phase;
    };
    const float big = 1e30f;
    const Case cases[] = {
        {100, 1000, 2600, 1, 2, 0.5f},
        {100, 1000, 50, 0, 0, -1.0f},
        {100, 1000, 100, 1, 0, 0.0f},
        {100, 1000, 1100, 1, 1, 0.0f},
        {100, 1000, 600, 1, 0, 0.5f},
        // A period that is not above 0 never runs.
        {0, 0, 500, 0, 0, -1.0f},
        {0, -5, 500, 0, 0, -1.0f},
        {0, NaN, 500, 0, 0, -1.0f},
        // Times that are no numbers, and starts that are none.
        {0, 1000, NaN, 0, 0, -1.0f},
        {NaN, 1000, 500, 0, 0, -1.0f},
        {-big * 1e10f, 1000, 500, 0, 0, -1.0f},
        // Countless periods: the cycle stops counting at INT_MAX.
        {0, 1, big, 1, INT_MAX, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.period << " " << c.t);
        S3DShapeParticle p;
        p.m_start = c.start;
        p.m_period = c.period;
        p.m_rate = 1.0f / c.period;
        p.setTime(c.t);
        EXPECT_EQ(p.m_bActive, c.active);
        EXPECT_EQ(p.m_cycle, c.cycle);
        if (c.phase >= -1.0f) {
            EXPECT_EQ(p.m_phase, c.phase);
        } else {
            EXPECT_TRUE(p.m_phase >= 0.0f && p.m_phase < 1.0f);
        }
        if (!std::isnan(c.t)) {
            EXPECT_EQ(p.m_time, c.t);
        }
    }
}

TEST(S3DPath, EvaluateWalksTheSpline)
{
    S3DPath path;
    const Point3D points[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 5}, {-5, 3, 1}};
    path.setSize(5);
    for (int i = 0; i < 5; ++i)
        path.setPoint(i, points[i]);
    path.setPoint(5, Point3D(99, 99, 99));
    path.setPoint(-1, Point3D(99, 99, 99));
    EXPECT_EQ(path.getStep(), 0.25f);

    struct Case {
        float t;
        int point;  // exactly this point, or -1 for the spline
        int segment;
        float fraction;
    };
    const Case cases[] = {
        {0.5f, 2, 2, 0.0f}, {1.2f, 4, 4, 0.0f}, {1.0f, 4, 4, 0.0f}, {0.0f, 0, 0, 0.0f},
        {-3.0f, 0, 0, 0.0f}, {NaN, 0, 0, 0.0f}, {0.25f, 1, 1, 0.0f}, {0.375f, -1, 1, 0.5f},
        {0.1f, -1, 0, 0.4f}, {0.9f, -1, 3, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        int segment = -9;
        float fraction = -9.0f;
        const Point3D at = path.evaluate(c.t, segment, fraction);
        EXPECT_EQ(segment, c.segment);
        EXPECT_NEAR(fraction, c.fraction, 1e-5);
        if (c.point >= 0) {
            EXPECT_EQ(at.x, points[c.point].x);
            EXPECT_EQ(at.y, points[c.point].y);
            EXPECT_EQ(at.z, points[c.point].z);
            continue;
        }
        // Catmull-Rom from the formula, in double.
        const int s = c.segment;
        const double u = c.fraction;
        auto p = [&](int i) { return points[std::min(std::max(i, 0), 4)]; };
        auto axis = [&](auto get) {
            const double p0 = get(p(s - 1)), p1 = get(p(s)), p2 = get(p(s + 1)), p3 = get(p(s + 2));
            return p1 * (2 * u * u * u - 3 * u * u + 1) + (p2 - p0) / 2 * (u * u * u - 2 * u * u + u) +
                   p2 * (3 * u * u - 2 * u * u * u) + (p3 - p1) / 2 * (u * u * u - u * u);
        };
        EXPECT_NEAR(at.x, axis([](const Point3D& q) { return q.x; }), 1e-4);
        EXPECT_NEAR(at.y, axis([](const Point3D& q) { return q.y; }), 1e-4);
        EXPECT_NEAR(at.z, axis([](const Point3D& q) { return q.z; }), 1e-4);
    }
}

TEST(S3DPath, ShortAndEmptyPaths)
{
    S3DPath empty;
    empty.setSize(0);
    empty.setSize(-4);
    EXPECT_EQ(empty.getCount(), 0);
    EXPECT_EQ(empty.getStep(), 0.1f);
    const Point3D origin = empty.evaluate(0.5f);
    EXPECT_EQ(origin.x, 0.0f);

    // One point: every t gives it, on segment 0, without a step to divide by.
    S3DPath one;
    one.setSize(1);
    one.setPoint(0, Point3D(3, 4, 5));
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 7.0f, NaN}) {
        int segment = -1;
        float fraction = -1;
        const Point3D at = one.evaluate(t, segment, fraction);
        EXPECT_EQ(at.x, 3.0f);
        EXPECT_EQ(at.z, 5.0f);
        EXPECT_EQ(segment, 0);
        EXPECT_EQ(fraction, 0.0f);
    }

    // Just below 1 on a path whose step does not divide evenly: the last
    // segment, never a point past the end.
    S3DPath four;
    four.setSize(4);
    for (int i = 0; i < 4; ++i)
        four.setPoint(i, Point3D(float(i), 0, 0));
    int segment = 0;
    float fraction = 0;
    const Point3D near = four.evaluate(std::nextafter(1.0f, 0.0f), segment, fraction);
    EXPECT_EQ(segment, 2);
    EXPECT_NEAR(near.x, 3.0f, 1e-5);
}

TEST(S3DShapeSpeAnim, FadeAtThePathEnds)
{
    struct Case {
        int length;
        int points;
        int segment;
        float fraction;
        float factor;
    };
    const Case cases[] = {
        {3, 10, 0, 0.45f, 0.15f}, {3, 10, 2, 0.5f, 2.5f / 3.0f}, {3, 10, 3, 0.0f, 1.0f},
        {3, 10, 4, 0.3f, 1.0f},   {3, 10, 5, 0.9f, 1.0f},       {3, 10, 6, 0.0f, 1.0f},
        {3, 10, 7, 0.5f, 0.5f},   {3, 10, 9, 0.0f, 0.0f},
        // A length of 0 or less fades nothing.
        {0, 10, 0, 0.5f, 1.0f},   {-2, 10, 9, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.segment << " " << c.fraction);
        ChunkBuilder b;
        b.begin(103).begin(10).begin(14).i32(c.length).end().end().end();
        OpenedTree tree(b);
        Particles p(line(c.points), [&](S3DShapeSpeAnim& s) {
            s.load(tree.root());
            s.m_nbParticleParam = 1;
        });
        EXPECT_NEAR(p.shape.fadeFactor(c.segment, c.fraction), c.factor, 1e-6);
    }
}

TEST(S3DShapeSpeAnim, AFrameScalesTheSpriteByWeightAndFade)
{
    // Start 0, period 600: scene time 1 is particle time 30, phase 0.05, on
    // segment 0 at fraction 0.45 of a 10-point path.
    Particles p(line(10), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 1;
        s.m_intervalMean = 0.0f;
        s.m_periodMean = 600.0f;
        s.m_weightMean = 2.0f;
        s.m_bFade = 1;
    });
    p.frame(1.0f);
    EXPECT_NEAR(p.at(0).m_phase, 0.05f, 1e-7);
    EXPECT_NEAR(p.at(0).m_factor, 0.15f * 2.0f, 1e-6);
    EXPECT_EQ(p.shape.getSprite(0)->pFactor, &p.at(0).m_factor);
    // Without fade the factor is the weight.
    p.shape.m_bFade = 0;
    p.frame(1.0f);
    EXPECT_EQ(p.at(0).m_factor, 2.0f);
    // The path position plus the offset, in the source and deformed points.
    // On the first segment (P0 = P1 = 0, P2 = 10, P3 = 20) at u = 0.45:
    // 5 (u^3 - 2u^2 + u) + 10 (3u^2 - 2u^3) + 10 (u^3 - u^2) = 3.819375.
    EXPECT_NEAR(p.shape.getSourcePoints()[0].x, 3.819375, 1e-4);
    EXPECT_EQ(p.shape.getDeformedPoints()[0].x, p.shape.getSourcePoints()[0].x);
}

TEST(S3DShapeSpeAnim, SceneTimeIsThirtyParticleTimes)
{
    Particles p(line(3), [](S3DShapeSpeAnim& s) { s.m_nbParticleParam = 3; });
    p.shape.update(10.0f, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.at(i).m_time, 300.0f);
}

TEST(S3DShapeSpeAnim, SpritesShowFromTheStart)
{
    // Starts 100, 200, 300 (particle times); scene time 5 is 150.
    Particles p(line(3), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 3;
        s.m_intervalMean = 100.0f;
    });
    p.frame(5.0f);
    EXPECT_EQ(p.shape.getSprite(0)->bVisible, 1);
    EXPECT_EQ(p.shape.getSprite(1)->bVisible, 0);
    EXPECT_EQ(p.shape.getSprite(2)->bVisible, 0);
    // A hidden particle keeps its previous position.
    EXPECT_EQ(p.shape.getSourcePoints()[1].x, 0.0f);
}

TEST(S3DShapeSpeAnim, SegmentsJoinParticlesInPhaseOrder)
{
    // Starts 100, 200, 300, 400, period 1000; at particle time 330 the first
    // three run with phases 0.23, 0.13, 0.03 and the last has not started.
    Particles p(line(3), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 4;
        s.m_intervalMean = 100.0f;
        s.m_periodMean = 1000.0f;
        s.m_bLines = 1;
    });
    ASSERT_EQ(p.shape.getNbLine(), 3);
    // Reverse the natural order: particle 2 runs furthest once particle 0 wraps.
    p.frame(1100.0f / 30.0f);  // particle time 1100: phases 0.0, 0.9, 0.8, 0.7
    const int order[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.shape.getSorted(i)->m_index, order[i]);
    const Vec4* screen = p.shape.getScreenPoints();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.shape.getLine(i)->bVisible, 1);
        EXPECT_EQ(p.shape.getLine(i)->pScreen[0], &screen[order[i]]);
        EXPECT_EQ(p.shape.getLine(i)->pScreen[1], &screen[order[i + 1]]);
    }

    p.frame(11.0f);  // particle time 330: particle 3 has not started
    EXPECT_EQ(p.shape.getSorted(3)->m_index, 3);
    EXPECT_EQ(p.shape.getSorted(3)->m_phase, -1.0f);
    EXPECT_EQ(p.shape.getLine(0)->bVisible, 1);
    EXPECT_EQ(p.shape.getLine(1)->bVisible, 1);
    EXPECT_EQ(p.shape.getLine(2)->bVisible, 0);
}

TEST(S3DShapeSpeAnim, SegmentsStartHiddenUntilAFramePlacesThem)
{
    // Nothing runs before a frame has placed the particles: the segments are
    // hidden while the sprites stand shown.
    for (int groups : {0, 1}) {
        SCOPED_TRACE(groups);
        Particles p(line(3), [&](S3DShapeSpeAnim& s) {
            s.m_nbParticleParam = 4;
            s.m_intervalMean = 100.0f;
            s.m_periodMean = 1000.0f;
            s.m_bLines = 1;
            s.m_bGroups = groups;
            s.m_groupSize = 4;
        });
        ASSERT_EQ(p.shape.getNbLine(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.shape.getLine(i)->bVisible, 0) << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p.shape.getSprite(i)->bVisible, 1) << i;
        // Without a camera nothing is placed, and the segments stay hidden.
        p.shape.update(20.0f, nullptr);
        p.shape.prepare(nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.shape.getLine(i)->bVisible, 0) << i;
        // Particle time 600: all four run, in one group when grouped.
        p.frame(20.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.shape.getLine(i)->bVisible, 1) << i;
    }
}

TEST(S3DShapeSpeAnim, GroupSegmentsJoinOnlyWithinAGroupAndCycle)
{
    // Groups of 2: leaders start 100 and 300, followers 10 later; period 1000.
    Particles p(line(3), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 4;
        s.m_intervalMean = 100.0f;
        s.m_periodMean = 1000.0f;
        s.m_bLines = 1;
        s.m_bGroups = 1;
        s.m_groupSize = 2;
        s.m_spacingMean = 10.0f;
    });
    ASSERT_EQ(p.at(3).m_start, 310.0f);
    struct Case {
        float time;
        int visible[3];
    };
    const Case cases[] = {
        {105, {0, 0, 0}},   // only particle 0 runs
        {200, {1, 0, 0}},   // group 0 runs together
        {400, {1, 0, 1}},   // both groups; never across them
        {1105, {0, 0, 1}},  // particle 0 is in its second cycle, 1 in its first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        p.shape.update(c.time / 30.0f, nullptr);
        // Set the exact time: a scene time of c.time / 30 may not come back as c.time.
        for (int i = 0; i < 4; ++i)
            const_cast<S3DShapeParticle&>(p.at(i)).setTime(c.time);
        p.shape.prepare(&p.camera);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.shape.getLine(i)->bVisible, c.visible[i]) << i;
    }
}

TEST(S3DShapeSpeAnim, DamagedParametersStaySound)
{
    struct Case {
        const char* what;
        std::function<void(S3DShapeSpeAnim&)> configure;
        int working;
    };
    const Case cases[] = {
        {"group size 0", [](S3DShapeSpeAnim& s) { s.m_bGroups = 1; s.m_groupSize = 0; s.m_groupWeightMode = 2; }, 5},
        {"group size -3", [](S3DShapeSpeAnim& s) { s.m_bGroups = 1; s.m_groupSize = -3; s.m_groupWeightMode = 3; }, 5},
        {"group size INT_MAX", [](S3DShapeSpeAnim& s) { s.m_bGroups = 1; s.m_groupSize = INT_MAX; s.m_groupWeightMode = 2; }, 5},
        {"fade length 0", [](S3DShapeSpeAnim& s) { s.m_bFade = 1; s.m_fadeLength = 0; s.m_fadeReciprocal = 0; }, 5},
        {"period 0", [](S3DShapeSpeAnim& s) { s.m_periodMean = 0.0f; }, 5},
        {"period -100", [](S3DShapeSpeAnim& s) { s.m_periodMean = -100.0f; }, 5},
        {"NaN means", [](S3DShapeSpeAnim& s) { s.m_intervalMean = NaN; s.m_weightMean = NaN; s.m_periodSpread = NaN; }, 5},
        {"huge spreads", [](S3DShapeSpeAnim& s) { s.m_intervalSpread = 1e30f; s.m_periodSpread = -1e38f; s.m_offsetExtent = Point3D(1e38f, 0, 0); }, 5},
        {"negative count", [](S3DShapeSpeAnim& s) { s.m_nbParticleParam = -5; }, 0},
        {"huge count", [](S3DShapeSpeAnim& s) { s.m_nbParticleParam = INT_MAX; }, 0},
        {"count beyond the limit", [](S3DShapeSpeAnim& s) { s.m_nbParticleParam = S3DShapeSpeAnim::MAX_PARTICLES + 1; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AllocationWatch watch;
        Particles p(line(4), [&](S3DShapeSpeAnim& s) {
            s.m_nbParticleParam = 5;
            s.m_intervalMean = 10.0f;
            s.m_periodMean = 300.0f;
            s.m_bLines = 1;
            c.configure(s);
        });
        if (AllocationWatch::available()) {
            EXPECT_LT(watch.largest(), 1u << 20);
        }
        EXPECT_EQ(p.shape.getNbParticle(), c.working);
        for (float t : {0.0f, 5.0f, 100.0f, NaN, 1e30f}) {
            p.frame(t);
            for (int i = 0; i < c.working; ++i) {
                const S3DShapeParticle& q = p.at(i);
                EXPECT_TRUE(q.m_bActive == 0 || (q.m_phase >= 0.0f && q.m_phase <= 1.0f)) << i;
                EXPECT_TRUE(q.m_bActive == 1 || q.m_phase == -1.0f) << i;
            }
        }
    }
}

TEST(S3DShapeSpeAnim, ShortPathsAndNoPoints)
{
    // One point: the particles sit on it.
    Particles one({{3, 4, -50}}, [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 3;
        s.m_bFade = 1;
        s.m_bLines = 1;
    });
    one.frame(100.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(one.at(i).m_bActive, 1);
        EXPECT_EQ(one.shape.getSourcePoints()[i].x, 3.0f);
        EXPECT_TRUE(std::isfinite(one.at(i).m_factor));
    }
    // No points: nothing is set up.
    Particles none({}, [](S3DShapeSpeAnim& s) { s.m_nbParticleParam = 3; });
    EXPECT_EQ(none.shape.getNbParticle(), 0);
    EXPECT_EQ(none.shape.getPath(), nullptr);
    none.frame(100.0f);
}

TEST(S3DShapeSpeAnim, WithoutAMaterialTheLayoutIsMadeButNoList)
{
    Random::seed(5);
    Particles p(line(3), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 3;
        s.m_intervalSpread = 100.0f;
        s.m_bLines = 1;
    }, false);
    EXPECT_EQ(p.shape.getNbParticle(), 3);
    EXPECT_EQ(p.shape.getNbLine(), 0);
    EXPECT_EQ(p.shape.getNbSprite(), 0);
    // Three start draws were made all the same.
    ReferenceRand r{5};
    r.next();
    r.next();
    r.next();
    EXPECT_EQ(Random::next(), r.next());
    p.frame(20.0f);
    EXPECT_EQ(p.shape.m_bVisible, 0);
}

TEST(S3DShapeSpeAnim, AFrameAllocatesNothing)
{
    Particles p(line(6), [](S3DShapeSpeAnim& s) {
        s.m_nbParticleParam = 50;
        s.m_intervalSpread = 50.0f;
        s.m_bLines = 1;
        s.m_bFade = 1;
        s.m_bFixedPoints = 1;
    });
    if (!AllocationWatch::available())
        GTEST_SKIP() << "needs the sanitizer's allocator";
    AllocationWatch watch;
    for (float t : {1.0f, 50.0f, 400.0f})
        p.frame(t);
    EXPECT_EQ(watch.total(), 0u);
}
