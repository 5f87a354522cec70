// Video textures: every frame copied out of the decoder at load time.
#include "scene3d/S3DTextureAvi.h"

#include "core/Messages.h"
#include "image2d/CAvi.h"
#include "image2d/CImage32.h"
#include "image2d/PixelBudget.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// The resampled copies of a video take this many pixels at most (both arrays
// together); a file of thousands of tiny frames would otherwise ask for
// 256x256 twice per frame. Further frames are dropped.
constexpr size_t MAX_TILED_PIXELS = CAvi::MAX_TOTAL_PIXELS;
constexpr size_t PIXELS_PER_TILED_FRAME = 2 * 256 * 256;

}  // namespace

S3DTextureAvi::~S3DTextureAvi() { release(); }

void S3DTextureAvi::release()
{
    delete[] m_pFrame;
    delete[] m_pTiledFrame;
    m_pFrame = nullptr;
    m_pTiledFrame = nullptr;
    m_nbFrame = 0;
}

void S3DTextureAvi::warning(const char* text)
{
    showWarning((std::string("S3DTextureAvi warning: ") + text).c_str(), text);
}

void S3DTextureAvi::load(const char* path) { load(path, false); }

void S3DTextureAvi::loadTiled(const char* path) { load(path, true); }

void S3DTextureAvi::load(const char* path, bool tiled)
{
    release();
    CAvi video(path);
    int count = video.getNbFrame();
    if (count <= 0) {
        warning("no frame");
        return;
    }
    if (tiled && static_cast<size_t>(count) > MAX_TILED_PIXELS / PIXELS_PER_TILED_FRAME)
        count = static_cast<int>(MAX_TILED_PIXELS / PIXELS_PER_TILED_FRAME);

    m_pFrame = new CImage32Buffered[count];
    if (tiled)
        m_pTiledFrame = new CImage32Buffered[count];
    // The video's pictures are taken over, not copied, so a frame is held
    // once. A picture the video shows at several positions (a dropped frame)
    // goes to the first of them; the others get copies.
    std::unordered_map<const CImage32*, int> taken;
    for (int i = 0; i < count; ++i) {
        CImage32Buffered* frame = video.getFrame(i);
        if (tiled) {
            m_pFrame[i].init256x256(frame);
            m_pTiledFrame[i].create(256, 256);
            m_pTiledFrame[i].init256x256Tiled(frame);
            continue;
        }
        auto first = taken.find(frame);
        if (first == taken.end()) {
            taken.emplace(frame, i);
            m_pFrame[i].takeFrom(*frame);
        } else if (PixelBudget::take(m_pFrame[first->second].pixelCount())) {
            m_pFrame[i].copyFrom(&m_pFrame[first->second]);
        } else {
            count = i;
            break;
        }
    }
    if (tiled) {
        // Only the resampled copies stay: the video's own pictures go back
        // to the show's pictures with it.
        std::unordered_set<const CImage32*> pictures;
        for (int i = 0; i < video.getNbFrame(); ++i)
            if (pictures.insert(video.getFrame(i)).second)
                PixelBudget::giveBack(video.getFrame(i)->pixelCount());
    }
    m_nbFrame = count;
}

namespace {

CImage32Buffered* frameAt(CImage32Buffered* frames, int count, int index)
{
    if (!frames || count <= 0)
        return nullptr;
    int i = index % count;
    if (i < 0)
        i += count;
    return &frames[i];
}

}  // namespace

CImage32Buffered* S3DTextureAvi::getFrame(int index) const { return frameAt(m_pFrame, m_nbFrame, index); }

CImage32Buffered* S3DTextureAvi::getTiledFrame(int index) const
{
    return frameAt(m_pTiledFrame, m_nbFrame, index);
}
