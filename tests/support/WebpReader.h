/*
 * Reads a whole file into memory, runs libwebp's animation decoder over it and passes each picture
 * to a callback, then returns the canvas size, loop count and number of frames.
 */
#pragma once

#include <webp/demux.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace test_support {

struct AnimationInfo {
    bool valid { false };
    int width { 0 };
    int height { 0 };
    // Minus one means not read, as 0 in a WebP file means looping forever.
    int loop_count { -1 };
    int frames { 0 };
};

// Decodes an animated WebP file with libwebp's own decoder, handing each frame's whole
// picture (8-bit RGBA, top-down) and the time it ends, in milliseconds, to `frame`.
inline AnimationInfo read_webp_animation(std::filesystem::path const& path, std::function<void(int index, int end_ms, std::uint8_t const* rgba)> const& frame)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // WebPData only points at the vector's bytes, so they must outlive the decoder.
    WebPData data { bytes.data(), bytes.size() };
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return {};
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return {};
    AnimationInfo info;
    WebPAnimInfo anim;
    if (WebPAnimDecoderGetInfo(decoder, &anim)) {
        info = { true, int(anim.canvas_width), int(anim.canvas_height), int(anim.loop_count), 0 };
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            std::uint8_t* rgba = nullptr;
            int end_ms = 0;
            if (!WebPAnimDecoderGetNext(decoder, &rgba, &end_ms)) {
                // The size and the count of frames decoded so far are kept.
                info.valid = false;
                break;
            }
            // The decoder owns the pixels and reuses them, so a callback must copy what it keeps.
            frame(info.frames++, end_ms, rgba);
        }
    }
    WebPAnimDecoderDelete(decoder);
    return info;
}

}
