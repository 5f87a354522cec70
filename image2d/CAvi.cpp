// The video reader: the frames of an AVI file decoded once, at load, with
// libavformat, libavcodec and libswscale into images of pixels 0x00RRGGBB.
#include "image2d/CAvi.h"

#include "core/Messages.h"
#include "image2d/ImageLoad.h"
#include "image2d/PixelBudget.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

// Owners of the decoder's objects, so that every way out releases them.
struct Demuxer {
    AVFormatContext* context = nullptr;
    int stream = -1;
    ~Demuxer() { avformat_close_input(&context); }
};

struct Decoder {
    AVCodecContext* context = nullptr;
    ~Decoder() { avcodec_free_context(&context); }
};

struct Packet {
    AVPacket* packet = av_packet_alloc();
    ~Packet() { av_packet_free(&packet); }
};

struct Frame {
    AVFrame* frame = av_frame_alloc();
    ~Frame() { av_frame_free(&frame); }
};

struct Scaler {
    SwsContext* context = nullptr;
    ~Scaler() { sws_freeContext(context); }
};

// Opens the file as AVI and finds its first video stream. Only plain files are
// read: a name from a show never reaches the network or another protocol.
bool openDemuxer(const std::string& path, Demuxer& demuxer)
{
    const AVInputFormat* avi = av_find_input_format("avi");
    if (!avi)
        return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    std::string url = "file:" + path;
    int result = avformat_open_input(&demuxer.context, url.c_str(), avi, &options);
    av_dict_free(&options);
    if (result < 0)
        return false;
    for (unsigned i = 0; i < demuxer.context->nb_streams; ++i)
        if (demuxer.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            demuxer.stream = static_cast<int>(i);
            return true;
        }
    return false;
}

// The frame position of a packet or a decoded frame: AVI streams count time
// in frames. Without a time stamp the position follows the previous one.
int64_t framePosition(int64_t timeStamp, const AVStream* stream, int64_t next)
{
    if (timeStamp == AV_NOPTS_VALUE)
        return next;
    int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (timeStamp < start || timeStamp - start < next)
        return next;
    return timeStamp - start;
}

// The number of frame positions the stream's data covers, up to limit. A frame
// stored without a picture (a dropped frame) has no packet but keeps its position.
int countFrames(Demuxer& demuxer, int limit)
{
    Packet p;
    if (!p.packet)
        return 0;
    const AVStream* stream = demuxer.context->streams[demuxer.stream];
    int64_t count = 0;
    while (count < limit && av_read_frame(demuxer.context, p.packet) >= 0) {
        if (p.packet->stream_index == demuxer.stream) {
            int64_t time = p.packet->dts != AV_NOPTS_VALUE ? p.packet->dts : p.packet->pts;
            count = framePosition(time, stream, count) + 1;
        }
        av_packet_unref(p.packet);
    }
    if (count > limit)
        count = limit;
    // The stream's own length wins when the data covers it.
    if (stream->nb_frames > 0 && stream->nb_frames < count)
        count = stream->nb_frames;
    return static_cast<int>(count);
}

bool openDecoder(const AVCodecParameters* parameters, Decoder& decoder)
{
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return false;
    decoder.context = avcodec_alloc_context3(codec);
    if (!decoder.context || avcodec_parameters_to_context(decoder.context, parameters) < 0)
        return false;
    // One thread: the frames come out in order and the same on every machine.
    decoder.context->thread_count = 1;
    return avcodec_open2(decoder.context, codec, nullptr) >= 0;
}

void quietLibraries()
{
    // The libraries' own chatter is not a message of the player.
    static bool done = false;
    if (!done) {
        av_log_set_level(AV_LOG_FATAL);
        done = true;
    }
}

}  // namespace

CAvi::CAvi(const char* path)
{
    quietLibraries();
    open(path);
}

CAvi::~CAvi()
{
    delete[] m_pFrames;
}

void CAvi::error(const char* text) const
{
    showError("CAvi error", text);
}

CImage32Buffered* CAvi::getFrame(int index) const
{
    if (!m_pFrames || m_nbFrame <= 0)
        return nullptr;
    int i = index % m_nbFrame;
    if (i < 0)
        i += m_nbFrame;
    return &m_pFrames[m_shown[i]];
}

