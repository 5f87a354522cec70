// The shared budget of loaded pictures.
#include "image2d/PixelBudget.h"

#include <cstdint>

// Pictures are loaded by the program's one thread, while a script loads.
PixelBudget* PixelBudget::s_pInUse = nullptr;

PixelBudget::Use::Use(PixelBudget& budget) : m_pPrevious(s_pInUse)
{
    s_pInUse = &budget;
}

PixelBudget::Use::~Use()
{
    s_pInUse = m_pPrevious;
}

size_t PixelBudget::available()
{
    return s_pInUse ? s_pInUse->m_left : SIZE_MAX;
}

bool PixelBudget::take(size_t pixels)
{
    if (!s_pInUse)
        return true;
    if (pixels > s_pInUse->m_left)
        return false;
    s_pInUse->m_left -= pixels;
    return true;
}

void PixelBudget::giveBack(size_t pixels)
{
    if (s_pInUse)
        s_pInUse->m_left += pixels;
}
