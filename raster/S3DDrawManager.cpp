// The draw manager's binding for each render, the routines it hands out, and
// the face routines: culling, the slot order of two-sided faces, attributes,
// and the choice between the camera's projection and the clipper.
#include "raster/S3DDrawManager.h"

#include "core/Messages.h"
#include "image2d/ZoomLoops.h"
#include "raster/FixedPoint.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DChannelRef.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DPlaneRecord.h"
#include "scene3d/ViewPort.h"
#include "scene3d/ZBuffer.h"

namespace {

// The static routines receive only the base interface; this cast relies on each routine being
// called with the manager that handed it out.
S3DDrawManager& self(S3DDrawRoutines& manager) { return static_cast<S3DDrawManager&>(manager); }

// Attributes are formed in single precision (light x 255, opacity x 255,
// u x W), as the vertex stores hold them; the fillers take them to fixed
// point in double.
//
// A missing value falls back to what draws the face plainly: unlit, opaque,
// at the texture's corner.
float lightOf(const S3DFaceDrawRecord& record, int vertex)
{
    return record.pLight[vertex] != nullptr ? *record.pLight[vertex] : 0.0f;
}

float opacityOf(const S3DFaceDrawRecord& record, int vertex)
{
    return record.pOpacity[vertex] != nullptr ? *record.pOpacity[vertex] : 1.0f;
}

// The corner lighting of the face's shading record, which a flat face is
// coloured by.
float cornerLight(const S3DFaceDrawRecord& record, int corner)
{
    const S3DFace* face = record.pFace;
    // Any missing link in the chain counts as an unlit corner, so a face without a shading record
    // gets palette index 0.
    if (face == nullptr || face->pShading == nullptr || face->pShading->pLight[corner] == nullptr)
        return 0.0f;
    return *face->pShading->pLight[corner];
}

int faceIndex(const S3DFaceDrawRecord& record)
{
    // The colour comes from the face's shading record and not from the per-vertex lights that
    // shaded faces use.
    return S3DDrawManager::flatIndex(cornerLight(record, 0), cornerLight(record, 1), cornerLight(record, 2));
}

bool isTwoSided(const S3DFaceDrawRecord& record)
{
    // A record without a sub-material counts as one-sided, so its back faces are culled.
    return record.pSubMaterial != nullptr && record.pSubMaterial->m_poly.m_bTwoSided != 0;
}

}  // namespace

void S3DDrawManager::warning(const char* text) { showWarning("S3DDrawManager warning:", text); }

void S3DDrawManager::setup(S3DCamera* camera, ViewPort* viewPort)
{
    // The checks come before anything is stored, so a null camera or view port leaves the previous
    // render's binding in place.
    if (camera == nullptr) {
        warning("pCamera NULL");
        return;
    }
    if (viewPort == nullptr) {
        warning("pViewPort NULL");
        return;
    }
    m_pCamera = camera;
    m_pViewPort = viewPort;
    m_pZBuffer = viewPort->getZBuffer();
    // The z-buffer may be absent; its data pointer is then null, and the sprite and line code test
    // that pointer before any depth test.
    m_pZBufferData = m_pZBuffer != nullptr ? m_pZBuffer->getData() : nullptr;
    m_pScreen = viewPort->getScreen();
    // A null screen returns after the camera, view port and z-buffer are stored but before the
    // clippers and fillers are rebound.
    if (m_pScreen == nullptr) {
        warning("pScreen NULL");
        return;
    }
    m_clipPosition.setCamera(camera);
    m_clipTexture.setCamera(camera);
    m_clipShade.setCamera(camera);
    m_clipSoftSelection.setCamera(camera);
    m_clipShadeAlpha.setCamera(camera);
    m_clipTexShade.setCamera(camera);
    // This list must name each filler the class owns; a filler left out keeps the previous
    // render's image and z-buffer.
    PolyFiller* fillers[] = {&m_fillerTexAffine, &m_fillerTexPersp, &m_fillerShade,  &m_fillerShadeAlpha,
                             &m_fillerTexShade,  &m_fillerFlat,     &m_fillerTexColor};
    for (PolyFiller* filler : fillers) {
        filler->setDestination(m_pScreen);
        filler->setZBuffer(m_pZBuffer);
        filler->setMaterial(nullptr);
    }
}

