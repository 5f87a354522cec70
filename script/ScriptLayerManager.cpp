/*
 * Draws one layer per frame: render visits the positions in ascending number, and each position
 * runs the first of its operations whose span covers the time, after pointing it at the manager's
 * destination image. position() creates positions on demand and findPosition() looks them up
 * without creating; both binary-search a vector that insertion keeps sorted.
 */
#include "script/ScriptLayerManager.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"

#include <algorithm>

void ScriptLayerPosition::render(CImage32* destination, int time)
{
    for (auto& operation : m_operations) {
        // The first match wins: with spans 0..100 and 50..200, time 60 runs only the first.
        if (operation->covers(time)) {
            operation->setDestination(destination);
            operation->setTime(time);
            operation->execute();
            return;
        }
    }
}

void ScriptLayerManager::setDestination(CImage32* image)
{
    if (!image)
        return;
    // The first image is always taken; later ones must match its size, else the old one stays.
    if (!m_pDestination ||
        (image->getWidth() == m_pDestination->getWidth() && image->getHeight() == m_pDestination->getHeight())) {
        m_pDestination = image;
        return;
    }
    showWarning("ScriptLayerManager :", "setDestination: different dimensions !");
}

ScriptLayerPosition& ScriptLayerManager::position(int number)
{
    auto it = std::lower_bound(m_positions.begin(), m_positions.end(), number,
                               [](const auto& entry, int n) { return entry.first < n; });
    // Inserting before the first larger number keeps the order; the insert may reallocate, so
    // references from earlier position() calls can dangle.
    if (it == m_positions.end() || it->first != number)
        it = m_positions.emplace(it, number, ScriptLayerPosition());
    return it->second;
}

const ScriptLayerPosition* ScriptLayerManager::findPosition(int number) const
{
    auto it = std::lower_bound(m_positions.begin(), m_positions.end(), number,
                               [](const auto& entry, int n) { return entry.first < n; });
    return it != m_positions.end() && it->first == number ? &it->second : nullptr;
}

void ScriptLayerManager::render(int time)
{
    for (auto& [number, position] : m_positions)
        position.render(m_pDestination, time);
}
