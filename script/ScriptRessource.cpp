#include "script/ScriptRessource.h"

#include "image2d/CImage32.h"

bool ScriptRessource::resolvePath()
{
    return m_path.findFile();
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
