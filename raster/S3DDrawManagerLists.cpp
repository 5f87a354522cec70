// The draw manager's line and vertex-sprite lists: which edges show, the
// colour of a lit or weighted line, and the scale and depth of each sprite.
#include "raster/S3DDrawManager.h"

#include "image2d/CImage32.h"
#include "image2d/ZoomLoops.h"
#include "raster/FixedPoint.h"
#include "raster/LineAA.h"
#include "scene3d/S3DChannelRef.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/ZBuffer.h"

namespace {

// The static routines receive only the base interface; this cast relies on each routine being
// called with the manager that handed it out.
S3DDrawManager& self(S3DDrawRoutines& manager) { return static_cast<S3DDrawManager&>(manager); }

// A channel of a colour scaled by a weight of 0..255 (>> 8, as the player
// always did); kept within the channel, so a negative light offset darkens
// a channel to 0 instead of spilling into its neighbour.
int32_t scaleChannel(int32_t channel, int64_t weight)
{
    // For example, channel 200 with weight 128 gives 25600 >> 8 = 100, and with weight 255 it
    // gives 199, so even full weight darkens a little.
    int64_t c = (static_cast<int64_t>(channel) * weight) >> 8;
    return c < 0 ? 0 : (c > 255 ? 255 : static_cast<int32_t>(c));
}

uint32_t scaleColour(uint32_t colour, int64_t weight)
{
    // The alpha byte is dropped, so the result always has alpha 0.
    const int32_t r = scaleChannel(static_cast<int32_t>((colour >> 16) & 0xFF), weight);
    const int32_t g = scaleChannel(static_cast<int32_t>((colour >> 8) & 0xFF), weight);
    const int32_t b = scaleChannel(static_cast<int32_t>(colour & 0xFF), weight);
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

bool channelOn(const S3DChannelRef* ref) { return ref != nullptr && ref->m_bEnabled != 0; }

// An edge shows when any face beside it faces the camera, or when its layer
// draws every edge.
bool edgeShows(const S3DLineDrawRecord& record, const S3DMaterialLine& line)
{
    const S3DEdge* edge = record.pEdge;
    // An edge with no edge record is always shown.
    if (edge == nullptr || line.m_bAllEdges != 0)
        return true;
    if (edge->pFace != nullptr && edge->pFace->bFront != 0)
        return true;
    // The second face is consulted only when the edge is shared.
    return edge->bShared != 0 && edge->pFace2 != nullptr && edge->pFace2->bFront != 0;
}

}  // namespace

uint32_t S3DDrawManager::lineColour(uint32_t colour, int lit, float l0, float l1, int lightOffset, int channel,
                                    int invert, float c0, float c1)
{
    // Clearing alpha first makes the caller's test for 0 a test of red, green and blue only.
    colour &= 0x00FFFFFF;
    if (lit) {
        // The average light of the two ends is scaled to 0..255 and rounded, then offset: lights
        // of 1 and 1 with an offset of 20 give 275, which is cut to 255; only the top is cut here,
        // and scaleChannel stops a negative result at 0.
        int64_t e = static_cast<int64_t>(FixedPoint::roundToInt(static_cast<double>(l0 + l1) * 127.5)) + lightOffset;
        if (e > 255)
            e = 255;
        colour = scaleColour(colour, e);
    }
    if (channel) {
        // This value is not clamped here; a weight above 255 brightens each channel until
        // scaleChannel stops it at 255.
        int64_t c = FixedPoint::roundToInt(static_cast<double>(c0 + c1) * 127.5);
        if (invert)
            c = 255 - c;
        colour = scaleColour(colour, c);
    }
    return colour;
}

// w holds 1/z, so 1/w is the distance: w = 0.01 with a depth scale of 200 gives 1 - 100/200 = 0.5.
float S3DDrawManager::spriteDepthFactor(float w, float depthScale) { return 1.0f - (1.0f / w) / depthScale; }

void S3DDrawManager::drawSegment(bool clip, float x0, float y0, float z0, float x1, float y1, float z1,
                                 uint32_t colour, int mode)
{
    // The line test reads the z-buffer row for row with the image: one of
    // another size is not used.
    uint32_t* depth = m_pZBufferData;
    if (depth != nullptr && (m_pZBuffer->getWidth() != m_pScreen->getWidth() ||
                             m_pZBuffer->getHeight() != m_pScreen->getHeight()))
        depth = nullptr;
    // The unclipped line routine is used only when both ends came straight from on-screen
    // vertices.
    if (clip)
        drawLineAA(m_pScreen, depth, x0, y0, z0, x1, y1, z1, colour, mode);
    else
        drawLineAANoClip(m_pScreen, depth, x0, y0, z0, x1, y1, z1, colour, mode);
}

void S3DDrawManager::drawLines(S3DDrawRoutines& manager, S3DLineDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    if (records == nullptr || m.m_pScreen == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const S3DLineDrawRecord* r = records[i];
        // A line needs a visible record and a sub-material to take its layer settings from.
        if (r == nullptr || r->bVisible == 0 || r->pSubMaterial == nullptr)
            continue;
        const S3DMaterialLine& line = r->pSubMaterial->m_line;
        if (!edgeShows(*r, line))
            continue;
        // Missing values fall back to an unlit, unweighted line.
        const float l0 = r->pLight[0] != nullptr ? *r->pLight[0] : 0.0f;
        const float l1 = r->pLight[1] != nullptr ? *r->pLight[1] : 0.0f;
        // Weighting needs the layer's channel enabled and a channel value at both ends; otherwise
        // both channel values are passed as 0.
        const bool weighted = channelOn(line.m_channel) && r->pChannel[0] != nullptr && r->pChannel[1] != nullptr;
        const uint32_t colour = lineColour(line.m_color, line.m_bLit, l0, l1, line.m_lightOffset, weighted,
                                           weighted ? line.m_channel->m_bInvert : 0,
                                           weighted ? *r->pChannel[0] : 0.0f, weighted ? *r->pChannel[1] : 0.0f);
        if (colour == 0)
            continue;
        const Vec4* s0 = r->pScreen[0];
        const Vec4* s1 = r->pScreen[1];
        // As with faces, ends that are both on screen skip the clipper.
        if (s0 != nullptr && s1 != nullptr && s0->getClipFlag() == 0 && s1->getClipFlag() == 0) {
            m.drawSegment(false, s0->x, s0->y, s0->z + line.m_zBias, s1->x, s1->y, s1->z + line.m_zBias, colour,
                          line.m_blend);
            continue;
        }
        const Point3D* c0 = r->pCamera[0];
        const Point3D* c1 = r->pCamera[1];
        if (c0 == nullptr || c1 == nullptr)
            continue;
        // The position store is reused with two vertices of three floats each, and the segment is
        // drawn only if both ends survive clipping.
        float* v = m.m_vPosition;
        v[0] = c0->x;
        v[1] = c0->y;
        v[2] = c0->z;
        v[3] = c1->x;
        v[4] = c1->y;
        v[5] = c1->z;
        // The layer's z bias is added to both ends after projection, in the same units as the 1/z
        // the line test compares.
        if (m.m_clipPosition.clipProject3(v, 2) >= 2)
            m.drawSegment(true, v[0], v[1], v[2] + line.m_zBias, v[3], v[4], v[5] + line.m_zBias, colour,
                          line.m_blend);
    }
}

void S3DDrawManager::drawVertexSprites(S3DDrawRoutines& manager, S3DSpriteDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    if (records == nullptr || m.m_pScreen == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const S3DSpriteDrawRecord* r = records[i];
        if (r == nullptr || r->bVisible == 0 || r->pSubMaterial == nullptr)
            continue;
        const S3DMaterialSprite& sprite = r->pSubMaterial->m_sprite;
        const CImage32* image = sprite.m_image.getCurrent();
        if (image == nullptr)
            return;
        if (r->pScreen == nullptr)
            continue;
        const float w = r->pScreen->z;
        // The negated test also rejects a NaN depth; w = 0 passes and gives an infinite distance,
        // which the later scale test rejects.
        if (!(w >= 0.0f))
            continue;
        float s = spriteDepthFactor(w, sprite.m_depthScale);
        // The depth factor is multiplied in turn by the light, by the channel value (or 1 minus it
        // when inverted) and by the record's own factor.
        if (sprite.m_bLit && r->pLight != nullptr)
            s *= *r->pLight;
        if (channelOn(sprite.m_channel) && r->pChannel != nullptr)
            s *= sprite.m_channel->m_bInvert ? 1.0f - *r->pChannel : *r->pChannel;
        if (r->pFactor != nullptr)
            s *= *r->pFactor;
        // Also skips a NaN scale (a vertex on the camera, a zero depth scale).
        if (!(s > 0.0f))
            continue;
        // A blend of 1 selects the additive loops, and any other value selects the subtractive
        // ones.
        const bool add = sprite.m_blend == 1;
        const bool bilinear = sprite.m_bBilinear != 0;
        ZoomArgs args;
        args.x = r->pScreen->x;
        args.y = r->pScreen->y;
        args.sx = s;
        args.sy = s;
        ZoomLoopId id;
        ZBufferView view;
        // A depth test needs both z-buffer data and a z mode of 1; otherwise the sprite is drawn
        // over everything.
        if (m.m_pZBufferData != nullptr && sprite.m_zMode == 1) {
            // The view is a local that lives until the zoom loop has run, which is when
            // args.zbuffer is read.
            view = m.m_pZBuffer->getView();
            args.zbuffer = &view;
            args.z = FixedPoint::fix032(w);
            id = add ? (bilinear ? ZoomLoopId::AddBilinearZTest : ZoomLoopId::AddZTest)
                     : (bilinear ? ZoomLoopId::SubBilinearZTest : ZoomLoopId::SubZTest);
        } else {
            id = add ? (bilinear ? ZoomLoopId::AddBilinear : ZoomLoopId::Add)
                     : (bilinear ? ZoomLoopId::SubBilinear : ZoomLoopId::Sub);
        }
        zoomLoop(id).run(*image, m.m_pScreen, args);
    }
}
