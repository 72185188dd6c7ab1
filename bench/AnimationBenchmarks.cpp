// Run from any directory: the frame benchmarks load the default pictures from assets/.

#include "DefaultPictures.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <animation/Scene.h>
#include <graphics/Bitmap.h>
#include <graphics/Canvas.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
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

// The whole run as a press of Play draws it, pictures decoded every frame, each frame
// finished where the pause would be, without the pauses.
void BM_whole_run(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    HeadlessSurface target;
    for (auto _ : state) {
        animation::play(target.surface, assets, [&] { target.canvas.flush(); });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_whole_run)->Unit(benchmark::kMillisecond);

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

// Every projection of a whole run, scene points and picture corners, with every depth
// computed afresh: the arithmetic alone, without drawing.
void BM_run_projections(benchmark::State& state)
{
    auto const& table = animation::scene_table();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int n = 0; n < animation::frame_count; ++n) {
            double d = animation::frame_depth(n);
            for (animation::Building const& b : table) {
                for (animation::WorldPoint p : b.front) {
                    animation::ScreenPoint s = animation::project(p, d);
                    sum += s.x + s.y;
                }
                if (b.side)
                    for (animation::WorldPoint p : *b.side) {
                        animation::ScreenPoint s = animation::project(p, d);
                        sum += s.x + s.y;
                    }
            }
            animation::ScreenPoint c = animation::project_picture_corner(animation::picture_half_width, -animation::picture_half_height, d);
            sum += c.x + c.y;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_run_projections)->Unit(benchmark::kMicrosecond);

// The frame pause alone, for reading a windowed run's timings against.
void BM_frame_pause(benchmark::State& state)
{
    for (auto _ : state)
        animation::frame_pause();
}
BENCHMARK(BM_frame_pause)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
