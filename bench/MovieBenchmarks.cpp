// The movie of the whole run, next to drawing its frames alone. Run from any directory: the
// pictures are loaded from assets/ and the movie is written to a temporary folder.

#include "DefaultPictures.h"
#include "support/TempDir.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PictureSource.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <graphics/SystemColors.h>
#include <movie/FramePipeline.h>
#include <movie/WebpMovie.h>
#include <render/Commands.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <numeric>
#include <sstream>
#include <streambuf>
#include <vector>

namespace {

constexpr int width = animation::drawing_area_width;
constexpr int height = animation::drawing_area_height;

using bench_support::assets;
using bench_support::have_assets;

// Counts what is written and keeps none of it, as a pipe into an encoder that keeps up.
class NullBuffer : public std::streambuf {
public:
    std::int64_t written { 0 };

protected:
    int_type overflow(int_type c) override
    {
        ++written;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(char const*, std::streamsize n) override
    {
        written += n;
        return n;
    }
};

// What the movie's frames cost to draw: the loop of `frames` without its PNG files.
void BM_frames_without_png(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    gfx::PixelBuffer buffer(width, height, gfx::clBtnFace.to_pixel());
    gfx::Canvas canvas(buffer.view());
    animation::CanvasSurface surface(canvas);
    for (auto _ : state) {
        for (int n = 0; n < animation::frame_count; ++n)
            animation::draw_frame(surface, assets, n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_frames_without_png)->Unit(benchmark::kMillisecond);

void BM_movie_y4m_stream(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    NullBuffer sink;
    std::ostream out(&sink);
    std::ostringstream err;
    std::vector<std::string> const args { "movie", "-", "--dir", VARNHOLM_ASSETS_DIR };
    for (auto _ : state) {
        if (render::run_tool(args, out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
    state.SetBytesProcessed(sink.written);
}
BENCHMARK(BM_movie_y4m_stream)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole lossless movie at full size; `file_MB` is the size of the file.
void BM_movie_webp(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    test_support::TempDir dir;
    std::string const movie = (dir.path() / "fly-in.webp").string();
    std::vector<std::string> const args { "movie", movie, "--dir", VARNHOLM_ASSETS_DIR };
    std::ostringstream out, err;
    for (auto _ : state) {
        if (render::run_tool(args, out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(movie)) / 1e6;
}
BENCHMARK(BM_movie_webp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// For comparison: every frame encoded whole with the same settings, as a movie without
// the differences between frames would hold them; `total_MB` is their size together.
void BM_webp_whole_frames(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    movie::FrameSource source;
    source.width = width;
    source.height = height;
    source.draw = [](int n, gfx::PixelBuffer& pixels) {
        gfx::Canvas canvas(pixels.view());
        animation::CanvasSurface surface(canvas);
        animation::draw_frame(surface, assets, n);
        return std::string();
    };
    std::vector<int> numbers(animation::frame_count);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::int64_t total = 0;
    movie::PipelineStages stages;
    stages.make_encoder = [] {
        return [encoder = movie::WebpFrameEncoder::for_worker()](gfx::PixelBuffer const& frame, gfx::PixelBuffer const*, movie::EncodedFrame& out) {
            encoder(frame, nullptr, out);
        };
    };
    stages.consume = [&](movie::EncodedFrame& frame) {
        total += std::int64_t(frame.bytes.size());
    };
    for (auto _ : state) {
        total = 0;
        movie::run_pipeline(source, width, height, numbers, stages);
    }
    state.counters["total_MB"] = double(total) / 1e6;
}
BENCHMARK(BM_webp_whole_frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}

BENCHMARK_MAIN();
