// The shared budget of loaded pictures.
#include "image2d/PixelBudget.h"

#include "image2d/CImage32.h"

#include <cstdint>
#include <unordered_map>

namespace {

struct Payment {
    uint64_t budget;  // the serial of the budget that paid
    size_t pixels;
};

// The pictures paid for and not yet let go, by the address of their pixels.
std::unordered_map<const uint32_t*, Payment>& payments()
{
    static std::unordered_map<const uint32_t*, Payment> table;
    return table;
}

}  // namespace

// Pictures are loaded by the program's one thread, while a script loads.
PixelBudget* PixelBudget::s_pInUse = nullptr;
// Every budget gets its own serial, so a picture can tell the budget that
// paid for it from a later one made at the same address.
uint64_t PixelBudget::s_lastSerial = 0;

PixelBudget::PixelBudget(size_t pixels) : m_left(pixels), m_serial(++s_lastSerial) {}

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

bool PixelBudget::pay(const CImage32& picture)
{
    const uint32_t* pixels = picture.getPixels();
    if (!s_pInUse || !pixels)
        return true;
    // Paid for once: a second payment replaces the first.
    letGo(pixels);
    const size_t count = picture.pixelCount();
    if (count > s_pInUse->m_left)
        return false;
    s_pInUse->m_left -= count;
    payments()[pixels] = Payment{s_pInUse->m_serial, count};
    return true;
}

void PixelBudget::letGo(const uint32_t* pixels)
{
    std::unordered_map<const uint32_t*, Payment>& table = payments();
    if (!pixels || table.empty())
        return;
    auto paid = table.find(pixels);
    if (paid == table.end())
        return;
    if (s_pInUse && s_pInUse->m_serial == paid->second.budget)
        s_pInUse->m_left += paid->second.pixels;
    table.erase(paid);
}

std::string PixelBudget::refusal(const std::string& what)
{
    return "too many pictures: " + what + ", over the show's picture budget";
}

std::string PixelBudget::cutShort(const std::string& fileName, int kept, int total)
{
    return refusal("file " + fileName + " cut to " + std::to_string(kept) + " of its " + std::to_string(total) +
                   " frames");
}
