// The pixels that the pictures of one show may hold together. A short script
// can name one large picture many times over (as IMAGE lines, textures of a
// scene's materials, 2D scene images or video frames), and every one of them
// decodes its own copy; while a budget is in use, each such picture takes its
// pixels from it before anything is decoded, and one that does not fit is
// refused as a file its reader cannot load.
#pragma once

#include <cstddef>

class PixelBudget {
public:
    explicit PixelBudget(size_t pixels) : m_left(pixels) {}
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
    // Takes a picture's pixels from the budget in use; false, taking
    // nothing, when they do not fit. Always true without a budget in use.
    static bool take(size_t pixels);
    // Returns the pixels of a picture let go while the same budget is in use
    // (a picture only read to make a smaller one from it).
    static void giveBack(size_t pixels);

private:
    size_t m_left;
    static PixelBudget* s_pInUse;
};
