// The BLIT mix: the same-size blend dispatch with the values its descriptor
// last copied in.
#include "script/ScriptMix.h"

#include "image2d/CImage32.h"

void ScriptMixBlit::setOpacity(float opacity)
{
    // A NaN from a controller's expression counts as 0: nothing is drawn.
    if (!(opacity > 0.0f))
        opacity = 0.0f;
    if (opacity > 1.0f)
        opacity = 1.0f;
    m_opacity = opacity;
}

void ScriptMixBlit::apply(CImage32* destination, CImage32* source)
{
    if (m_opacity == 0.0f || !source)
        return;
    source->blitBlend(destination, m_mode, m_pAlphaMap, m_opacity);
}
