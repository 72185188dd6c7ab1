// Loading (file read plus decode) of BMP pictures, as the program does on every frame.

#include "support/BmpBuilder.h"
#include "support/TempDir.h"

#include <graphics/Bitmap.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;

// A city-like picture of blocks with a noisy band, so that RLE sees both long runs and
// absolute stretches.
std::uint8_t index_at(int x, int y)
{
    // Nine rows in every 97 are noise; the cast keeps the low 8 bits, so neighbouring pixels
    // mostly differ and run-length coding gains little there.
    if (y % 97 < 9)
        return std::uint8_t((x * 7 + y * 13) ^ (x >> 2));
    // Elsewhere the index is constant over blocks 37 pixels wide and 29 high: (40, 30) gives 1 *
    // 11 + 1 * 5 = 16. Blocks side by side differ by 11, so a run ends at each block's edge.
    return std::uint8_t(((x / 37) * 11 + (y / 29) * 5) & 0xFF);
}

std::vector<std::uint32_t> palette256()
{
    std::vector<std::uint32_t> colors;
    for (std::uint32_t i = 0; i < 256; ++i)
        colors.push_back(i * 0x010203u & 0xFFFFFF);
    return colors;
}

Bytes indexed_rows(int width, int height)
{
    Bytes data;
    // BMP rows take a multiple of four bytes, so a width of 5 gives a stride of 8. The zero fill
    // below supplies the padding.
    std::size_t stride = (std::size_t(width) + 3) / 4 * 4;
    data.resize(stride * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            data[std::size_t(y) * stride + std::size_t(x)] = index_at(x, y);
    }
    return data;
}

Bytes true_color_rows(int width, int height, int bytes_per_pixel)
{
    std::size_t stride = (std::size_t(width) * std::size_t(bytes_per_pixel) + 3) / 4 * 4;
    Bytes data(stride * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Needs at least three bytes per pixel, as three are written. With four, the last one
            // keeps the 0 of the fill.
            std::uint8_t* p = &data[std::size_t(y) * stride + std::size_t(x) * std::size_t(bytes_per_pixel)];
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = index_at(x, y);
        }
    }
    return data;
}

// Runs of two or more as encoded runs, the rest as absolute runs (or single-pixel runs).
Bytes rle8_encode(int width, int height)
{
    Bytes out;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            // Counts the equal pixels from x on, stopping at the row's end or at 255, the most a
            // count byte holds.
            int run = 1;
            while (x + run < width && run < 255 && index_at(x + run, y) == index_at(x, y))
                ++run;
            if (run >= 2) {
                out.push_back(std::uint8_t(run));
                out.push_back(index_at(x, y));
                x += run;
                continue;
            }
            // Grows while each pixel differs from the one before it, so the stretch also takes the
            // first pixel of a following run: 1 2 3 3 3 becomes the literals 1 2 3 and then a run
            // of two.
            int literal = 1;
            while (x + literal < width && literal < 255 && index_at(x + literal, y) != index_at(x + literal - 1, y))
                ++literal;
            // After a zero byte, the values 0, 1 and 2 are escape codes, so an absolute stretch
            // needs at least three pixels. A shorter one gives up a single pixel as a run of one,
            // and the next is examined afresh because it may start a longer run.
            if (literal < 3) {
                out.push_back(1);
                out.push_back(index_at(x, y));
                x += 1;
                continue;
            }
            out.push_back(0);
            out.push_back(std::uint8_t(literal));
            for (int i = 0; i < literal; ++i)
                out.push_back(index_at(x + i, y));
            // Absolute stretches are padded to an even length: three literals are written as 0 3 a
            // b c 0.
            if (literal & 1)
                out.push_back(0);
            x += literal;
        }
        // End of line, written after the last row too; the end-of-bitmap code 0 1 follows once
        // after the loop.
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

// The benchmark files, written once into a temporary directory.
struct Files {
    test_support::TempDir dir;
    std::string rgb24, rgb32, pal8, rle8, statue_sized, model_view_sized;
    // Kept in memory for the decode benchmarks. The bitfields picture has no file, and the RLE
    // picture has only a file.
    Bytes rgb24_bytes, rgb32_bytes, bitfields32_bytes, pal8_bytes;

