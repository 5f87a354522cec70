// The particle shape: its parameters, the layout made at linking, and the
// frame's placing of particles and segments.
#include "scene3d/S3DShapeSpeAnim.h"

#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Random.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DScene.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

enum : uint16_t {
    PARAM_COUNT = 11,
    PARAM_FIRST_START = 12,
    PARAM_FADE = 13,
    PARAM_FADE_LENGTH = 14,
    PARAM_VALUE15 = 15,
    PARAM_PERIOD_MEAN = 20,
    PARAM_PERIOD_SPREAD = 21,
    PARAM_INTERVAL_MEAN = 22,
    PARAM_INTERVAL_SPREAD = 23,
    PARAM_WEIGHT_MEAN = 24,
    PARAM_WEIGHT_SPREAD = 25,
    PARAM_OFFSET_EXTENT = 26,
    PARAM_GROUPS = 30,
    PARAM_GROUP_SIZE = 31,
    PARAM_SPACING_MEAN = 32,
    PARAM_SPACING_SPREAD = 33,
    PARAM_GROUP_WEIGHT_MODE = 34,
    PARAM_SPRITES = 40,
    PARAM_LINES = 41,
    PARAM_FIXED_POINTS = 42,
};

// One draw for a start: a single value of the generator.
int drawOne()
{
    return Random::next();
}

// Every other draw multiplies two values (at most 32767^2, well inside an int).
int drawTwo()
{
    const int a = Random::next();
    return a * Random::next();
}

// (r modulo the integer part of spread x 1000) x 0.001, a value in
// [0, |spread|); 0 when that integer part is 0 or the spread is no number.
// The product with 1000 is formed in double, as the authoring machine's
// extended precision did; a spread too large for an int divides by INT_MAX.
double spreadValue(float spread, int r)
{
    const double scaled = std::trunc(double(spread) * 1000.0);
    if (!(std::fabs(scaled) >= 1.0))
        return 0.0;
    const double limit = double(INT_MAX);
    const long long modulus = scaled > limit ? INT_MAX : scaled < -limit ? -INT_MAX : static_cast<long long>(scaled);
    return double(r % modulus) * 0.001;
}

// mean - spread / 2, plus a draw when the spread is not 0.
float around(float mean, float spread, int (*draw)())
{
    const float base = mean - spread / 2.0f;
    if (spread == 0.0f)
        return base;
    return float(double(base) + spreadValue(spread, draw()));
}

}  // namespace

S3DShapeSpeAnim::~S3DShapeSpeAnim()
{
    delete m_pPath;
    delete[] m_pParticle;
    delete[] m_ppSorted;
    delete[] m_pSortStack;
}

void S3DShapeSpeAnim::update(float time, S3DCamera* camera)
{
    S3DShape::update(time, camera);
    const float t = time * TIME_SCALE;
    for (int i = 0; i < m_nbRandom; ++i)
        m_pParticle[i].setTime(t);
}

void S3DShapeSpeAnim::prepare(S3DCamera* camera)
{
    if (!beginPrepare(camera))
        return;
    placeParticles();
    placeSegments();
    transformAndProject(camera);
}

void S3DShapeSpeAnim::makeWorking()
{
    // A count from the file that is not positive, or beyond what any show
    // uses, sets nothing up (it would otherwise size the arrays without
    // limit). Linking may ask twice: the refusal is said once.
    if (m_nbParticleParam > MAX_PARTICLES && !m_bCountRefused) {
        m_bCountRefused = true;
        warning(("too many particles: " + std::to_string(m_nbParticleParam) + ", at most " +
                 std::to_string(MAX_PARTICLES) + ": none set up")
                    .c_str());
    }
    if (m_nbParticleParam <= 0 || m_nbParticleParam > MAX_PARTICLES || m_nbPoint <= 0 || m_pParticle)
        return;

    m_pPath = new S3DPath;
    m_pPath->setSize(m_nbPoint);
    for (int i = 0; i < m_nbPoint; ++i)
        m_pPath->setPoint(i, m_pPoint[i]);

    m_nbRandom = m_nbParticleParam;
    const int working = m_nbRandom + (m_bFixedPoints ? m_nbPoint : 0);
    allocateWorking(working);
    m_pSource = new Point3D[size_t(working)];
    m_bOwnsSource = true;
    // Nothing writes these; they hold 0.
    if (m_pPointWeight)
        m_softSelection.create("softSelection", working);

    m_pParticle = new S3DShapeParticle[size_t(working)];
    m_ppSorted = new S3DShapeParticle*[size_t(working)];
    m_pSortStack = new int[2 * size_t(working)];
    for (int i = 0; i < working; ++i) {
        m_pParticle[i].m_index = i;
        m_ppSorted[i] = &m_pParticle[i];
    }
}

