// Video textures: every frame copied out of the decoder at load time.
#include "scene3d/S3DTextureAvi.h"

#include "core/Messages.h"
#include "image2d/CAvi.h"
#include "image2d/CImage32.h"
#include "image2d/PixelBudget.h"

#include <string>
#include <unordered_map>

namespace {

// The resampled copies of a video take this many pixels at most (both arrays
// together); a file of thousands of tiny frames would otherwise ask for
// 256x256 twice per frame. Further frames are dropped.
constexpr size_t MAX_TILED_PIXELS = CAvi::MAX_TOTAL_PIXELS;
constexpr size_t PIXELS_PER_TILED_FRAME = 2 * 256 * 256;

// Frees an image's pixels (giving them back to the picture budget that paid
// for them) without needing a size for it.
void freePixels(CImage32& image)
{
    CImage32Buffered dropped;
    dropped.takeFrom(image);
}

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
    const std::string name = path ? path : "";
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
    // once; resampled, the copies take the picture's place in the show's
    // picture budget. A picture the video shows at several positions (a
    // dropped frame) goes to the first of them; the others get copies,
    // paid for as they are made. Where the budget has no room left, the
    // video ends.
    std::unordered_map<const CImage32*, int> firstShown;
    int kept = count;
    for (int i = 0; i < count; ++i) {
        CImage32Buffered* frame = video.getFrame(i);
        auto first = firstShown.find(frame);
        if (first == firstShown.end()) {
            firstShown.emplace(frame, i);
            if (!tiled) {
                m_pFrame[i].takeFrom(*frame);
                continue;
            }
            m_pFrame[i].init256x256(frame);
            m_pTiledFrame[i].create(256, 256);
            m_pTiledFrame[i].init256x256Tiled(frame);
            freePixels(*frame);
            if (PixelBudget::pay(m_pFrame[i]) && PixelBudget::pay(m_pTiledFrame[i]))
                continue;
        } else {
            const int k = first->second;
            const size_t needed = m_pFrame[k].pixelCount() + (tiled ? m_pTiledFrame[k].pixelCount() : 0);
            if (needed <= PixelBudget::available()) {
                m_pFrame[i].copyFrom(&m_pFrame[k]);
                PixelBudget::pay(m_pFrame[i]);
                if (tiled) {
                    m_pTiledFrame[i].copyFrom(&m_pTiledFrame[k]);
                    PixelBudget::pay(m_pTiledFrame[i]);
                }
                continue;
            }
        }
        kept = i;
        break;
    }
    if (kept < count) {
        // What was made for the frame that did not fit goes with it.
        freePixels(m_pFrame[kept]);
        if (tiled)
            freePixels(m_pTiledFrame[kept]);
        // A video the reader itself cut short has said so already.
        if (!video.isCutByBudget())
            warning((kept == 0 ? PixelBudget::refusal("can't open file " + name)
                               : PixelBudget::cutShort(name, kept, video.getNbFrame()))
                        .c_str());
        if (kept == 0) {
            release();
            return;
        }
    }
    m_nbFrame = kept;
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