// --- routine choice, once per list at link time ---

S3DFaceListRoutine S3DDrawManager::getDrawFaceFunction(const S3DFaceDrawRecord& first)
{
    // The routine is chosen from the first record alone, so the whole list is drawn as that
    // record's type.
    switch (first.drawType) {
    case DRAW_TYPE_SHADE:
        return &drawFacesShade;
    case DRAW_TYPE_SHADE_ALPHA:
        return &drawFacesShadeAlpha;
    case DRAW_TYPE_TEX_SHADE:
        return &drawFacesTexShade;
    case DRAW_TYPE_SOFT_SELECTION:
        return &drawFacesSoftSelection;
    case DRAW_TYPE_TEX_AFFINE:
        return &drawFacesTexAffine;
    case DRAW_TYPE_TEX_PERSP:
        return &drawFacesTexPersp;
    case DRAW_TYPE_FLAT:
        return &drawFacesFlat;
    case DRAW_TYPE_TEX_COLOR:
        return &drawFacesTexColor;
    case DRAW_TYPE_NONE:
        return &drawNothing;
    // An unknown draw type falls back to Gouraud shading.
    default:
        return &drawFacesShade;
    }
}

S3DFaceListRoutine S3DDrawManager::getDrawFaceListFunction(S3DFaceDrawRecord* const* records, int count)
{
    // The shade routine is harmless here, because it draws nothing when there is no first record.
    if (records == nullptr || count <= 0)
        return &drawFacesShade;
    // A null record fails every kind, so any null sends the list to the mixed routine, which skips
    // nulls.
    auto all = [&](int type) {
        for (int i = 0; i < count; ++i)
            if (records[i] == nullptr || records[i]->drawType != type)
                return false;
        return true;
    };
    // Soft-selection faces never share a batch routine here: each is drawn
    // by its own per-face routine.
    static constexpr struct {
        int type;
        S3DFaceListRoutine routine;
    } kinds[] = {
        {DRAW_TYPE_SHADE, &drawFacesShade},         {DRAW_TYPE_TEX_AFFINE, &drawFacesTexAffine},
        {DRAW_TYPE_TEX_PERSP, &drawFacesTexPersp},  {DRAW_TYPE_TEX_SHADE, &drawFacesTexShade},
        {DRAW_TYPE_SHADE_ALPHA, &drawFacesShadeAlpha}, {DRAW_TYPE_FLAT, &drawFacesFlat},
        {DRAW_TYPE_TEX_COLOR, &drawFacesTexColor},  {DRAW_TYPE_NONE, &drawNothing},
    };
    for (const auto& kind : kinds)
        if (all(kind.type))
            return kind.routine;
    // Lists with mixed types, a soft-selection face or a null record end here, and each face is
    // then drawn by its record's own routine.
    return &drawFacesMixed;
}

// Lines and sprites each have one routine, whatever the list holds.
S3DLineListRoutine S3DDrawManager::getDrawLineFunction(S3DLineDrawRecord* const*, int) { return &drawLines; }

S3DSpriteListRoutine S3DDrawManager::getDrawVertexSpriteFunction(S3DSpriteDrawRecord* const*, int)
{
    return &drawVertexSprites;
}

S3DSortedListRoutine S3DDrawManager::getDrawSortedListFunction() { return &drawSortedList; }
S3DFaceRoutine S3DDrawManager::getDrawFaceShade() { return &drawFaceShade; }
S3DFaceRoutine S3DDrawManager::getDrawFaceFlat() { return &drawFaceFlat; }

// --- the common face procedure ---

int S3DDrawManager::flatIndex(float l0, float l1, float l2)
{
    // The constant is the single-precision float; the product is formed in
    // double and rounded once, halves to even.
    const float sum = l0 + l1 + l2;
    // For example, lights of 1, 1 and 1 sum to 3, and 3 x 84.9915 = 254.97 rounds to 255; lights
    // of 0.5 each give 127.49, which rounds to 127.
    return FixedPoint::roundToInt(static_cast<double>(sum) * static_cast<double>(84.9915f));
}