void S3DShapeSpeAnim::setup(S3DDrawRoutines& drawManager)
{
    makeWorking();
    if (!m_pParticle || m_bSetUp)
        return;
    m_bSetUp = true;
    const int working = m_nbWorking;

    layOut();
    if (m_bGroups)
        formGroups();
    if (m_bFixedPoints) {
        for (int k = 0; k < m_nbPoint; ++k) {
            S3DShapeParticle& p = m_pParticle[m_nbRandom + k];
            p.m_bActive = 1;
            p.m_phase = float(k) / float(m_nbPoint);
        }
    }
    for (int i = 0; i < working; ++i) {
        S3DShapeParticle& p = m_pParticle[i];
        // A period that is not above 0 gets no rate; such a particle never
        // runs (see setTime).
        p.m_rate = p.m_period > 0.0f ? 1.0f / p.m_period : 0.0f;
    }

    prepareShape();
    // Without a sub-material nothing could be drawn: no lists.
    if (!getFirstSubMaterial())
        return;
    if (m_bLines) {
        buildLineList(drawManager);
        // No segment shows before a frame has placed the particles.
        for (int i = 0; i < m_lineList.count; ++i)
            m_lineList.pRecords[i].bVisible = 0;
    }
    if (m_bSprites)
        buildSpriteList(drawManager, &m_pParticle[0].m_factor, int(sizeof(S3DShapeParticle)));
}

void S3DShapeSpeAnim::layOut()
{
    const bool offsets = m_offsetExtent.x != 0.0f || m_offsetExtent.y != 0.0f || m_offsetExtent.z != 0.0f;
    for (int i = 0; i < m_nbWorking; ++i) {
        S3DShapeParticle& p = m_pParticle[i];
        // The draws of one particle: start, period, weight, offset x, y, z.
        p.m_start = around(m_intervalMean, m_intervalSpread, drawOne);
        if (i == 0)
            p.m_start -= float(m_firstStartOffset);
        else
            p.m_start += m_pParticle[i - 1].m_start;
        p.m_period = around(m_periodMean, m_periodSpread, drawTwo);
        p.m_weight = around(m_weightMean, m_weightSpread, drawTwo);
        if (offsets) {
            // Each component lies in [-extent / 2, 0): the draw covers only
            // half the extent, as the shows were made with.
            const float extent[3] = {m_offsetExtent.x, m_offsetExtent.y, m_offsetExtent.z};
            float value[3];
            for (int axis = 0; axis < 3; ++axis) {
                const float half = extent[axis] / 2.0f;
                value[axis] = float(double(-half) + spreadValue(half, drawTwo()));
            }
            p.m_offset = Point3D(value[0], value[1], value[2]);
        } else {
            p.m_offset = Point3D();
        }
    }
}

