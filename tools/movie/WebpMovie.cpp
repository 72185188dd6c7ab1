#include "WebpMovie.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <new>
#include <stdexcept>

namespace movie {

namespace {

// libwebp's lossless effort, 0 to 9: 1 is barely slower than 0 and makes frames a fifth
// of the size, more effort saves little on these pictures.
constexpr int lossless_level = 1;

// libwebp's writer, appending to the frame's bytes; those keep their storage from the
// frame the slot held before.
int append_to_bytes(std::uint8_t const* data, std::size_t size, WebPPicture const* picture)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(picture->custom_ptr);
    try {
        bytes->insert(bytes->end(), data, data + size);
    } catch (std::bad_alloc const&) {
        return 0;
    }
    return 1;
}

}

struct WebpFrameEncoder::Settings {
    WebPConfig config;
};

WebpFrameEncoder::WebpFrameEncoder()
    : m_settings(std::make_unique<Settings>())
{
    WebPConfig& config = m_settings->config;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, lossless_level))
        throw std::runtime_error("libwebp refuses the lossless settings");
    config.exact = 1;
}

WebpFrameEncoder::~WebpFrameEncoder() = default;

void WebpFrameEncoder::encode(FramePart& part, EncodedFrame& out)
{
    out.area = part.area;
    out.bytes.clear();
    if (part.area.is_empty())
        return;

    // Canvas pixels are 0x00RRGGBB and libwebp's 0xAARRGGBB: the same with alpha added.
    gfx::PixelView pixels = part.pixels.view();
    for (int y = 0; y < pixels.height; ++y) {
        gfx::Pixel* row = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x)
            row[x] |= 0xFF000000u;
    }

    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        throw std::runtime_error("libwebp version mismatch");
    picture.use_argb = 1;
    picture.width = pixels.width;
    picture.height = pixels.height;
    // Pixels libwebp did not allocate, which WebPPictureFree leaves alone.
    picture.argb = pixels.data;
    picture.argb_stride = int(pixels.stride);
    picture.writer = append_to_bytes;
    picture.custom_ptr = &out.bytes;
    bool encoded = WebPEncode(&m_settings->config, &picture);
    WebPEncodingError error = picture.error_code;
    WebPPictureFree(&picture);
    if (!encoded)
        throw std::runtime_error("libwebp cannot encode frame " + std::to_string(out.number) + " (error " + std::to_string(int(error)) + ")");
}

Encoder WebpFrameEncoder::for_worker()
{
    auto encoder = std::make_shared<WebpFrameEncoder>();
    return [encoder](FramePart& part, EncodedFrame& out) { encoder->encode(part, out); };
}

std::size_t webp_worker_memory(int width, int height)
{
    return std::size_t(width) * std::size_t(height) * 24 + (std::size_t(1) << 20);
}

void keep_freed_blocks()
{
    // Blocks up to glibc's largest threshold come from its arenas rather than their own
    // mappings, and an arena keeps 64 MiB free at its top before it gives any back.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void release_freed_blocks()
{
    malloc_trim(0);
}

void encode_webp_frame(gfx::PixelBuffer const& frame, gfx::PixelBuffer const* previous, EncodedFrame& out)
{
    FramePart part = frame_part(frame, previous, FrameParts::Changes);
    WebpFrameEncoder().encode(part, out);
}

std::int64_t frame_start_ms(std::int64_t k, int fps)
{
    return (k * 2000 + fps) / (2 * std::int64_t(fps));
}

WebpMovie::WebpMovie(int width, int height, int fps)
    : m_mux(WebPMuxNew())
    , m_fps(fps)
{
    if (!m_mux)
        throw std::runtime_error("out of memory starting the WebP file");
    // Opaque black, the clear colour; bytes from the low one up are alpha, red, green, blue.
    WebPMuxAnimParams params { 0x000000FFu, 0 };
    if (WebPMuxSetAnimationParams(m_mux, &params) != WEBP_MUX_OK || WebPMuxSetCanvasSize(m_mux, width, height) != WEBP_MUX_OK) {
        WebPMuxDelete(m_mux);
        throw std::runtime_error("libwebp refuses a " + std::to_string(width) + " x " + std::to_string(height) + " animation");
    }
}

WebpMovie::~WebpMovie()
{
    WebPMuxDelete(m_mux);
}

void WebpMovie::add(EncodedFrame& frame)
{
    std::int64_t index = m_added++;
    if (frame.area.is_empty() && m_pending.count > 0) {
        ++m_pending.count;
        return;
    }
    if (frame.area.is_empty())
        throw std::logic_error("the first frame of a movie must cover it");
    push(m_pending);
    m_pending.bytes.swap(frame.bytes);
    m_pending.area = frame.area;
    m_pending.first = index;
    m_pending.count = 1;
}

void WebpMovie::push(Pending& frame)
{
    if (frame.count == 0)
        return;
    WebPMuxFrameInfo info {};
    info.bitstream = { frame.bytes.data(), frame.bytes.size() };
    info.x_offset = frame.area.left;
    info.y_offset = frame.area.top;
    info.duration = int(frame_start_ms(frame.first + frame.count, m_fps) - frame_start_ms(frame.first, m_fps));
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_NO_BLEND;
    WebPMuxError error = WebPMuxPushFrame(m_mux, &info, 1);
    if (error != WEBP_MUX_OK)
        throw std::runtime_error("libwebp cannot add frame " + std::to_string(frame.first) + " to the animation (error " + std::to_string(int(error)) + ")");
    frame.count = 0;
}

void WebpMovie::write(std::ostream& out)
{
    push(m_pending);
    WebPData data;
    WebPDataInit(&data);
    WebPMuxError error = WebPMuxAssemble(m_mux, &data);
    if (error != WEBP_MUX_OK)
        throw std::runtime_error("libwebp cannot assemble the animation (error " + std::to_string(int(error)) + ")");
    out.write(reinterpret_cast<char const*>(data.bytes), std::streamsize(data.size));
    WebPDataClear(&data);
}

}