bool S3DDrawManager::faceOrder(const S3DFaceDrawRecord& record, int order[3])
{
    // A record without a facing flag is drawn as a front face.
    const bool front = record.pFront == nullptr || *record.pFront != 0;
    if (front) {
        order[0] = 0;
        order[1] = 1;
        order[2] = 2;
        return true;
    }
    // A one-sided back face is culled: order is left unwritten, and every caller skips the face on
    // false.
    if (!isTwoSided(record))
        return false;
    // The filler sees a back face wound as a front one.
    order[0] = 2;
    order[1] = 1;
    order[2] = 0;
    return true;
}

template <int STRIDE, class Clipper>
int S3DDrawManager::placeVertices(const S3DFaceDrawRecord& record, const int order[3], float* store,
                                  Clipper&& clipper, bool alwaysClip)
{
    // The loop stops at the first vertex that needs clipping; a missing screen vertex counts as
    // needing it and sends the face down the camera-space path.
    bool clip = alwaysClip;
    for (int k = 0; k < 3 && !clip; ++k) {
        const Vec4* s = record.pScreen[order[k]];
        clip = s == nullptr || s->getClipFlag() != 0;
    }
    // On the fast path the projected screen positions are copied as they are, and the attribute
    // slots from index 3 on stay as the caller wrote them.
    if (!clip) {
        for (int k = 0; k < 3; ++k) {
            const Vec4* s = record.pScreen[order[k]];
            float* p = store + k * STRIDE;
            p[0] = s->x;
            p[1] = s->y;
            p[2] = s->z;
        }
        return 3;
    }
    for (int k = 0; k < 3; ++k) {
        const Point3D* c = record.pCamera[order[k]];
        // A face with any missing camera point is dropped whole.
        if (c == nullptr)
            return 0;
        float* p = store + k * STRIDE;
        p[0] = c->x;
        p[1] = c->y;
        p[2] = c->z;
    }
    // The clipper works in place on the store, writing projected positions and interpolated
    // attributes, and may return more than 3 vertices; callers draw only when it returns more than
    // 0.
    return clipper(store, 3);
}

S3DDrawManager::MapSettings S3DDrawManager::readMap(const S3DFaceDrawRecord& first)
{
    MapSettings m;
    // Without a sub-material the width and height stay 0 and no map is set, so every texture
    // coordinate becomes (0, 0) untransformed.
    if (first.pSubMaterial == nullptr)
        return m;
    const S3DMaterialMap& map = first.pSubMaterial->m_poly.m_map;
    m.map = &map;
    m.width = map.m_texWidth;
    m.height = map.m_texHeight;
    m.envMap = map.m_bEnvMap;
    m.transform = map.m_bUVTransform;
    m.noise = map.m_bNoise;
    return m;
}

void S3DDrawManager::textureCoordinates(const MapSettings& map, const S3DFaceDrawRecord& record, int vertex,
                                        float* uv)
{
    float u = 0.0f;
    float v = 0.0f;
    if (map.envMap) {
        // A missing normal faces the camera: the texture's centre.
        const Point3D* n = record.pNormal[vertex];
        // The normal's x and y are moved from -1..1 to 0..1: x = -1 gives u = 0 and x = 1 gives u
        // = 1.
        u = ((n != nullptr ? n->x : 0.0f) + 1.0f) * 0.5f;
        v = ((n != nullptr ? n->y : 0.0f) + 1.0f) * 0.5f;
    } else if (record.pTexVertex[vertex] != nullptr) {
        u = record.pTexVertex[vertex]->u;
        v = record.pTexVertex[vertex]->v;
    }
    // The transform is affine (a 2 x 2 matrix plus an offset), and noise is applied only to
    // transformed coordinates, so noise without the transform flag has no effect.
    if (map.transform && map.map != nullptr) {
        const S3DMaterialMap& m = *map.map;
        float u2 = m.m_uvA * u + m.m_uvB * v + m.m_uvE;
        float v2 = m.m_uvC * u + m.m_uvD * v + m.m_uvF;
        if (map.noise)
            m.applyUVNoise(u2, v2);
        u = u2;
        v = v2;
    }
    // Texels of the bound texture, v downwards in the picture.
    uv[0] = u * map.width;
    uv[1] = (1.0f - v) * map.height;
}

