// Between a scene and the pixels of its view port: owns the seven polygon
// fillers and their clippers, binds them to the camera, image and z-buffer of
// each render, and hands out the draw routines the scene's lists store at
// link time and call every frame.
#pragma once

#include "raster/PolyClipper.h"
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerShadeAlpha.h"
#include "raster/PolyFillerTextured.h"
#include "scene3d/S3DDrawRecords.h"

#include <cstdint>

class CImage32;
class S3DCamera;
class S3DMaterialMap;
class ViewPort;
class ZBuffer;

class S3DDrawManager : public S3DDrawRoutines {
public:
    // The most vertices a clipped triangle becomes (8), with room to spare
    // for the 9 a filler takes.
    static constexpr int MAX_VERTEX = 10;

    S3DDrawManager() = default;
    ~S3DDrawManager() override = default;
    S3DDrawManager(const S3DDrawManager&) = delete;
    S3DDrawManager& operator=(const S3DDrawManager&) = delete;

    // Binds clippers and fillers to this render's camera, image and
    // z-buffer, and forgets every filler's material.
    void setup(S3DCamera* camera, ViewPort* viewPort) override;

    S3DFaceListRoutine getDrawFaceFunction(const S3DFaceDrawRecord& first) override;
    S3DFaceListRoutine getDrawFaceListFunction(S3DFaceDrawRecord* const* records, int count) override;
    S3DLineListRoutine getDrawLineFunction(S3DLineDrawRecord* const* records, int count) override;
    S3DSpriteListRoutine getDrawVertexSpriteFunction(S3DSpriteDrawRecord* const* records, int count) override;
    S3DSortedListRoutine getDrawSortedListFunction() override;
    S3DFaceRoutine getDrawFaceShade() override;
    S3DFaceRoutine getDrawFaceFlat() override;

    // The routines, each called with the manager that handed it out.
    static void drawFacesShade(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawFacesShadeAlpha(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawFacesTexShade(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawFacesSoftSelection(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawFacesTexAffine(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawFacesTexPersp(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawFacesFlat(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawFacesTexColor(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawNothing(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawFacesMixed(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
    static void drawLines(S3DDrawRoutines& manager, S3DLineDrawRecord* const* records, int count);
    static void drawVertexSprites(S3DDrawRoutines& manager, S3DSpriteDrawRecord* const* records, int count);
    static void drawFaceShade(S3DDrawRoutines& manager, S3DFaceDrawRecord* record);
    static void drawFaceFlat(S3DDrawRoutines& manager, S3DFaceDrawRecord* record);
    static void drawSortedList(S3DDrawRoutines& manager, S3DSortEntry* const* entries, int count);

    // The palette entry of a flat face: the nearest integer to the sum of its
    // corners' lighting times 84.9915 (about 255 / 3), halves to even.
    static int flatIndex(float l0, float l1, float l2);
    // The colour of a line from its layer's colour, lighting and channel; 0
    // draws nothing.
    static uint32_t lineColour(uint32_t colour, int lit, float l0, float l1, int lightOffset, int channel, int invert,
                               float c0, float c1);
    // The scale of a vertex sprite before its layer's lighting, channel and
    // the record's own factor: 1 - distance / depth scale.
    static float spriteDepthFactor(float w, float depthScale);

    static void warning(const char* text);

    S3DCamera* m_pCamera = nullptr;
    ViewPort* m_pViewPort = nullptr;
    CImage32* m_pScreen = nullptr;
    ZBuffer* m_pZBuffer = nullptr;
    uint32_t* m_pZBufferData = nullptr;

    float m_vPosition[MAX_VERTEX * 3] = {};
    PolyClipper3 m_clipPosition;
    float m_vTexture[MAX_VERTEX * 5] = {};
    PolyClipper5 m_clipTexture;
    PolyFillerTexAffine m_fillerTexAffine;
    PolyFillerTexPersp m_fillerTexPersp;
    float m_vShade[MAX_VERTEX * 4] = {};
    PolyClipper4 m_clipShade;
    PolyClipperUserPlane m_clipSoftSelection;
    PolyFillerShade m_fillerShade;
    float m_vShadeAlpha[MAX_VERTEX * 5] = {};
    PolyClipper5 m_clipShadeAlpha;
    PolyFillerShadeAlpha m_fillerShadeAlpha;
    float m_vTexShade[MAX_VERTEX * 6] = {};
    PolyClipper6 m_clipTexShade;
    PolyFillerTexShade m_fillerTexShade;
    PolyFillerFlat m_fillerFlat;
    PolyFillerTexColor m_fillerTexColor;

private:
    // The map values a batch reads once for its texture coordinates.
    struct MapSettings {
        const S3DMaterialMap* map = nullptr;
        float width = 0.0f;
        float height = 0.0f;
        int envMap = 0;
        int transform = 0;
        int noise = 0;
    };
    static MapSettings readMap(const S3DFaceDrawRecord& first);
    static void textureCoordinates(const MapSettings& map, const S3DFaceDrawRecord& record, int vertex, float* uv);

    // Facing: false for a culled face; for a two-sided back face slot 0 takes
    // vertex 2 and slot 2 vertex 0.
    static bool faceOrder(const S3DFaceDrawRecord& record, int order[3]);
    // Puts the three vertices into the slots of a store of STRIDE floats
    // (attributes already written), clipping when any vertex needs it;
    // returns the count to draw, 0 for none.
    template <int STRIDE, class Clipper>
    static int placeVertices(const S3DFaceDrawRecord& record, const int order[3], float* store, Clipper&& clipper,
                             bool alwaysClip = false);

    // A batch: the filler binds the first record's sub-material once,
    // bind(first) gives what draws one face (drawFace(record, order)), and
    // every face that shows is drawn, its corners in faceOrder's order.
    template <class Filler, class Bind>
    static void eachShownFace(Filler& filler, S3DFaceDrawRecord* const* records, int count, Bind bind);
    template <class Filler, class Draw>
    void texturedBatch(Filler& filler, S3DFaceDrawRecord* const* records, int count, Draw draw);
    void shadeFace(const S3DFaceDrawRecord& record, const int order[3]);
    void flatFace(const S3DFaceDrawRecord& record, const int order[3]);

    // One antialiased segment; ends in pixels with 1/z.
    void drawSegment(bool clip, float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour,
                     int mode);
};
