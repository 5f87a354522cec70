// The world-space modifier element: its record, and the node transform that
// its modifier's gizmo follows.
#include "scene3d/S3DWSModifier.h"

#include "core/Messages.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DModifierGizmo.h"
#include "scene3d/S3DModifierRecord.h"

#include <string>

using namespace ModifierRecord;

namespace {

enum : uint16_t {
    // The element's children: 1 the node record, 100 a type byte followed by the modifier's
    // record.
    CHUNK_NODE = 1,
    CHUNK_MODIFIER = 100,
};

S3DModifierGizmo* gizmoOf(S3DModifier* pModifier)
{
    // Only gizmo deformers are ever created here (see load).
    return static_cast<S3DModifierGizmo*>(pModifier);
}

}  // namespace

S3DWSModifier::~S3DWSModifier()
{
    delete m_pModifier;
}

void S3DWSModifier::update(float time)
{
    // The node is updated first so that the gizmo below takes this frame's transform.
    m_node.update(time);
    if (!m_pModifier)
        return;
    m_pModifier->update(time);
    // Set after the modifier's own update, so the node's position, scale and rotation take the
    // place of whatever that update left in the gizmo.
    S3DModifierGizmo* pGizmo = gizmoOf(m_pModifier);
    pGizmo->m_position = m_node.getPosition();
    pGizmo->m_scale = m_node.getScale();
    pGizmo->m_rotation = m_node.getRotation();
}

void S3DWSModifier::prepare(S3DCamera* pCamera)
{
    if (m_pModifier && pCamera)
        gizmoOf(m_pModifier)->m_nodeMatrix.set(pCamera->getViewMatrix());
}

void S3DWSModifier::load(ChunkFileReader& reader)
{
    forEachChild(reader, [this](ChunkFileReader& chunk) {
        if (chunk.getId() == CHUNK_NODE) {
            loadNode(chunk);
        } else if (chunk.getId() == CHUNK_MODIFIER) {
            // A later modifier chunk replaces an earlier one; an unaccepted type leaves the
            // element with no modifier.
            delete m_pModifier;
            m_pModifier = nullptr;
            const int type = chunk.readByte();
            if (!S3DModifier::isWorldSpaceType(type)) {
                showWarning("WSModifier: ", "can t find modifier with id: " + std::to_string(type));
                return;
            }
            m_pModifier = S3DModifier::create(type);
            m_pModifier->load(chunk);
            // Set after load, so the record's own value for the flag is overridden.
            gizmoOf(m_pModifier)->m_bWorldSpace = 1;
        }
    });
}

void S3DWSModifier::save(ChunkFileWriterManager* pManager) const
{
    writeChunk(pManager, CHUNK_NODE, [&](ChunkFileWriter&) { saveNode(pManager); });
    if (m_pModifier)
        writeChunk(pManager, CHUNK_MODIFIER, [&](ChunkFileWriter& c) {
            // The type byte goes before the record, since load reads it first to choose what to
            // create.
            c.writeByte(m_pModifier->getType());
            m_pModifier->save(pManager);
        });
}