void S3DShapeSpeAnim::formGroups()
{
    // A group size below 1 makes every particle a group of its own rather
    // than dividing by zero.
    const long long size = m_groupSize < 1 ? 1 : m_groupSize;
    int group = -1;
    for (int i = 0; i < m_nbWorking; ++i) {
        S3DShapeParticle& p = m_pParticle[i];
        const long long o = i % size;
        if (o == 0) {
            p.m_group = ++group;
            continue;
        }
        p.m_group = group;
        const S3DShapeParticle& leader = m_pParticle[i - o];
        p.m_start = leader.m_start + float(o) * (m_spacingMean - m_spacingSpread / 2.0f);
        if (m_spacingSpread != 0.0f)
            p.m_start = float(double(p.m_start) + spreadValue(m_spacingSpread, drawTwo()));
        p.m_period = leader.m_period;
        // Modes 1 to 3 thin the leader's weight along the group; any other
        // mode leaves the particle the weight it drew.
        long long divisor = 0;
        switch (m_groupWeightMode) {
        case 1: divisor = o + 1; break;
        case 2: divisor = size - o + 1; break;
        case 3: divisor = o <= size / 2 ? o + 1 : size - o + 1; break;
        default: break;
        }
        if (divisor > 0)
            p.m_weight = leader.m_weight / float(divisor);
    }
}

float S3DShapeSpeAnim::fadeFactor(int segment, float fraction) const
{
    // A fade length below 1 fades nothing (and divides by nothing).
    const int length = m_fadeLength;
    if (length < 1)
        return 1.0f;
    const float along = fraction + float(segment);
    if (segment < length)
        return along * m_fadeReciprocal;
    const long long fadeOutStart = (long long)m_nbPoint - length - 1;
    if (segment < fadeOutStart)
        return 1.0f;
    return 1.0f - (along - float(fadeOutStart)) * m_fadeReciprocal;
}

void S3DShapeSpeAnim::placeParticles()
{
    for (int i = 0; i < m_nbWorking; ++i) {
        S3DShapeParticle& p = m_pParticle[i];
        S3DSpriteDrawRecord* sprite = i < m_spriteList.count ? &m_spriteList.pRecords[i] : nullptr;
        if (!p.m_bActive) {
            if (sprite)
                sprite->bVisible = 0;
            continue;
        }
        if (sprite)
            sprite->bVisible = 1;
        int segment = 0;
        float fraction = 0.0f;
        const Point3D on = m_pPath->evaluate(p.m_phase, segment, fraction);
        const Point3D at(on.x + p.m_offset.x, on.y + p.m_offset.y, on.z + p.m_offset.z);
        m_pSource[i] = at;
        m_pDeformed[i] = at;
        p.m_factor = p.m_weight * (m_bFade ? fadeFactor(segment, fraction) : 1.0f);
    }
}

void S3DShapeSpeAnim::placeSegments()
{
    const int lines = m_lineList.count;
    if (lines <= 0)
        return;
    S3DLineDrawRecord* line = m_lineList.pRecords;
    if (m_bGroups) {
        for (int i = 0; i < lines; ++i) {
            const S3DShapeParticle& a = m_pParticle[i];
            const S3DShapeParticle& b = m_pParticle[i + 1];
            const bool joined = a.m_bActive && b.m_bActive && a.m_group == b.m_group && a.m_cycle == b.m_cycle;
            line[i].bVisible = joined ? 1 : 0;
            if (joined)
                pointLine(i, i, i + 1);
        }
        return;
    }
    S3DScene::sortDescending(m_ppSorted, 0, m_nbWorking - 1, [](const S3DShapeParticle* p) { return p->m_phase; },
                             m_pSortStack);
    for (int i = 0; i < lines; ++i) {
        const S3DShapeParticle& a = *m_ppSorted[i];
        const S3DShapeParticle& b = *m_ppSorted[i + 1];
        const bool joined = a.m_bActive && b.m_bActive;
        line[i].bVisible = joined ? 1 : 0;
        if (joined)
            pointLine(i, a.m_index, b.m_index);
    }
}

