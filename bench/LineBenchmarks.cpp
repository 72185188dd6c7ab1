// Lines as the frames draw them on the 1024 x 768 client area: building edges inside it,
// edges the clip cuts, and the far-off edges of the last approach frames, whose ends lie
// more than 33,000 pixels away.

#include <graphics/Canvas.h>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int width = 1024;
constexpr int height = 768;

struct Line {
    std::int32_t x0, y0, x1, y1;
};

void BM_line(benchmark::State& state, Line line)
{
    gfx::PixelBuffer buffer(width, height);
    gfx::Canvas canvas(buffer.view());
    canvas.set_pen_color(gfx::Color::rgb(116, 113, 110));

    canvas.move_to(line.x0, line.y0);
    canvas.line_to(line.x1, line.y1);
    std::int64_t pixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels += buffer.pixel(x, y) != 0;
    }

    for (auto _ : state) {
        canvas.move_to(line.x0, line.y0);
        benchmark::DoNotOptimize(canvas.line_to(line.x1, line.y1));
        benchmark::ClobberMemory();
    }
    if (pixels > 0)
        state.SetItemsProcessed(std::int64_t(state.iterations()) * pixels);
    state.counters["pixels"] = double(pixels);
}

// From the frames, by frame number.
BENCHMARK_CAPTURE(BM_line, inside_horizontal, Line { 480, 184, 560, 184 }); // 0, building A's top
BENCHMARK_CAPTURE(BM_line, inside_vertical, Line { 480, 584, 480, 184 }); // 0, building A's left
BENCHMARK_CAPTURE(BM_line, inside_diagonal, Line { 695, 655, 663, 623 }); // 372, a side face
BENCHMARK_CAPTURE(BM_line, clipped_across, Line { 1020, -182, 1020, 831 }); // 549, an approach building's edge
BENCHMARK_CAPTURE(BM_line, clipped_at_one_end, Line { 950, 139, 1030, 139 }); // 0, building D's top
BENCHMARK_CAPTURE(BM_line, off_canvas, Line { -205, 640, -205, -7 }); // 297
BENCHMARK_CAPTURE(BM_line, far_off_diagonal, Line { -31480, -2616, -33480, -4616 }); // 700
BENCHMARK_CAPTURE(BM_line, far_off_vertical, Line { -33480, -4616, -33480, -27116 }); // 700
// Not in the frames: a far-off start whose line crosses the canvas, so the clip must find
// its first visible pixel 33,000 steps in.
BENCHMARK_CAPTURE(BM_line, far_start_across, Line { -33480, -4616, 1000, 700 });

}
