// The pixels that the pictures of one show may hold together. A short script
// can name one large picture many times over (as IMAGE lines, textures of a
// scene's materials, 2D scene images or video frames), and every one of them
// decodes its own copy; while a budget is in use, each such picture pays for
// its pixels before anything is decoded, and one that does not fit is
// refused with a message that says so. A picture let go while the budget
// that paid for it is still in use (one only read to make a smaller one from
// it, or one its loader refused after reading it) gives its pixels back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CImage32;

class PixelBudget {
public:
    explicit PixelBudget(size_t pixels);
    PixelBudget(const PixelBudget&) = delete;
    PixelBudget& operator=(const PixelBudget&) = delete;

    size_t left() const { return m_left; }

    // Makes a budget the one every picture loaded during the object's life
    // draws on; the one in use before comes back afterwards.
    class Use {
    public:
        explicit Use(PixelBudget& budget);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        PixelBudget* m_pPrevious;
    };

    // The pixels a picture may still take: what the budget in use has left,
    // or without one no limit beyond the largest picture there is.
    static size_t available();

    // Pays for the pixels a picture holds from the budget in use; false,
    // paying nothing, when they do not fit. Always true without a budget in
    // use. The picture is known by its pixels' address until it lets them
    // go (an image that takes another's buffer takes its payment with it).
    static bool pay(const CImage32& picture);
    // Called by an image as it frees its pixels: what they cost goes back to
    // the budget that paid for them, when that budget is still the one in
    // use. A picture kept past the load keeps its pixels paid for; its
    // budget is gone by the time it is let go.
    static void letGo(const uint32_t* pixels);

    // The message of a picture refused by the budget: what could not be
    // done (for example "cant load file big.tga"), and why.
    static std::string refusal(const std::string& what);
    // The message of a video that the budget cut to `kept` of its `total`
    // frames.
    static std::string cutShort(const std::string& fileName, int kept, int total);

private:
    size_t m_left;
    uint64_t m_serial;
    static PixelBudget* s_pInUse;
    static uint64_t s_lastSerial;
};
