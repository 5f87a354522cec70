// The scene: its frame operations, its shape table and its lookups by name.
#include "scene3d/S3DScene.h"

#include "core/Messages.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"
#include "raster/S3DDrawManager.h"
#include "scene3d/S3DSceneParts.h"
#include "scene3d/S3DShape.h"
#include "scene3d/S3DShapePlain.h"
#include "scene3d/S3DShapeSpeAnim.h"
#include "scene3d/S3DShapeSprite.h"
#include "scene3d/S3DTriObject.h"
#include "scene3d/S3DModifier.h"
#include "scene3d/S3DWSModifier.h"
#include "scene3d/ViewPort.h"
#include "image2d/CImage32.h"

#include <string>

namespace {

// One flag for the whole program, not one per scene.
bool s_cameraWarningShown = false;

// An empty name or "NULL" looks nothing up.
bool namesNothing(const StringC& name)
{
    // A null text counts as naming nothing before the comparison with "NULL" runs.
    const char* text = name.getName();
    return !text || !*text || name == "NULL";
}

std::string textOf(const StringC& name)
{
    // This is used only for warning text. A null name prints as "NULL", so the std::string is
    // never built from a null pointer.
    return name.getName() ? name.getName() : "NULL";
}

}  // namespace

// m_pDrawManager points at the owned manager until setDrawManager swaps it. The owned one lives
// until the destructor either way.
S3DScene::S3DScene() : m_pOwnDrawManager(new S3DDrawManager), m_pDrawManager(m_pOwnDrawManager) {}

// Shapes are owned one by one and go through deleteShapes. A draw manager passed to setDrawManager
// is not deleted here; only the owned one is.
S3DScene::~S3DScene()
{
    delete[] m_faceList.ppRecords;
    delete[] m_pointList.ppRecords;
    delete[] m_ppMixed;
    delete[] m_pMixed;
    delete[] m_edgeList.ppRecords;
    delete[] m_pSortStack;
    delete[] m_pCamera;
    delete[] m_pLight;
    delete[] m_pDummy;
    delete[] m_pWSModifier;
    delete[] m_pTriObject;
    delete[] m_pMaterial;
    delete[] m_pHierarchy;
    deleteShapes();
    delete m_pOwnDrawManager;
}

void S3DScene::setDrawManager(S3DDrawRoutines* drawManager)
{
    // A null argument falls back to the owned manager, so m_pDrawManager is never null and render
    // can dereference it. The caller keeps ownership of a manager it passes.
    m_pDrawManager = drawManager ? drawManager : m_pOwnDrawManager;
}

S3DTriObject* S3DScene::getTriObject(int i) const
{
    // Any index outside 0 to count-1, negative included, gives null rather than reading past the
    // array.
    return i >= 0 && i < m_nbTriObject ? &m_pTriObject[i] : nullptr;
}

S3DWSModifier* S3DScene::getWSModifier(int i) const
{
    return i >= 0 && i < m_nbWSModifier ? &m_pWSModifier[i] : nullptr;
}

S3DLight* S3DScene::getLight(int i) const
{
    return i >= 0 && i < m_nbLight ? &m_pLight[i] : nullptr;
}

void S3DScene::warning(const char* text)
{
    showWarning(WARNING_CAPTION, text);
}

void S3DScene::resetRunWarnings()
{
    // The flag is shared by every scene, so this lets the camera-range warning show once more for
    // all of them.
    s_cameraWarningShown = false;
}

// Deleting null entries is harmless. The count and pointer are reset so that a later createShape
// or the destructor does not free anything twice.
void S3DScene::deleteShapes()
{
    for (int i = 0; i < m_nbShape; ++i)
        delete m_pShape[i];
    delete[] m_pShape;
    m_pShape = nullptr;
    m_nbShape = 0;
}

void S3DScene::createShape(int count)
{
    // A negative count warns and keeps the existing table. Any other count first deletes every
    // current shape, so calling this again discards the earlier ones.
    if (count < 0) {
        warning("createShape: nb < 0");
        return;
    }
    deleteShapes();
    // The file's count is a u16; anything larger comes from no file.
    if (count > UINT16_MAX)
        count = UINT16_MAX;
    if (count == 0)
        return;
    // Entries start null until newShape fills them, and every loop over shapes skips null entries.
    m_pShape = new S3DShape*[size_t(count)]();
    m_nbShape = uint16_t(count);
}

