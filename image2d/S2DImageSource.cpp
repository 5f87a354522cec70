// A 2D scene image's picture or video.
#include "image2d/S2DImageSource.h"

#include "animation/Track.h"
#include "image2d/CAvi.h"
#include "image2d/CImage32.h"

#include <cctype>
#include <cstring>

namespace {

bool containsAvi(const char* path)
{
    static const char kAvi[] = ".avi";
    const size_t n = std::strlen(path);
    for (size_t i = 0; i + 4 <= n; ++i) {
        size_t k = 0;
        while (k < 4 && std::tolower(static_cast<unsigned char>(path[i + k])) == kAvi[k])
            ++k;
        if (k == 4)
            return true;
    }
    return false;
}

}  // namespace

S2DImageSource::~S2DImageSource() { release(); }

void S2DImageSource::release()
{
    delete m_pPicture;
    delete m_pAvi;
    m_pPicture = nullptr;
    m_pAvi = nullptr;
    m_pImage = nullptr;
}

void S2DImageSource::open(const char* path)
{
    release();
    if (!path)
        return;
    if (containsAvi(path)) {
        m_pAvi = new CAvi(path);
        m_pImage = m_pAvi->getFrame(0);
    } else {
        m_pPicture = new CImage32FromData(path);
        m_pImage = m_pPicture;
    }
}

void S2DImageSource::update(float t)
{
    // Before the scene's start (a negative time) the video waits on its
    // first frame rather than looping back from its end.
    if (m_pAvi)
        m_pImage = m_pAvi->getFrame(t > 0.0f ? TrackSupport::timeToInt(t) : 0);
}
