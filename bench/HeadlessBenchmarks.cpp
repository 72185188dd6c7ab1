// The headless run against what it cannot go below, and a frame's drawing without its load.
// Read BM_whole_run against BM_memory_floor of the same run: their ratio is the figure to
// watch, the absolute times move with the machine's load.

#include <animation/CanvasSurface.h>
#include <animation/DrawingSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <graphics/Bitmap.h>
#include <graphics/Canvas.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 1024;
constexpr int height = 768;

std::string asset(char const* name)
{
    return std::string(VARNHOLM_ASSETS_DIR) + "/" + name;
}

bool have_assets(benchmark::State& state)
{
    if (std::filesystem::exists(asset(animation::statue_file_name)) && std::filesystem::exists(asset(animation::model_view_file_name)))
        return true;
    state.SkipWithError("the default pictures are not in " VARNHOLM_ASSETS_DIR);
    return false;
}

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
    std::vector<std::uint8_t> const statue = file_bytes(asset(animation::statue_file_name));
    std::vector<std::uint8_t> const model_view = file_bytes(asset(animation::model_view_file_name));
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

// The calls of one frame with its picture kept, to replay the frame's drawing without its load.
class FrameRecording final : public animation::DrawingSurface {
public:
    void set_pen_color(gfx::Color c) override { m_calls.push_back({ Kind::Pen, c }); }
    void set_brush_color(gfx::Color c) override { m_calls.push_back({ Kind::Brush, c }); }
    void move_to(std::int32_t x, std::int32_t y) override { m_calls.push_back({ Kind::MoveTo, {}, { x, y } }); }
    void line_to(std::int32_t x, std::int32_t y) override { m_calls.push_back({ Kind::LineTo, {}, { x, y } }); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override
    {
        m_calls.push_back({ Kind::Rectangle, {}, { x1, y1, x2, y2 } });
    }
    void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture) override
    {
        m_calls.push_back({ Kind::Draw, {}, { x, y }, keep(picture) });
    }
    void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture) override
    {
        m_calls.push_back({ Kind::StretchDraw, {}, { x1, y1, x2, y2 }, keep(picture) });
    }

    void replay(animation::DrawingSurface& surface) const
    {
        for (Call const& c : m_calls) {
            auto const* v = c.values;
            switch (c.kind) {
            case Kind::Pen:
                surface.set_pen_color(c.color);
                break;
            case Kind::Brush:
                surface.set_brush_color(c.color);
                break;
            case Kind::MoveTo:
                surface.move_to(v[0], v[1]);
                break;
            case Kind::LineTo:
                surface.line_to(v[0], v[1]);
                break;
            case Kind::Rectangle:
                surface.rectangle(v[0], v[1], v[2], v[3]);
                break;
            case Kind::Draw:
                surface.draw(v[0], v[1], *c.picture);
                break;
            case Kind::StretchDraw:
                surface.stretch_draw(v[0], v[1], v[2], v[3], *c.picture);
                break;
            }
        }
    }

private:
    enum class Kind { Pen, Brush, MoveTo, LineTo, Rectangle, Draw, StretchDraw };
    struct Call {
        Kind kind;
        gfx::Color color;
        std::int32_t values[4] {};
        gfx::TBitmap const* picture { nullptr };
    };

    gfx::TBitmap const* keep(gfx::TBitmap const& picture)
    {
        m_pictures.push_back(std::make_unique<gfx::TBitmap>(picture));
        return m_pictures.back().get();
    }

    std::vector<Call> m_calls;
    std::vector<std::unique_ptr<gfx::TBitmap>> m_pictures;
};

// Frames open their pictures by relative name: the assets folder is the working directory
// while one of these lives.
class InAssets {
public:
    InAssets()
    {
        std::error_code error;
        m_previous = std::filesystem::current_path(error);
        std::filesystem::current_path(VARNHOLM_ASSETS_DIR, error);
        m_entered = !error;
    }
    ~InAssets()
    {
        std::error_code ignored;
        if (m_entered)
            std::filesystem::current_path(m_previous, ignored);
    }
    bool entered() const { return m_entered; }

private:
    std::filesystem::path m_previous;
    bool m_entered { false };
};

bool record_frame(FrameRecording& recording, int n)
{
    InAssets here;
    if (!here.entered())
        return false;
    animation::draw_frame(recording, n);
    return true;
}

// Frame n's drawing alone, its picture already loaded, on a headless canvas (clears held
// back, flushed at the frame's end) that has just shown the same frame.
void BM_frame_without_load(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    FrameRecording recording;
    if (!record_frame(recording, int(state.range(0)))) {
        state.SkipWithError("cannot enter " VARNHOLM_ASSETS_DIR);
        return;
    }
    gfx::PixelBuffer buffer(width, height);
    gfx::Canvas canvas(buffer.view(), gfx::Canvas::FillMode::HoldBackClears);
    animation::CanvasSurface surface(canvas);
    for (auto _ : state) {
        recording.replay(surface);
        canvas.flush();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_frame_without_load)->ArgName("frame")->Arg(0)->Arg(250)->Arg(500)->Arg(600)->Arg(700)->Unit(benchmark::kMicrosecond);

void no_pause() { }

// The whole run on a canvas in the window's fill mode: known pixels skipped, but every clear
// written at once, since a window shows each call's pixels as soon as it returns.
void BM_whole_run_window_fills(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    InAssets here;
    if (!here.entered()) {
        state.SkipWithError("cannot enter " VARNHOLM_ASSETS_DIR);
        return;
    }
    gfx::PixelBuffer buffer(width, height);
    gfx::Canvas canvas(buffer.view(), gfx::Canvas::FillMode::SkipKnown);
    animation::CanvasSurface surface(canvas);
    for (auto _ : state) {
        animation::play(surface, no_pause);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_whole_run_window_fills)->Unit(benchmark::kMillisecond);

}