void S3DScene::newShape(int index, int kind)
{
    if (index < 0 || index >= m_nbShape)
        return;
    // Kinds 1 to 3 delete whatever shape sits at the index and put a new one there. An unknown
    // kind warns and leaves the slot as it was, possibly null.
    switch (kind) {
    case 1:
        delete m_pShape[index];
        m_pShape[index] = new S3DShapePlain;
        break;
    case 2:
        delete m_pShape[index];
        m_pShape[index] = new S3DShapeSpeAnim;
        break;
    case 3:
        delete m_pShape[index];
        m_pShape[index] = new S3DShapeSprite;
        break;
    default:
        warning("unknow shape type: " + std::to_string(kind));
        break;
    }
}

S3DMaterial* S3DScene::getMaterial(int id) const
{
    return id >= 0 && id < m_nbMaterial ? &m_pMaterial[id] : nullptr;
}

void S3DScene::setViewPort(ViewPort* viewPort)
{
    if (!viewPort) {
        warning("setViewPort: viewPort NULL");
        return;
    }
    CImage32* screen = viewPort->getScreen();
    if (!screen) {
        warning("setViewPort: screen NULL");
        return;
    }
    CImage32* current = m_pViewPort ? m_pViewPort->getScreen() : nullptr;
    // Cameras are resized only when there was no screen before or its size differs. For example,
    // swapping one 640x480 screen for another leaves the cameras alone.
    if (!m_pViewPort || !current || current->getWidth() != screen->getWidth() ||
        current->getHeight() != screen->getHeight()) {
        for (int i = 0; i < m_nbCamera; ++i)
            m_pCamera[i].setViewSize(screen->getWidth(), screen->getHeight());
    }
    m_pViewPort = viewPort;
}

void S3DScene::setCamera(int index)
{
    if (m_nbCamera == 0)
        return;
    // The unsigned cast sends negative indices out of range too: -1 becomes the largest unsigned
    // value. Out-of-range indices keep the current camera and warn only once until
    // resetRunWarnings.
    if (static_cast<unsigned>(index) >= m_nbCamera) {
        if (!s_cameraWarningShown) {
            s_cameraWarningShown = true;
            warning("setCamera: not so much camera");
        }
        return;
    }
    m_currentCamera = index;
}

void S3DScene::update(float time)
{
    // The time is recorded even without cameras, but nothing animates then.
    m_time = time;
    if (m_nbCamera == 0)
        return;
    for (int i = 0; i < m_nbMaterial; ++i)
        m_pMaterial[i].update(time);
    for (int i = 0; i < m_nbDummy; ++i)
        m_pDummy[i].m_node.update(time);
    for (int i = 0; i < m_nbWSModifier; ++i)
        m_pWSModifier[i].update(time);
    for (int i = 0; i < m_nbTriObject; ++i)
        m_pTriObject[i].update(time);
    for (int i = 0; i < m_nbCamera; ++i)
        m_pCamera[i].update(time);
    for (int i = 0; i < m_nbLight; ++i)
        m_pLight[i].update(time);
    // Shapes update last, with the current camera, after that camera has taken its own values for
    // this time.
    S3DCamera* camera = &m_pCamera[m_currentCamera];
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i])
            m_pShape[i]->update(time, camera);
}

void S3DScene::prepare()
{
    if (m_nbCamera == 0)
        return;
    S3DCamera* camera = &m_pCamera[m_currentCamera];
    // Every local matrix from the values as they stand now, including those
    // the effect controllers wrote after update.
    forEachElement([](S3DElement& element) { element.m_node.invalidate(); });
    // Parents come first, so a parent's matrix is already its world matrix.
    for (int i = 0; i < m_nbHierarchy; ++i) {
        S3DElement* element = m_pHierarchy[i];
        if (!element->m_pParent)
            continue;
        S3DNodeTransform& node = element->m_node;
        const S3DNodeTransform& parent = element->m_pParent->m_node;
        Matrix world;
        // The local matrix comes first, then the parent's world matrix. For example, a child at
        // (1,0,0) under a parent translated by (0,5,0) ends at (1,5,0). Rotations compose the same
        // way for normals.
        node.getStoredMatrix().multiply(world, parent.getStoredMatrix());
        node.setMatrix(world);
        Matrix rotation;
        node.getRotationMatrix().multiply(rotation, parent.getRotationMatrix());
        node.setRotationMatrix(rotation);
    }
    for (int i = 0; i < m_nbMaterial; ++i)
        m_pMaterial[i].prepare();
    for (int i = 0; i < m_nbCamera; ++i)
        m_pCamera[i].prepare();
    // Lights, world-space modifiers, objects and shapes are prepared after every camera, so the
    // current camera is already prepared when they receive it.
    for (int i = 0; i < m_nbLight; ++i)
        m_pLight[i].prepare(*camera);
    for (int i = 0; i < m_nbWSModifier; ++i)
        m_pWSModifier[i].prepare(camera);
    for (int i = 0; i < m_nbTriObject; ++i)
        m_pTriObject[i].prepare(camera);
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i])
            m_pShape[i]->prepare(camera);
}