void S3DShapeSpeAnim::loadParams(ChunkFileReader& chunk)
{
    ChunkFileReader value;
    while (chunk.getNextChunk(value)) {
        switch (value.getId()) {
        case PARAM_COUNT: m_nbParticleParam = value.readInt(); break;
        case PARAM_FIRST_START: m_firstStartOffset = value.readInt(); break;
        case PARAM_FADE: m_bFade = value.readInt(); break;
        case PARAM_FADE_LENGTH:
            m_fadeLength = value.readInt();
            // A length below 1 fades nothing; its reciprocal is never used.
            m_fadeReciprocal = m_fadeLength >= 1 ? 1.0f / float(m_fadeLength) : 0.0f;
            break;
        case PARAM_VALUE15: m_value15 = value.readInt(); break;
        case PARAM_PERIOD_MEAN: m_periodMean = value.readFloat(); break;
        case PARAM_PERIOD_SPREAD: m_periodSpread = value.readFloat(); break;
        case PARAM_INTERVAL_MEAN: m_intervalMean = value.readFloat(); break;
        case PARAM_INTERVAL_SPREAD: m_intervalSpread = value.readFloat(); break;
        case PARAM_WEIGHT_MEAN: m_weightMean = value.readFloat(); break;
        case PARAM_WEIGHT_SPREAD: m_weightSpread = value.readFloat(); break;
        case PARAM_OFFSET_EXTENT: value.readPoint3D(m_offsetExtent); break;
        case PARAM_GROUPS: m_bGroups = value.readInt(); break;
        case PARAM_GROUP_SIZE: m_groupSize = value.readInt(); break;
        case PARAM_SPACING_MEAN: m_spacingMean = value.readFloat(); break;
        case PARAM_SPACING_SPREAD: m_spacingSpread = value.readFloat(); break;
        case PARAM_GROUP_WEIGHT_MODE: m_groupWeightMode = value.readInt(); break;
        case PARAM_SPRITES: m_bSprites = value.readInt(); break;
        case PARAM_LINES: m_bLines = value.readInt(); break;
        case PARAM_FIXED_POINTS: m_bFixedPoints = value.readInt(); break;
        default: break;
        }
    }
}

void S3DShapeSpeAnim::saveParams(ChunkFileWriterManager* pManager) const
{
    auto writeInt = [pManager](uint16_t id, int32_t v) {
        ChunkFileWriter w(pManager);
        w.beginChunk(id);
        w.writeInt(v);
        w.endChunk();
    };
    auto writeFloat = [pManager](uint16_t id, float v) {
        ChunkFileWriter w(pManager);
        w.beginChunk(id);
        w.writeFloat(v);
        w.endChunk();
    };
    writeInt(PARAM_COUNT, m_nbParticleParam);
    writeInt(PARAM_FIRST_START, m_firstStartOffset);
    writeInt(PARAM_FADE, m_bFade);
    writeInt(PARAM_FADE_LENGTH, m_fadeLength);
    writeInt(PARAM_VALUE15, m_value15);
    writeFloat(PARAM_PERIOD_MEAN, m_periodMean);
    writeFloat(PARAM_PERIOD_SPREAD, m_periodSpread);
    writeFloat(PARAM_INTERVAL_MEAN, m_intervalMean);
    writeFloat(PARAM_INTERVAL_SPREAD, m_intervalSpread);
    writeFloat(PARAM_WEIGHT_MEAN, m_weightMean);
    writeFloat(PARAM_WEIGHT_SPREAD, m_weightSpread);
    {
        ChunkFileWriter w(pManager);
        w.beginChunk(PARAM_OFFSET_EXTENT);
        w.writePoint3D(m_offsetExtent);
        w.endChunk();
    }
    writeInt(PARAM_GROUPS, m_bGroups);
    writeInt(PARAM_GROUP_SIZE, m_groupSize);
    writeFloat(PARAM_SPACING_MEAN, m_spacingMean);
    writeFloat(PARAM_SPACING_SPREAD, m_spacingSpread);
    writeInt(PARAM_GROUP_WEIGHT_MODE, m_groupWeightMode);
    writeInt(PARAM_SPRITES, m_bSprites);
    writeInt(PARAM_LINES, m_bLines);
    writeInt(PARAM_FIXED_POINTS, m_bFixedPoints);
}
