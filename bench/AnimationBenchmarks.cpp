// Run from any directory: the frame benchmarks load the default pictures from assets/.

#include "DefaultPictures.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PictureSource.h>
#include <animation/PlayRun.h>
#include <graphics/Bitmap.h>
#include <graphics/Canvas.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

constexpr int width = animation::drawing_area_width;
constexpr int height = animation::drawing_area_height;

using bench_support::assets;
using bench_support::have_assets;

// What the clear should cost: writing the same 3 MiB with memset.
void BM_memset_baseline(benchmark::State& state)
{
    std::vector<gfx::Pixel> pixels(std::size_t(width) * height);
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size() * sizeof(gfx::Pixel));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size() * sizeof(gfx::Pixel)));
}
BENCHMARK(BM_memset_baseline);

// Every pixel of the clear written, as on a canvas that knows nothing of its pixels.
void BM_clear(benchmark::State& state)
{
    gfx::PixelBuffer buffer(width, height);
    gfx::Canvas canvas(buffer.view(), gfx::Canvas::FillMode::Plain);
    canvas.set_pen_color(animation::black);
    canvas.set_brush_color(animation::black);
    for (auto _ : state) {
        canvas.rectangle(0, 0, width, height);
        benchmark::DoNotOptimize(buffer.view().data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_clear);

// A drawing surface over a canvas of its own, as the renderer draws headless: clears held
// back, and the canvas flushed as each frame is done.
struct HeadlessSurface {
    gfx::PixelBuffer buffer { width, height };
    gfx::Canvas canvas { buffer.view(), gfx::Canvas::FillMode::HoldBackClears };
    animation::CanvasSurface surface { canvas };
};

void frame(benchmark::State& state, int n)
{
    if (!have_assets(state))
        return;
    HeadlessSurface target;
    for (auto _ : state) {
        animation::draw_frame(target.surface, assets, n);
        target.canvas.flush();
        benchmark::ClobberMemory();
    }
}

void BM_opening_frame_250(benchmark::State& state)
{
    frame(state, 250);
}
BENCHMARK(BM_opening_frame_250)->Unit(benchmark::kMicrosecond);

void BM_approach_frame_700(benchmark::State& state)
{
    frame(state, 700);
}
BENCHMARK(BM_approach_frame_700)->Unit(benchmark::kMicrosecond);

// The last approach frame's stretch alone: 400 x 240 mirrored onto 990 x 590.
void BM_stretch_mirrored(benchmark::State& state)
{
    gfx::TBitmap picture = gfx::TBitmap::from_pixels(400, 240, std::vector<gfx::Pixel>(400 * 240, 0x336699));
    gfx::PixelBuffer buffer(width, height);
    gfx::Canvas canvas(buffer.view());
    for (auto _ : state) {
        canvas.stretch_draw(1015, 89, 25, 679, picture);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_stretch_mirrored)->Unit(benchmark::kMicrosecond);

void load(benchmark::State& state, char const* name)
{
    if (!have_assets(state))
        return;
    for (auto _ : state) {
        gfx::TBitmap picture;
        assets.load(picture, name);
        benchmark::DoNotOptimize(picture.pixels().data());
    }
}

void BM_load_statue(benchmark::State& state)
{
    load(state, animation::statue_file_name);
}
BENCHMARK(BM_load_statue)->Unit(benchmark::kMicrosecond);

void BM_load_model_view(benchmark::State& state)
{
    load(state, animation::model_view_file_name);
}
BENCHMARK(BM_load_model_view)->Unit(benchmark::kMicrosecond);

// A surface that draws nothing and pictures that load empty.
class NoSurface final : public animation::DrawingSurface {
public:
    void set_pen_color(gfx::Color) override { }
    void set_brush_color(gfx::Color) override { }
    void move_to(std::int32_t, std::int32_t) override { }
    void line_to(std::int32_t, std::int32_t) override { }
    void rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { }
    void draw(std::int32_t, std::int32_t, gfx::TBitmap const&) override { }
    void stretch_draw(std::int32_t, std::int32_t, std::int32_t, std::int32_t, gfx::TBitmap const&) override { }
};

class NoPictures final : public animation::PictureSource {
public:
    void load(gfx::TBitmap&, std::string_view) const override { }
};

// The whole run without loading or drawing: its depths, and every point projected as the
// frames project them. Against BM_whole_run (HeadlessBenchmarks.cpp), the arithmetic's share of a run.
void BM_run_without_drawing(benchmark::State& state)
{
    NoSurface surface;
    NoPictures pictures;
    for (auto _ : state)
        animation::play(surface, pictures, [] { });
}
BENCHMARK(BM_run_without_drawing)->Unit(benchmark::kMicrosecond);

// The frame pause alone, for reading a windowed run's timings against.
void BM_frame_pause(benchmark::State& state)
{
    for (auto _ : state)
        animation::frame_pause();
}
BENCHMARK(BM_frame_pause)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