void S3DScene::render()
{
    if (m_nbCamera == 0)
        return;
    S3DDrawRoutines& drawManager = *m_pDrawManager;
    drawManager.setup(&m_pCamera[m_currentCamera], m_pViewPort);
    // Every tri-object finishes pass 1 before any starts pass 2.
    for (int i = 0; i < m_nbTriObject; ++i)
        m_pTriObject[i].drawPass1(drawManager);
    for (int i = 0; i < m_nbTriObject; ++i)
        m_pTriObject[i].drawPass2(drawManager);
    // With no viewport, shapes draw with a null screen.
    CImage32* screen = m_pViewPort ? m_pViewPort->getScreen() : nullptr;
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i])
            m_pShape[i]->draw(drawManager, screen);
    // The depth keys and the sorted list run after every object and shape has drawn.
    computeDepthKeys();
    drawSortedList();
}

S3DElement* S3DScene::findNode(StringC name)
{
    if (namesNothing(name))
        return nullptr;
    // The search order decides which element wins when names repeat: tri-objects, dummies, shapes,
    // lights, world-space modifiers, then each camera's eye before its target. No warning is given
    // when nothing matches.
    for (int i = 0; i < m_nbTriObject; ++i)
        if (name == m_pTriObject[i].m_name)
            return &m_pTriObject[i];
    for (int i = 0; i < m_nbDummy; ++i)
        if (name == m_pDummy[i].m_name)
            return &m_pDummy[i];
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i] && name == m_pShape[i]->m_element.m_name)
            return &m_pShape[i]->m_element;
    for (int i = 0; i < m_nbLight; ++i)
        if (name == m_pLight[i].m_name)
            return &m_pLight[i];
    for (int i = 0; i < m_nbWSModifier; ++i)
        if (name == m_pWSModifier[i].m_name)
            return &m_pWSModifier[i];
    for (int i = 0; i < m_nbCamera; ++i) {
        if (name == cameraEye(m_pCamera[i]).m_name)
            return &cameraEye(m_pCamera[i]);
        if (name == cameraTarget(m_pCamera[i]).m_name)
            return &cameraTarget(m_pCamera[i]);
    }
    return nullptr;
}

S3DTriObject* S3DScene::findTriObject(StringC name)
{
    if (namesNothing(name))
        return nullptr;
    for (int i = 0; i < m_nbTriObject; ++i)
        if (name == m_pTriObject[i].m_name)
            return &m_pTriObject[i];
    return nullptr;
}

S3DShape* S3DScene::findShape(StringC name)
{
    if (namesNothing(name))
        return nullptr;
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i] && name == m_pShape[i]->m_element.m_name)
            return m_pShape[i];
    return nullptr;
}

S3DCamera* S3DScene::findCamera(StringC name)
{
    if (namesNothing(name))
        return nullptr;
    // Only the eye's name is matched, so a target's name finds no camera.
    for (int i = 0; i < m_nbCamera; ++i)
        if (name == cameraEye(m_pCamera[i]).m_name)
            return &m_pCamera[i];
    return nullptr;
}

S3DWSModifier* S3DScene::findWSModifierElement(StringC name)
{
    if (namesNothing(name))
        return nullptr;
    for (int i = 0; i < m_nbWSModifier; ++i)
        if (name == m_pWSModifier[i].m_name)
            return &m_pWSModifier[i];
    return nullptr;
}

// Unlike findWSModifierElement, this has no check for empty or "NULL" names. It warns when nothing
// matches, except when the scene has no world-space modifiers at all.
S3DWSModifier* S3DScene::findWSModifier(StringC name)
{
    if (m_nbWSModifier == 0)
        return nullptr;
    for (int i = 0; i < m_nbWSModifier; ++i)
        if (m_pWSModifier[i].m_name == name)
            return &m_pWSModifier[i];
    warning("Warning can't find WSModifier: " + textOf(name));
    return nullptr;
}

