#include "WebpMovie.h"

#include <webp/encode.h>

#include <algorithm>
#include <array>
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
    return std::size_t(width) * std::size_t(height) * 18 + (std::size_t(1) << 20);
}

void keep_freed_blocks()
{
    // Blocks up to glibc's largest threshold come from its arenas rather than their own
    // mappings, and an arena keeps 64 MiB free at its top before it gives any back.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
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

namespace {

// The file's parts, as libwebpmux lays them out: the RIFF header, then VP8X (what the file
// holds and the canvas), ANIM (background and loops), and an ANMF chunk for each frame
// holding its position, size and duration before the frame's own VP8L chunk.
constexpr std::size_t riff_header_size = 12;
constexpr std::size_t chunk_header_size = 8;
constexpr std::size_t vp8x_size = 10;
constexpr std::size_t anim_size = 6;
constexpr std::size_t anmf_size = 16;
constexpr std::uint32_t alpha_flag = 0x10;
constexpr std::uint32_t animation_flag = 0x02;
constexpr std::uint32_t most_in_24_bits = (1u << 24) - 1;
// What a RIFF file's size may be, its header apart, as libwebpmux allows.
constexpr std::uint64_t riff_most = 0xFFFFFFFFu - chunk_header_size - 1;

void put_le16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

void put_le24(std::uint8_t* at, std::uint32_t value)
{
    put_le16(at, value);
    at[2] = std::uint8_t(value >> 16);
}

void put_le32(std::uint8_t* at, std::uint32_t value)
{
    put_le24(at, value);
    at[3] = std::uint8_t(value >> 24);
}

std::uint32_t le32(std::uint8_t const* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

void put_chunk_header(std::uint8_t* at, char const (&tag)[5], std::size_t size)
{
    std::memcpy(at, tag, 4);
    put_le32(at + 4, std::uint32_t(size));
}

// Chunks of odd size are followed by a byte of padding.
std::size_t padded(std::size_t size)
{
    return size + (size & 1);
}

}

WebpMovie::WebpMovie(int width, int height, int fps, std::ostream& out, RewriteStart rewrite_start)
    : m_width(width)
    , m_height(height)
    , m_fps(fps)
    , m_out(out)
    , m_rewrite_start(std::move(rewrite_start))
{
    if (width < 1 || height < 1 || std::uint32_t(width) > most_in_24_bits + 1 || std::uint32_t(height) > most_in_24_bits + 1 || std::uint64_t(width) * std::uint64_t(height) > 0xFFFFFFFFu)
        throw std::runtime_error("a WebP animation cannot be " + std::to_string(width) + " x " + std::to_string(height));
}

WebpMovie::~WebpMovie() = default;

void WebpMovie::add(EncodedFrame& frame)
{
    std::int64_t index = m_added++;
    if (frame.area.is_empty() && m_pending.count > 0) {
        ++m_pending.count;
        return;
    }
    if (frame.area.is_empty())
        throw std::logic_error("the first frame of a movie must cover it");
    // What libwebp writes for a lossless picture without metadata: the RIFF header and one
    // VP8L chunk, whose bitstream starts with its signature, size and whether it has alpha.
    std::vector<std::uint8_t> const& bytes = frame.bytes;
    auto refuse = [&]() {
        throw std::runtime_error("frame " + std::to_string(frame.number) + " is not a lossless WebP picture the animation can take");
    };
    if (bytes.size() < riff_header_size + chunk_header_size + 5 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WEBPVP8L", 8) != 0)
        refuse();
    std::size_t const size = le32(bytes.data() + 16);
    std::uint8_t const* bitstream = bytes.data() + riff_header_size + chunk_header_size;
    if (size < 5 || size > bytes.size() - riff_header_size - chunk_header_size || bitstream[0] != 0x2F)
        refuse();
    std::uint32_t const bits = le32(bitstream + 1);
    int const width = int(bits & 0x3FFF) + 1, height = int((bits >> 14) & 0x3FFF) + 1;
    // A frame's place is stored in halves, so it must lie at an even column and row.
    if (width != frame.area.width() || height != frame.area.height() || frame.area.left < 0 || frame.area.top < 0 || frame.area.right > m_width || frame.area.bottom > m_height
        || ((frame.area.left | frame.area.top) & 1) != 0)
        refuse();
    push();
    m_pending.picture = { {}, riff_header_size + chunk_header_size, size, width, height, (bits >> 28 & 1) != 0 };
    m_pending.picture.bytes.swap(frame.bytes);
    m_pending.area = frame.area;
    m_pending.first = index;
    m_pending.count = 1;
}

void WebpMovie::push()
{
    if (m_pending.count == 0)
        return;
    std::int64_t const duration = frame_start_ms(m_pending.first + m_pending.count, m_fps) - frame_start_ms(m_pending.first, m_fps);
    if (duration < 0 || duration > most_in_24_bits)
        throw std::runtime_error("frame " + std::to_string(m_pending.first) + " lasts longer than a WebP animation can tell");
    std::uint64_t const written = std::max<std::uint64_t>(m_written, start_size) + chunk_header_size + anmf_size + chunk_header_size + padded(m_pending.picture.size);
    if (written - chunk_header_size > riff_most)
        throw std::runtime_error("the movie is larger than a WebP file can be");
    m_alpha = m_alpha || m_pending.picture.alpha;
    if (m_written == 0 && m_rewrite_start)
        put(start());
    m_written = written;
    if (m_rewrite_start)
        write_frame(m_pending);
    else
        m_kept.push_back(std::move(m_pending));
    m_pending = {};
}

void WebpMovie::put(std::span<std::uint8_t const> bytes)
{
    m_out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
}

std::array<std::uint8_t, WebpMovie::start_size> WebpMovie::start() const
{
    std::array<std::uint8_t, start_size> bytes;
    std::uint8_t* at = bytes.data();
    std::memcpy(at, "RIFF", 4);
    put_le32(at + 4, std::uint32_t(std::max<std::uint64_t>(m_written, start_size) - chunk_header_size));
    std::memcpy(at + 8, "WEBP", 4);
    at += riff_header_size;
    put_chunk_header(at, "VP8X", vp8x_size);
    put_le32(at + 8, animation_flag | (m_alpha ? alpha_flag : 0));
    put_le24(at + 12, std::uint32_t(m_width - 1));
    put_le24(at + 15, std::uint32_t(m_height - 1));
    at += chunk_header_size + vp8x_size;
    // Opaque black, the clear colour, bytes from blue up as the file keeps them; loops for ever.
    put_chunk_header(at, "ANIM", anim_size);
    put_le32(at + 8, 0x000000FFu);
    put_le16(at + 12, 0);
    return bytes;
}

void WebpMovie::write_frame(Pending const& frame)
{
    Picture const& picture = frame.picture;
    std::uint8_t header[chunk_header_size + anmf_size + chunk_header_size];
    put_chunk_header(header, "ANMF", anmf_size + chunk_header_size + padded(picture.size));
    put_le24(header + 8, std::uint32_t(frame.area.left / 2));
    put_le24(header + 11, std::uint32_t(frame.area.top / 2));
    put_le24(header + 14, std::uint32_t(picture.width - 1));
    put_le24(header + 17, std::uint32_t(picture.height - 1));
    put_le24(header + 20, std::uint32_t(frame_start_ms(frame.first + frame.count, m_fps) - frame_start_ms(frame.first, m_fps)));
    header[23] = 0x02; // not blended with the picture before, not disposed of
    put_chunk_header(header + chunk_header_size + anmf_size, "VP8L", picture.size);
    put(header);
    put({ picture.bytes.data() + picture.payload, picture.size });
    if (picture.size & 1)
        m_out.put(0);
}

bool WebpMovie::finish()
{
    if (m_written == 0 && m_pending.count > 0) {
        // One picture, which is then no animation: a still WebP, the lossless bitstream
        // telling on its own whether the picture has transparency.
        Picture const& picture = m_pending.picture;
        std::uint8_t header[riff_header_size + chunk_header_size];
        std::memcpy(header, "RIFF", 4);
        put_le32(header + 4, std::uint32_t(4 + chunk_header_size + padded(picture.size)));
        std::memcpy(header + 8, "WEBP", 4);
        put_chunk_header(header + riff_header_size, "VP8L", picture.size);
        put(header);
        put({ picture.bytes.data() + picture.payload, picture.size });
        if (picture.size & 1)
            m_out.put(0);
        m_pending = {};
        return true;
    }
    push();
    if (m_rewrite_start)
        return m_written == 0 || m_rewrite_start(start());
    if (m_written > 0)
        put(start());
    for (Pending const& frame : m_kept)
        write_frame(frame);
    m_kept.clear();
    return true;
}

}