void S3DDrawManager::shadeFace(const S3DFaceDrawRecord& record, const int order[3])
{
    // The store holds x, y, z and light for each vertex; the soft-selection batch uses the same
    // store with the same layout.
    float* store = m_vShade;
    for (int k = 0; k < 3; ++k)
        store[k * 4 + 3] = lightOf(record, order[k]) * 255.0f;
    int n = placeVertices<4>(record, order, store,
                             [this](float* v, int c) { return m_clipShade.clipProject4(v, c); });
    if (n > 0)
        m_fillerShade.draw(store, n);
}

void S3DDrawManager::flatFace(const S3DFaceDrawRecord& record, const int order[3])
{
    // Only the position is stored; the colour is taken after clipping from the face's shading
    // record.
    float* store = m_vPosition;
    int n = placeVertices<3>(record, order, store,
                             [this](float* v, int c) { return m_clipPosition.clipProject3(v, c); });
    if (n > 0)
        m_fillerFlat.draw(store, n, faceIndex(record));
}

// --- batch routines: one filler binding, then every face of the batch ---

namespace {

// The records of a batch and its first: none when the list is empty.
const S3DFaceDrawRecord* firstOf(S3DFaceDrawRecord* const* records, int count)
{
    return records != nullptr && count > 0 ? records[0] : nullptr;
}

}  // namespace

template <class Filler, class Bind>
void S3DDrawManager::eachShownFace(Filler& filler, S3DFaceDrawRecord* const* records, int count, Bind bind)
{
    const S3DFaceDrawRecord* first = firstOf(records, count);
    if (first == nullptr)
        return;
    // Every face of the batch is drawn with the first record's sub-material, whatever its own
    // record names.
    filler.setMaterial(first->pSubMaterial);
    // bind runs once per batch, so values it reads from the first record, such as map settings or
    // an invert flag, hold for every face.
    auto drawFace = bind(*first);
    for (int i = 0; i < count; ++i) {
        int order[3];
        // Null records and culled faces are skipped, and the rest keep the batch's binding.
        if (records[i] != nullptr && faceOrder(*records[i], order))
            drawFace(*records[i], order);
    }
}

void S3DDrawManager::drawFacesShade(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    eachShownFace(m.m_fillerShade, records, count, [&m](const S3DFaceDrawRecord&) {
        return [&m](const S3DFaceDrawRecord& r, const int* order) { m.shadeFace(r, order); };
    });
}

void S3DDrawManager::drawFacesShadeAlpha(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    eachShownFace(m.m_fillerShadeAlpha, records, count, [&m](const S3DFaceDrawRecord& first) {
        // The invert flag comes from the first record's vertex-opacity channel and applies to the
        // whole batch.
        const S3DChannelRef* ref =
            first.pSubMaterial != nullptr ? first.pSubMaterial->m_poly.m_pVertexOpacity : nullptr;
        const bool invert = ref != nullptr && ref->m_bInvert != 0;
        return [&m, invert](const S3DFaceDrawRecord& r, const int* order) {
            float* store = m.m_vShadeAlpha;
            for (int k = 0; k < 3; ++k) {
                // Each vertex takes five floats: x, y, z, light and opacity.
                float* p = store + k * 5;
                p[3] = lightOf(r, order[k]) * 255.0f;
                const float a = opacityOf(r, order[k]) * 255.0f;
                // For example, an opacity of 0.25 becomes 63.75, or 191.25 when inverted.
                p[4] = invert ? 255.0f - a : a;
            }
            int n = placeVertices<5>(r, order, store,
                                     [&m](float* v, int c) { return m.m_clipShadeAlpha.clipProject5(v, c); });
            if (n > 0)
                m.m_fillerShadeAlpha.draw(store, n);
        };
    });
}

