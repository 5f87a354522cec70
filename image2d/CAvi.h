// A video file turned into a list of 32-bit images, every frame decoded when
// the file is opened; frames are handed out by index, the video repeating
// when the index runs past its end.
#pragma once

#include "image2d/CImage32.h"

#include <vector>

class CAvi {
public:
    // Opens and decodes the whole file. A failure is reported with the caption
    // "CAvi error", asks the program to quit and leaves the reader without frames.
    explicit CAvi(const char* path);
    ~CAvi();
    CAvi(const CAvi&) = delete;
    CAvi& operator=(const CAvi&) = delete;

    // The frame at index modulo the frame count; null when there are no frames.
    // The reader keeps ownership.
    CImage32Buffered* getFrame(int index) const;

    int getNbFrame() const { return m_nbFrame; }
    // True when the show's picture budget ended the video before its last
    // frame (which has been reported, once).
    bool isCutByBudget() const { return m_bCutByBudget; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    // Bounds on what a file may make the reader hold.
    static constexpr int MAX_NB_FRAME = 1 << 16;
    static constexpr size_t MAX_TOTAL_PIXELS = 2 * CImage32::MAX_PIXELS;

private:
    void error(const char* text) const;
    void open(const char* path);

    int m_width = 0;
    int m_height = 0;
    int m_nbFrame = 0;
    // The decoded pictures; m_shown gives the picture of each frame position.
    CImage32Buffered* m_pFrames = nullptr;
    std::vector<int> m_shown;
    bool m_bCutByBudget = false;
};