S3DLight* S3DScene::findLight(StringC name)
{
    // This warns even when the scene has no lights.
    for (int i = 0; i < m_nbLight; ++i)
        if (m_pLight[i].m_name == name)
            return &m_pLight[i];
    warning("Can t find light: " + textOf(name));
    return nullptr;
}

namespace {

// The first modifier of an object (tri-object or shape) with that type.
S3DModifier* firstOfType(const S3DModifierHolder* object, int type)
{
    if (!object)
        return nullptr;
    for (int i = 0; i < object->m_nbModifier; ++i)
        if (object->m_ppModifier[i] && object->m_ppModifier[i]->getType() == type)
            return object->m_ppModifier[i];
    return nullptr;
}

// An object's modifier at index (modulo its count) when it is a gizmo; an
// object without modifiers is passed over.
S3DModifier* gizmoAt(const S3DModifierHolder* object, int index)
{
    if (!object || object->m_nbModifier <= 0)
        return nullptr;
    // A negative index counts from the end rather than before the list.
    const int n = object->m_nbModifier;
    // For example, with 3 modifiers, index -1 gives ((-1 % 3) + 3) % 3 = 2, and index 7 gives 1.
    S3DModifier* modifier = object->m_ppModifier[((index % n) + n) % n];
    // Only the slot chosen by the index is tested. A non-gizmo there gives null rather than a
    // search of the other modifiers.
    return modifier && S3DScene::isGizmoType(modifier->getType()) ? modifier : nullptr;
}

}  // namespace

S3DModifier* S3DScene::findModifier(StringC name, int type)
{
    if (namesNothing(name))
        return nullptr;
    // A world-space element whose modifier has another type does not stop the search. The
    // tri-object, then the shape of that name are tried next.
    if (S3DWSModifier* element = findWSModifierElement(name))
        if (element->getModifier() && element->getModifier()->getType() == type)
            return element->getModifier();
    if (S3DModifier* modifier = firstOfType(findTriObject(name), type))
        return modifier;
    if (S3DModifier* modifier = firstOfType(findShape(name), type))
        return modifier;
    warning("Can't find modifier type " + std::to_string(type) + ", of object " + textOf(name));
    return nullptr;
}

S3DSubMaterial* S3DScene::findSubMaterial(StringC name, int index)
{
    // The first material with that name decides. If it has no sub-materials, null comes back with
    // no warning, and later materials with the same name are not tried.
    for (int i = 0; i < m_nbMaterial; ++i) {
        S3DMaterial& material = m_pMaterial[i];
        if (!(material.m_name == name))
            continue;
        if (material.m_nbSubMaterial == 0)
            return nullptr;
        // Indices come as written in a script: any value wraps into the array.
        const int64_t count = material.m_nbSubMaterial;
        // For example, with 4 sub-materials, index -1 wraps to 3 and index 9 wraps to 1.
        const int64_t wrapped = ((int64_t(index) % count) + count) % count;
        // The caller writes to what it finds, so a sub-material that shared
        // the defaults gets its own, and the faces that name it follow.
        const S3DSubMaterial* shared = nullptr;
        S3DSubMaterial* own = material.takeSubMaterial(int(wrapped), &shared);
        // Only tri-objects whose material is this one are told. Each gets the old shared pointer,
        // the wrapped index and the new copy.
        if (shared)
            for (int k = 0; k < m_nbTriObject; ++k)
                if (m_pTriObject[k].m_pMaterial == &material)
                    m_pTriObject[k].takeSubMaterial(shared, uint32_t(wrapped), own);
        return own;
    }
    warning("Can't find material idx " + std::to_string(index) + ", called " + textOf(name));
    return nullptr;
}

S3DModifier* S3DScene::findModifierGizmo(StringC name, int index)
{
    if (namesNothing(name))
        return nullptr;
    // The index plays no part for a world-space element; its modifier is returned whenever it is a
    // gizmo.
    if (S3DWSModifier* element = findWSModifierElement(name))
        if (element->getModifier() && isGizmoType(element->getModifier()->getType()))
            return element->getModifier();
    if (S3DModifier* modifier = gizmoAt(findTriObject(name), index))
        return modifier;
    if (S3DModifier* modifier = gizmoAt(findShape(name), index))
        return modifier;
    warning("Can't find modifier gizmo, object " + textOf(name));
    return nullptr;
}

bool S3DScene::isGizmoType(int type)
{
    // Both gizmoAt and findModifierGizmo rely on this list, so a type added to it becomes
    // reachable through both.
    switch (type) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        return true;
    default:
        return false;
    }
}
