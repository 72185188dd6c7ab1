// The headless run against what it cannot go below, and a frame's drawing without its load.
// Read BM_whole_run against BM_memory_floor of the same run: their ratio is the figure to
// watch, the absolute times move with the machine's load.

#include "DefaultPictures.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PictureSource.h>
#include <animation/PlayRun.h>
#include <animation/RecordingSurface.h>
#include <graphics/Bitmap.h>
#include <graphics/Canvas.h>
#include <graphics/Error.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

constexpr int width = animation::drawing_area_width;
constexpr int height = animation::drawing_area_height;

using bench_support::assets;
using bench_support::have_assets;

std::vector<std::uint8_t> file_bytes(std::string const& path)
{
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

// Every byte loaded once, four independent sums so that the loads are the limit.
std::uint64_t read_bytes(std::vector<std::uint8_t> const& bytes)
{
    std::uint64_t sums[4] {};
    std::size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32) {
        for (int k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i + 8 * k, 8);
            sums[k] += word;
        }
    }
    for (; i < bytes.size(); ++i)
        sums[0] += bytes[i];
    return sums[0] + sums[1] + sums[2] + sums[3];
}

// What the run cannot do without, in memory: a clear of the 1024 x 768 canvas per frame,
// and the bytes of the frame's picture file read once per frame, 501 statues and 200 model
// views. Opening and reading the files are left out.
void BM_memory_floor(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    std::vector<std::uint8_t> const statue = file_bytes(assets.path_of(animation::statue_file_name));
    std::vector<std::uint8_t> const model_view = file_bytes(assets.path_of(animation::model_view_file_name));
    if (statue.empty() || model_view.empty()) {
        state.SkipWithError("the default pictures could not be read");
        return;
    }
    std::vector<gfx::Pixel> pixels(std::size_t(width) * height);
    for (auto _ : state) {
        for (int n = 0; n < animation::frame_count; ++n) {
            std::memset(pixels.data(), 0, pixels.size() * sizeof(gfx::Pixel));
            benchmark::ClobberMemory();
            benchmark::DoNotOptimize(read_bytes(n < animation::opening_frame_count ? statue : model_view));
        }
    }
    std::int64_t const per_run = animation::frame_count * std::int64_t(pixels.size() * sizeof(gfx::Pixel))
        + animation::opening_frame_count * std::int64_t(statue.size()) + animation::approach_frame_count * std::int64_t(model_view.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * per_run);
}
BENCHMARK(BM_memory_floor)->Unit(benchmark::kMillisecond);

// Draws the recorded calls of a frame on `surface`, with `statue` for the unscaled picture
// and `model_view` for the stretched one, as the recording tells them apart.
void replay(animation::Recording const& calls, animation::DrawingSurface& surface, gfx::TBitmap const& statue, gfx::TBitmap const& model_view)
{
    for (animation::SurfaceCall const& call : calls) {
        std::visit(
            [&](auto const& c) {
                using Call = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<Call, animation::SetPenColor>)
                    surface.set_pen_color(c.color);
                else if constexpr (std::is_same_v<Call, animation::SetBrushColor>)
                    surface.set_brush_color(c.color);
                else if constexpr (std::is_same_v<Call, animation::MoveTo>)
                    surface.move_to(c.x, c.y);
                else if constexpr (std::is_same_v<Call, animation::LineTo>)
                    surface.line_to(c.x, c.y);
                else if constexpr (std::is_same_v<Call, animation::DrawRectangle>)
                    surface.rectangle(c.x1, c.y1, c.x2, c.y2);
                else if constexpr (std::is_same_v<Call, animation::DrawPicture>)
                    surface.draw(c.x, c.y, statue);
                else
                    surface.stretch_draw(c.x1, c.y1, c.x2, c.y2, model_view);
            },
            call);
    }
}

// Frame n's drawing alone, its picture already loaded, on a headless canvas (clears held
// back, flushed at the frame's end) that has just shown the same frame.
void BM_frame_without_load(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    gfx::TBitmap statue, model_view;
    animation::RecordingSurface recording;
    try {
        assets.load(statue, animation::statue_file_name);
        assets.load(model_view, animation::model_view_file_name);
        animation::draw_frame(recording, assets, int(state.range(0)));
    } catch (gfx::BitmapError const& error) {
        state.SkipWithError(error.message().c_str());
        return;
    }
    gfx::PixelBuffer buffer(width, height);
    gfx::Canvas canvas(buffer.view(), gfx::Canvas::FillMode::HoldBackClears);
    animation::CanvasSurface surface(canvas);
    for (auto _ : state) {
        replay(recording.calls(), surface, statue, model_view);
        canvas.flush();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_frame_without_load)->ArgName("frame")->Arg(0)->Arg(250)->Arg(500)->Arg(600)->Arg(700)->Unit(benchmark::kMicrosecond);

// The whole run on a canvas that skips known pixels but writes every clear at once, the
// canvas's default: against BM_whole_run, what holding clears back saves.
void BM_whole_run_skipping_known(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    gfx::PixelBuffer buffer(width, height);
    gfx::Canvas canvas(buffer.view(), gfx::Canvas::FillMode::SkipKnown);
    animation::CanvasSurface surface(canvas);
    for (auto _ : state) {
        animation::play(surface, assets, [] { });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_whole_run_skipping_known)->Unit(benchmark::kMillisecond);

}
