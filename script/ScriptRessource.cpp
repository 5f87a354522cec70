#include "script/ScriptRessource.h"

#include "effectctl/KECXController.h"
#include "effectctl/KECXControllerManager.h"
#include "image2d/CImage32.h"
#include "image2d/S2DScene.h"
#include "scene3d/S3DScene.h"

#include <cstring>

bool ScriptRessource::resolvePath()
{
    return m_path.findFile();
}

ScriptRessourceController::ScriptRessourceController() = default;
ScriptRessourceController::~ScriptRessourceController() = default;

void ScriptRessourceController::load()
{
    m_pManager = std::make_unique<KECXControllerManager>();
    // "NULL" names no file: the resource is there, without controller.
    if (m_path.getName() && std::strcmp(m_path.getName(), "NULL") == 0)
        return;
    // A path found nowhere still goes to the reader, whose message names it.
    resolvePath();
    m_pManager->load(m_path);
    if (KECXController* controller = m_pManager->getController())
        controller->setupExpressions();
}

KECXController* ScriptRessourceController::getController() const
{
    return m_pManager ? m_pManager->getController() : nullptr;
}

ScriptRessourceImage::ScriptRessourceImage() = default;
ScriptRessourceImage::~ScriptRessourceImage() = default;

void ScriptRessourceImage::load()
{
    // A path that is found nowhere is still handed to the loader, whose own
    // message names it.
    resolvePath();
    m_pImage = std::make_unique<CImage32FromData>(m_path.getName());
}

ScriptRessource2D::ScriptRessource2D() = default;
ScriptRessource2D::~ScriptRessource2D() = default;

void ScriptRessource2D::load()
{
    m_pScene = std::make_unique<S2DScene>();
    // "NULL" names no file: an empty scene, which draws nothing.
    if (m_path.getName() && std::strcmp(m_path.getName(), "NULL") == 0)
        return;
    // A path found nowhere still goes to the reader, which reads it as empty.
    resolvePath();
    m_pScene->load(m_path);
}

ScriptRessource3D::ScriptRessource3D() = default;
ScriptRessource3D::~ScriptRessource3D() = default;

void ScriptRessource3D::load()
{
    m_pScene = std::make_unique<S3DScene>();
    // "NULL" names no file, as for controllers: the resource is there, with
    // a scene that has nothing to draw.
    if (m_path.getName() && std::strcmp(m_path.getName(), "NULL") == 0)
        return;
    // A path found nowhere still goes to the reader, whose message names it.
    resolvePath();
    m_pScene->load(m_path);
}