    Files()
    {
        rgb24_bytes = BmpBuilder(1024, 768, 24).pixels(true_color_rows(1024, 768, 3)).build();
        rgb32_bytes = BmpBuilder(1024, 768, 32).pixels(true_color_rows(1024, 768, 4)).build();
        // Red, green and blue in the top three bytes, the layout of RGBA-ordered writers.
        bitfields32_bytes = BmpBuilder(1024, 768, 32)
                                .compression(test_support::bi_bitfields)
                                .masks(0xFF000000, 0xFF0000, 0xFF00)
                                .pixels(true_color_rows(1024, 768, 4))
                                .build();
        pal8_bytes = BmpBuilder(1024, 768, 8).palette(palette256()).pixels(indexed_rows(1024, 768)).build();
        rgb24 = dir.write("rgb24.bmp", rgb24_bytes);
        rgb32 = dir.write("rgb32.bmp", rgb32_bytes);
        pal8 = dir.write("pal8.bmp", pal8_bytes);
        // Same indexes and palette as pal8, so the two differ only in how the pixels are stored.
        rle8 = dir.write("rle8.bmp", BmpBuilder(1024, 768, 8).compression(test_support::bi_rle8).palette(palette256()).pixels(rle8_encode(1024, 768)).build());
        // The sizes of the two default pictures.
        statue_sized = dir.write("statue.bmp", BmpBuilder(240, 330, 24).pixels(true_color_rows(240, 330, 3)).build());
        model_view_sized = dir.write("model.bmp", BmpBuilder(400, 240, 8).palette(palette256()).pixels(indexed_rows(400, 240)).build());
    }
};

Files& files()
{
    // Built on the first call, which comes while a benchmark's arguments are evaluated, so
    // generating and writing the pictures stays outside the timed loop.
    static Files f;
    return f;
}

void load(benchmark::State& state, std::string const& name)
{
    gfx::TBitmap check;
    // This untimed load supplies the dimensions and also reads the file once before timing starts.
    check.load_from_file(name);
    std::size_t bytes = std::filesystem::file_size(name);
    for (auto _ : state) {
        // A new bitmap each time, so its construction and destruction are part of the measured
        // time.
        gfx::TBitmap picture;
        picture.load_from_file(name);
        benchmark::DoNotOptimize(picture.pixels().data());
    }
    // Counts bytes of the file, not of the decoded picture, so the RLE throughput is per
    // compressed byte; compare it with the 8-bit case by time.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["pixels"] = double(check.width()) * check.height();
}

void BM_load_1024x768_24bit(benchmark::State& state) { load(state, files().rgb24); }
void BM_load_1024x768_32bit(benchmark::State& state) { load(state, files().rgb32); }
void BM_load_1024x768_8bit(benchmark::State& state) { load(state, files().pal8); }
void BM_load_1024x768_rle8(benchmark::State& state) { load(state, files().rle8); }
BENCHMARK(BM_load_1024x768_24bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_1024x768_32bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_1024x768_8bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_1024x768_rle8)->Unit(benchmark::kMicrosecond);

// Decoding alone, from bytes in memory, to tell the file read from the conversion.
void decode(benchmark::State& state, Bytes const& bytes)
{
    for (auto _ : state) {
        gfx::TBitmap picture = gfx::TBitmap::decode(bytes);
        benchmark::DoNotOptimize(picture.pixels().data());
    }
    // Seconds per pixel, shown with an SI prefix.
    state.counters["per_pixel"] = benchmark::Counter(double(state.iterations()) * 1024 * 768, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Pictures given to decode must be 1024 x 768, because its per-pixel figure assumes that size: 1
// ms per iteration over 786,432 pixels shows as about 1.27 ns.
void BM_decode_1024x768_24bit(benchmark::State& state) { decode(state, files().rgb24_bytes); }
void BM_decode_1024x768_32bit(benchmark::State& state) { decode(state, files().rgb32_bytes); }
void BM_decode_1024x768_32bit_bitfields(benchmark::State& state) { decode(state, files().bitfields32_bytes); }
void BM_decode_1024x768_8bit(benchmark::State& state) { decode(state, files().pal8_bytes); }
BENCHMARK(BM_decode_1024x768_24bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_decode_1024x768_32bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_decode_1024x768_32bit_bitfields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_decode_1024x768_8bit)->Unit(benchmark::kMicrosecond);

// Other sizes can go through load, which takes its pixel count from the picture itself: 240 * 330
// = 79,200 here.
void BM_load_statue_sized_240x330_24bit(benchmark::State& state) { load(state, files().statue_sized); }
void BM_load_model_view_sized_400x240_8bit(benchmark::State& state) { load(state, files().model_view_sized); }
BENCHMARK(BM_load_statue_sized_240x330_24bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_model_view_sized_400x240_8bit)->Unit(benchmark::kMicrosecond);

}