void S3DDrawManager::drawFacesTexShade(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    eachShownFace(m.m_fillerTexShade, records, count, [&m](const S3DFaceDrawRecord& first) {
        const MapSettings map = readMap(first);
        return [&m, map](const S3DFaceDrawRecord& r, const int* order) {
            float* store = m.m_vTexShade;
            for (int k = 0; k < 3; ++k) {
                // Each vertex takes six floats: x, y, z, u, v and light.
                float* p = store + k * 6;
                textureCoordinates(map, r, order[k], p + 3);
                p[5] = lightOf(r, order[k]) * 255.0f;
            }
            int n = placeVertices<6>(r, order, store,
                                     [&m](float* v, int c) { return m.m_clipTexShade.clipProject6(v, c); });
            if (n > 0)
                m.m_fillerTexShade.draw(store, n);
        };
    });
}

// The three fillers of the texture store differ only in their draw call.
template <class Filler, class Draw>
void S3DDrawManager::texturedBatch(Filler& filler, S3DFaceDrawRecord* const* records, int count, Draw draw)
{
    eachShownFace(filler, records, count, [this, &draw](const S3DFaceDrawRecord& first) {
        const MapSettings map = readMap(first);
        // draw is held by reference; this is valid only because eachShownFace calls the returned
        // lambda before texturedBatch returns.
        return [this, &draw, map](const S3DFaceDrawRecord& r, const int* order) {
            // The affine, perspective and palette-coloured fillers share this store and its
            // clipper, with x, y, z, u and v for each vertex.
            float* store = m_vTexture;
            for (int k = 0; k < 3; ++k)
                textureCoordinates(map, r, order[k], store + k * 5 + 3);
            int n = placeVertices<5>(r, order, store,
                                     [this](float* v, int c) { return m_clipTexture.clipProject5(v, c); });
            if (n > 0)
                draw(r, store, n);
        };
    });
}

void S3DDrawManager::drawFacesTexAffine(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    m.texturedBatch(m.m_fillerTexAffine, records, count,
                    [&m](const S3DFaceDrawRecord&, float* v, int n) { m.m_fillerTexAffine.draw(v, n); });
}

void S3DDrawManager::drawFacesTexPersp(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    m.texturedBatch(m.m_fillerTexPersp, records, count,
                    [&m](const S3DFaceDrawRecord&, float* v, int n) { m.m_fillerTexPersp.draw(v, n); });
}

void S3DDrawManager::drawFacesTexColor(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    // The palette index is taken per face from its shading record, not once per batch.
    m.texturedBatch(m.m_fillerTexColor, records, count, [&m](const S3DFaceDrawRecord& r, float* v, int n) {
        m.m_fillerTexColor.draw(v, n, faceIndex(r));
    });
}

void S3DDrawManager::drawFacesFlat(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count)
{
    S3DDrawManager& m = self(manager);
    eachShownFace(m.m_fillerFlat, records, count, [&m](const S3DFaceDrawRecord&) {
        return [&m](const S3DFaceDrawRecord& r, const int* order) { m.flatFace(r, order); };
    });
}