void CAvi::open(const char* path)
{
    const char* name = path ? path : "";
    std::string file = resolveDataFilePath(name);
    std::string cantOpen = std::string("can't open file ") + name;

    Demuxer counting;
    if (!path || !openDemuxer(file, counting)) {
        error(cantOpen.c_str());
        return;
    }
    const AVCodecParameters* parameters = counting.context->streams[counting.stream]->codecpar;
    int width = parameters->width;
    int height = parameters->height;
    // A bitmap stored top row first has a negative height.
    if (height < 0 && height > -65536)
        height = -height;

    int count = countFrames(counting, MAX_NB_FRAME);
    if (count < 1) {
        error("no frame");
        return;
    }

    // A stream whose pictures no image can hold has no decoder here either.
    size_t pixels = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
    Decoder decoder;
    if (pixels == 0 || pixels > CImage32::MAX_PIXELS || !openDecoder(parameters, decoder)) {
        error("can't get Frame");
        return;
    }
    if (static_cast<size_t>(count) * pixels > MAX_TOTAL_PIXELS)
        count = static_cast<int>(MAX_TOTAL_PIXELS / pixels);
    // The frames are pictures of the show: as many as its picture budget
    // still holds, each paid for before it is decoded. Without room for one
    // the video is skipped, and the show goes on without it; with room for
    // fewer than it has, it ends with the last picture there was room for.
    const size_t affordable = PixelBudget::available() / pixels;
    if (affordable == 0) {
        showWarning("CAvi error", PixelBudget::refusal(cantOpen));
        return;
    }
    const int framesInFile = count;
    const int slots = static_cast<size_t>(count) > affordable ? static_cast<int>(affordable) : count;

    // Decode from the start of the file again.
    Demuxer reading;
    if (!openDemuxer(file, reading)) {
        error(cantOpen.c_str());
        return;
    }

    CImage32Buffered* frames = new (std::nothrow) CImage32Buffered[slots];
    Packet p;
    Frame f;
    Scaler scaler;
    if (!frames || !p.packet || !f.frame) {
        delete[] frames;
        error("can't get Frame");
        return;
    }

    // Each decoded picture goes to its frame position; a position without a
    // picture (a dropped frame) shows the picture before it, or a blank one
    // before the first. Such positions share that picture rather than copy
    // it: a few bytes of time stamps can stand for thousands of positions.
    const AVStream* stream = reading.context->streams[reading.stream];
    std::vector<int> shown;  // the picture of each position filled so far
    int filled = 0;
    int stored = 0;  // pictures held in frames, the blank one included
    int pictures = 0;
    bool cut = false;
    auto fillUpTo = [&](int position) {
        for (; filled < position; ++filled) {
            if (stored == 0) {
                // Fits: the budget holds one picture at least (see above).
                frames[0].create(width, height);
                if (!frames[0].hasPixels() || !PixelBudget::pay(frames[0]))
                    return false;
                stored = 1;
            }
            shown.push_back(stored - 1);
        }
        return true;
    };
    auto takeFrames = [&]() {
        while (avcodec_receive_frame(decoder.context, f.frame) >= 0) {
            int64_t position = framePosition(f.frame->best_effort_timestamp, stream, filled);
            const bool usable = position < count && f.frame->width > 0 && f.frame->height > 0 &&
                                f.frame->format != AV_PIX_FMT_NONE;
            if (usable && fillUpTo(static_cast<int>(position))) {
                if (stored == slots) {
                    // No room left for this picture: the video ends before it.
                    count = static_cast<int>(position);
                    cut = true;
                } else {
                    scaler.context = sws_getCachedContext(
                        scaler.context, f.frame->width, f.frame->height, static_cast<AVPixelFormat>(f.frame->format),
                        width, height, AV_PIX_FMT_BGR0, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                        nullptr, nullptr, nullptr);
                    CImage32Buffered& image = frames[stored];
                    if (scaler.context)
                        image.create(width, height);
                    // Fits: fewer pictures than the budget holds are made.
                    if (scaler.context && image.hasPixels() && PixelBudget::pay(image)) {
                        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(image.getPixels()), nullptr, nullptr,
                                              nullptr};
                        int strides[4] = {width * 4, 0, 0, 0};
                        sws_scale(scaler.context, f.frame->data, f.frame->linesize, 0, f.frame->height, planes,
                                  strides);
                        // The fourth channel of a video frame is 0.
                        uint32_t* pixel = image.getPixels();
                        for (size_t i = 0; i < pixels; ++i)
                            pixel[i] &= 0x00FFFFFF;
                        shown.push_back(stored++);
                        ++filled;
                        ++pictures;
                    }
                }
            }
            av_frame_unref(f.frame);
        }
    };
    while (filled < count && av_read_frame(reading.context, p.packet) >= 0) {
        // An empty packet would read as the end of the stream to the decoder.
        if (p.packet->stream_index == reading.stream && p.packet->size > 0 &&
            avcodec_send_packet(decoder.context, p.packet) >= 0)
            takeFrames();
        av_packet_unref(p.packet);
    }
    avcodec_send_packet(decoder.context, nullptr);
    takeFrames();

    if (pictures == 0) {
        delete[] frames;
        error("can't get Frame");
        return;
    }
    // Positions after the last picture show it.
    fillUpTo(count);

    m_width = width;
    m_height = height;
    m_nbFrame = filled;
    m_pFrames = frames;
    m_shown = std::move(shown);
    if (cut) {
        m_bCutByBudget = true;
        showWarning("CAvi error", PixelBudget::cutShort(name, filled, framesInFile));
    }
}
