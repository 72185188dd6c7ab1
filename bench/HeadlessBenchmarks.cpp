// The headless run against what it cannot go below, and a frame's drawing without its load.
// BM_whole_run_to_strict_floor is the figure to watch: the whole run and its lower bound taken
// in turns, as a ratio; the absolute times move with the machine's load.

#include "DefaultPictures.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/FrameCanvasSurface.h>
#include <animation/PictureSource.h>
#include <animation/PlayRun.h>
#include <animation/RecordingSurface.h>
#include <graphics/Bitmap.h>
#include <graphics/Canvas.h>
#include <graphics/Error.h>
#include <graphics/FrameCanvas.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

constexpr int width = animation::drawing_area_width;
constexpr int height = animation::drawing_area_height;

using bench_support::assets;
using bench_support::have_assets;

// Every byte loaded once, four independent sums so that the loads are the limit.
std::uint64_t read_bytes(std::span<std::uint8_t const> bytes)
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

// One frame's picture as the lower bound sees it: its file and how many pixels decoding it writes.
struct FloorPicture {
    std::string path;
    std::size_t pixels { 0 };
};

// How much of the file a lower bound looks at: its bytes only as the kernel copies them in,
// the strict floor, or each of them loaded once more.
enum class FloorReads { Copied, Loaded };

// What the run has to do and no more: per frame, open and read the frame's picture file as
// the loader does and close it, load each of its bytes once (with FloorReads::Loaded), write
// each of its decoded pixels once, and store as many pixels as differ from the frame before.
// The counts come from the run itself, drawn once beforehand; frame 0 is counted against
// frame 700, which a run that follows another starts from.
class TrueFloor {
public:
    // Throws BitmapError when a picture cannot be loaded.
    TrueFloor()
        : m_frame(std::size_t(width) * height)
    {
        gfx::TBitmap statue, model_view;
        assets.load(statue, animation::statue_file_name);
        assets.load(model_view, animation::model_view_file_name);
        m_statue = { assets.path_of(animation::statue_file_name), statue.pixels().size() };
        m_model_view = { assets.path_of(animation::model_view_file_name), model_view.pixels().size() };
        m_decoded.resize(std::max(m_statue.pixels, m_model_view.pixels));
        count_changes();
    }

    void run(FloorReads reads = FloorReads::Loaded)
    {
        for (int n = 0; n < animation::frame_count; ++n) {
            FloorPicture const& picture = n < animation::opening_frame_count ? m_statue : m_model_view;
            std::span<std::uint8_t const> bytes = read_file(picture.path);
            if (reads == FloorReads::Loaded)
                benchmark::DoNotOptimize(read_bytes(bytes));
            fill(m_decoded.data(), picture.pixels, gfx::Pixel(n));
            benchmark::ClobberMemory();
            fill(m_frame.data(), m_changed[std::size_t(n)], gfx::Pixel(n));
            benchmark::ClobberMemory();
        }
    }

    std::int64_t changed_pixels() const
    {
        std::int64_t sum = 0;
        for (std::size_t c : m_changed)
            sum += std::int64_t(c);
        return sum;
    }
    std::int64_t file_bytes() const
    {
        return animation::opening_frame_count * m_statue_size + animation::approach_frame_count * m_model_view_size;
    }

private:
    static void fill(gfx::Pixel* at, std::size_t count, gfx::Pixel value)
    {
        static_assert(sizeof(wchar_t) == sizeof(gfx::Pixel));
        std::wmemset(reinterpret_cast<wchar_t*>(at), static_cast<wchar_t>(value), count);
    }

    // open, fstat, pread until the end, close: the loader's system calls for a whole file.
    std::span<std::uint8_t const> read_file(std::string const& path)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        struct stat status { };
        std::size_t done = 0;
        if (::fstat(fd, &status) == 0) {
            m_bytes.resize(std::size_t(status.st_size));
            while (done < m_bytes.size()) {
                ssize_t n = ::pread(fd, m_bytes.data() + done, m_bytes.size() - done, off_t(done));
                if (n <= 0)
                    break;
                done += std::size_t(n);
            }
        }
        ::close(fd);
        return { m_bytes.data(), done };
    }

    void count_changes()
    {
        gfx::PixelBuffer buffer(width, height);
        gfx::Canvas canvas(buffer.view(), gfx::Canvas::FillMode::Plain);
        animation::CanvasSurface surface(canvas);
        std::vector<std::vector<gfx::Pixel>> frames;
        animation::play(surface, assets, [&] {
            std::vector<gfx::Pixel>& frame = frames.emplace_back(std::size_t(width) * height);
            for (int y = 0; y < height; ++y)
                std::memcpy(frame.data() + std::size_t(y) * width, buffer.row(y), std::size_t(width) * sizeof(gfx::Pixel));
        });
        for (std::size_t n = 0; n < frames.size(); ++n) {
            std::vector<gfx::Pixel> const& before = frames[n == 0 ? frames.size() - 1 : n - 1];
            std::size_t changed = 0;
            for (std::size_t i = 0; i < before.size(); ++i)
                changed += before[i] != frames[n][i];
            m_changed.push_back(changed);
        }
        m_statue_size = std::int64_t(std::filesystem::file_size(m_statue.path));
        m_model_view_size = std::int64_t(std::filesystem::file_size(m_model_view.path));
    }

    FloorPicture m_statue;
    FloorPicture m_model_view;
    std::int64_t m_statue_size { 0 };
    std::int64_t m_model_view_size { 0 };
    std::vector<std::size_t> m_changed;
    std::vector<std::uint8_t> m_bytes;
    std::vector<gfx::Pixel> m_decoded;
    std::vector<gfx::Pixel> m_frame;
};