void S3DDrawManager::drawFacesSoftSelection(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records,
                                            int count)
{
    S3DDrawManager& m = self(manager);
    // This batch has its own loop because it sets the clipper's plane first and reads the
    // clipper's weights after each face.
    const S3DFaceDrawRecord* first = firstOf(records, count);
    if (first == nullptr || first->pSubMaterial == nullptr)
        return;
    // Without its display record the batch has nothing to show.
    const S3DPlaneRecord* view = first->pSubMaterial->m_poly.m_pSoftSelectionView;
    if (view == nullptr)
        return;
    // The plane is copied into the clipper before any face is clipped, so it holds for the whole
    // batch.
    m.m_clipSoftSelection.m_plane = view->m_plane;
    m.m_fillerShade.setMaterial(first->pSubMaterial);
    const CImage32* image = view->m_sprite.m_image.getCurrent();
    float* store = m.m_vShade;
    for (int i = 0; i < count; ++i) {
        const S3DFaceDrawRecord* r = records[i];
        int order[3];
        if (r == nullptr || !faceOrder(*r, order))
            continue;
        for (int k = 0; k < 3; ++k)
            store[k * 4 + 3] = lightOf(*r, order[k]) * 255.0f;
        int n = placeVertices<4>(
            *r, order, store, [&m](float* v, int c) { return m.m_clipSoftSelection.clipProjectUser(v, c); }, true);
        if (n <= 0)
            continue;
        m.m_fillerShade.draw(store, n);
        // The face is still drawn when there is no image to mark with or no screen.
        if (image == nullptr || m.m_pScreen == nullptr)
            continue;
        // A mark where the user plane cut the face, smaller the further
        // along the cut edge.
        for (int j = 0; j < n; ++j) {
            const float w = m.m_clipSoftSelection.m_weight[j];
            // Vertices with a weight of 0 get no mark.
            if (w == 0.0f)
                continue;
            ZoomArgs args;
            // After clipping, slots 0 and 1 of each four-float vertex hold its screen position.
            args.x = store[j * 4];
            args.y = store[j * 4 + 1];
            // For example, a weight of 0.5 gives a scale of 0.1, and a weight of 0.75 gives 0.05.
            args.sx = (1.0f - w) * 0.2f;
            args.sy = args.sx;
            args.alpha = 1.0f;
            zoomLoop(ZoomLoopId::AddAlpha).run(*image, m.m_pScreen, args);
        }
    }
}

void S3DDrawManager::drawNothing(S3DDrawRoutines&, S3DFaceDrawRecord* const*, int) {}

void S3DDrawManager::drawFacesMixed(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count)
{
    if (records == nullptr)
        return;
    // A count of 0 or less draws nothing, and records without their own routine are skipped.
    for (int i = 0; i < count; ++i)
        if (records[i] != nullptr && records[i]->drawFace != nullptr)
            records[i]->drawFace(manager, records[i]);
}

// --- per-face routines of the sorted lists: each binds its own material ---

void S3DDrawManager::drawFaceShade(S3DDrawRoutines& manager, S3DFaceDrawRecord* record)
{
    S3DDrawManager& m = self(manager);
    int order[3];
    if (record == nullptr || !faceOrder(*record, order))
        return;
    // The material is bound for each face, so a sorted list can interleave faces of different
    // materials.
    m.m_fillerShade.setMaterial(record->pSubMaterial);
    m.shadeFace(*record, order);
}

void S3DDrawManager::drawFaceFlat(S3DDrawRoutines& manager, S3DFaceDrawRecord* record)
{
    S3DDrawManager& m = self(manager);
    int order[3];
    if (record == nullptr || !faceOrder(*record, order))
        return;
    m.m_fillerFlat.setMaterial(record->pSubMaterial);
    m.flatFace(*record, order);
}

void S3DDrawManager::drawSortedList(S3DDrawRoutines& manager, S3DSortEntry* const* entries, int count)
{
    if (entries == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const S3DSortEntry* e = entries[i];
        if (e == nullptr || e->pRecord == nullptr)
            continue;
        switch (e->kind) {
        case SORT_KIND_FACE: {
            // The cast is chosen by kind alone, so an entry's kind must match the type of the
            // record it points to.
            auto* r = static_cast<S3DFaceDrawRecord*>(e->pRecord);
            if (r->drawFace != nullptr)
                r->drawFace(manager, r);
            break;
        }
        case SORT_KIND_SPRITE: {
            auto* r = static_cast<S3DSpriteDrawRecord*>(e->pRecord);
            if (r->drawSprite != nullptr)
                r->drawSprite(manager, r);
            break;
        }
        case SORT_KIND_LINE: {
            auto* r = static_cast<S3DLineDrawRecord*>(e->pRecord);
            if (r->drawLine != nullptr)
                r->drawLine(manager, r);
            break;
        }
        // Entries of any other kind are skipped.
        default:
            break;
        }
    }
}
