// Every frame of a video decoded once, at load, into images of its own; a
// texture takes its first frame, resampled to 256x256 and tiled when asked.
#pragma once

class CImage32Buffered;

class S3DTextureAvi {
public:
    S3DTextureAvi() = default;
    ~S3DTextureAvi();
    S3DTextureAvi(const S3DTextureAvi&) = delete;
    S3DTextureAvi& operator=(const S3DTextureAvi&) = delete;

    // Frames as decoded; a video without frames warns "no frame".
    void load(const char* path);
    // Frames resampled to 256x256, each with its tiled copy.
    void loadTiled(const char* path);

    // The frame at index modulo the frame count; null without frames, or
    // without tiled copies for getTiledFrame.
    CImage32Buffered* getFrame(int index) const;
    CImage32Buffered* getTiledFrame(int index) const;
    int getNbFrame() const { return m_nbFrame; }

    void release();

    static void warning(const char* text);

private:
    void load(const char* path, bool tiled);

    int m_nbFrame = 0;
    CImage32Buffered* m_pFrame = nullptr;
    CImage32Buffered* m_pTiledFrame = nullptr;
};