// Made once: counting the changes draws the whole run and keeps its 701 frames meanwhile.
TrueFloor* true_floor(benchmark::State& state)
{
    if (!have_assets(state))
        return nullptr;
    static std::unique_ptr<TrueFloor> floor;
    if (!floor) {
        try {
            floor = std::make_unique<TrueFloor>();
        } catch (gfx::BitmapError const& error) {
            state.SkipWithError(error.message().c_str());
            return nullptr;
        }
    }
    return floor.get();
}

// Argument 0: the strict floor; 1: the files' bytes loaded once more.
void BM_true_floor(benchmark::State& state)
{
    TrueFloor* floor = true_floor(state);
    if (!floor)
        return;
    for (auto _ : state)
        floor->run(state.range(0) == 0 ? FloorReads::Copied : FloorReads::Loaded);
    state.counters["changed_pixels"] = double(floor->changed_pixels());
    state.counters["file_bytes"] = double(floor->file_bytes());
}
BENCHMARK(BM_true_floor)->ArgName("bytes_loaded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The pictures as the headless renderer loads them: kept as their files store them, to be
// drawn from there.
animation::PictureFolder const kept_assets(VARNHOLM_ASSETS_DIR, gfx::TBitmap::Decoding::WhenDrawn);

// A drawing surface over a canvas of its own, as varnholm-render draws headless: a frame at
// a time, each finished where its pause would be.
struct HeadlessSurface {
    gfx::PixelBuffer buffer { width, height };
    gfx::FrameCanvas canvas { buffer.view() };
    animation::FrameCanvasSurface surface { canvas };

    void play() { animation::play(surface, kept_assets, [&] { canvas.finish_frame(); }); }
};

// The same over the canvas the window draws with: clears held back, the canvas flushed as
// each frame is done, pictures decoded as they are loaded.
struct CanvasSurface {
    gfx::PixelBuffer buffer { width, height };
    gfx::Canvas canvas { buffer.view(), gfx::Canvas::FillMode::HoldBackClears };
    animation::CanvasSurface surface { canvas };

    void play() { animation::play(surface, assets, [&] { canvas.flush(); }); }
};

// The whole run as a press of Play draws it, pictures loaded every frame, without the pauses.
// `pixels_written` is how many the frames wrote, against the floor's `changed_pixels` and the
// pictures' decoded pixels.
void BM_whole_run(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    HeadlessSurface target;
    std::int64_t const before = target.canvas.pixels_written();
    for (auto _ : state) {
        target.play();
        benchmark::ClobberMemory();
    }
    state.counters["pixels_written"] = double(target.canvas.pixels_written() - before) / double(state.iterations());
}
BENCHMARK(BM_whole_run)->Unit(benchmark::kMillisecond);

void BM_whole_run_on_canvas(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    CanvasSurface target;
    for (auto _ : state) {
        target.play();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_whole_run_on_canvas)->Unit(benchmark::kMillisecond);

// The whole run and its lower bound in turns, so that both see the same load; "to_floor" is
// the run's time over the floor's.
void whole_run_to_floor(benchmark::State& state, FloorReads reads)
{
    TrueFloor* floor = true_floor(state);
    if (!floor)
        return;
    HeadlessSurface target;
    using Clock = std::chrono::steady_clock;
    Clock::duration run {}, bound {};
    for (auto _ : state) {
        auto start = Clock::now();
        target.play();
        benchmark::ClobberMemory();
        auto middle = Clock::now();
        floor->run(reads);
        run += middle - start;
        bound += Clock::now() - middle;
    }
    auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations()); };
    state.counters["run_ms"] = ms(run);
    state.counters["floor_ms"] = ms(bound);
    state.counters["to_floor"] = double(run.count()) / double(bound.count());
}

// Against the strict floor: the files' bytes only as the kernel copies them in.
void BM_whole_run_to_strict_floor(benchmark::State& state)
{
    whole_run_to_floor(state, FloorReads::Copied);
}
BENCHMARK(BM_whole_run_to_strict_floor)->Unit(benchmark::kMillisecond);

// Against a floor that also loads every byte of the files once.
void BM_whole_run_to_floor(benchmark::State& state)
{
    whole_run_to_floor(state, FloorReads::Loaded);
}
BENCHMARK(BM_whole_run_to_floor)->Unit(benchmark::kMillisecond);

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
