// A world-space modifier element: a deformer placed in the scene with a
// transform of its own, applied to the camera-space vertices of the objects
// bound to it.
#pragma once
#include "scene3d/S3DElement.h"

class ChunkFileReader;
class ChunkFileWriterManager;
class S3DCamera;
class S3DModifier;

class S3DWSModifier : public S3DElement {
public:
    S3DWSModifier() = default;
    ~S3DWSModifier() override;

    // The node's tracks, then the modifier's, whose gizmo then takes the
    // node's position, scale and rotation.
    void update(float time);
    // The modifier's node matrix := the camera's view matrix.
    void prepare(S3DCamera* pCamera);
    // The body of chunk 141: 1 node record, 100 type byte and modifier record.
    void load(ChunkFileReader& reader);
    void save(ChunkFileWriterManager* pManager) const;

    S3DModifier* getModifier() const { return m_pModifier; }

    S3DModifier* m_pModifier = nullptr;
};
