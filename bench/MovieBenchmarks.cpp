// The movie of the whole run, next to drawing its frames alone. Run from any directory: the
// pictures are loaded from assets/ and the movie is written to a temporary folder.

#include "DefaultPictures.h"
#include "support/TempDir.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PictureSource.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <ui/SystemColors.h>
#include <movie/FramePipeline.h>
#include <movie/WebpMovie.h>
#include <render/Commands.h>
#include <render/OutputFile.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <streambuf>
#include <sched.h>
#include <spawn.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
    gfx::PixelBuffer buffer(width, height, ui::clBtnFace.to_pixel());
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

// Writes in pieces of 64 KiB, as standard output did before it passed large writes on whole.
class PiecesOf64KiB : public std::streambuf {
public:
    explicit PiecesOf64KiB(int fd)
        : m_fd(fd)
    {
        setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain()
    {
        for (char const* next = pbase(); next < pptr();) {
            ssize_t n = ::write(m_fd, next, std::size_t(pptr() - next));
            if (n <= 0)
                return false;
            next += n;
        }
        setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
        return true;
    }

    int m_fd;
    std::array<char, 1 << 16> m_bytes;
};

// `movie - | cat >/dev/null`: the whole stream through a pipe to a reader that takes 128 KiB
// a read, as cat does. Argument 0: written in 64 KiB pieces into a pipe of the default size,
// as before; 1: through the tool's standard output, which widens the pipe and passes each
// frame on whole.
void BM_movie_y4m_pipe(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    bool tool_output = state.range(0) == 1;
    std::vector<std::string> const args { "movie", "-", "--dir", VARNHOLM_ASSETS_DIR };
    std::int64_t received = 0;
    for (auto _ : state) {
        int ends[2];
        if (::pipe(ends) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::thread reader([&, from = ends[0]] {
            std::vector<char> buffer(1 << 17);
            for (ssize_t n; (n = ::read(from, buffer.data(), buffer.size())) > 0;)
                received += n;
        });
        std::ostringstream err;
        int status;
        if (tool_output) {
            render::OutputFile out(ends[1]);
            status = render::run_tool(args, out, err);
        } else {
            PiecesOf64KiB pieces(ends[1]);
            std::ostream out(&pieces);
            status = render::run_tool(args, out, err);
        }
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
        if (status != 0)
            state.SkipWithError(err.str().c_str());
    }
    state.SetBytesProcessed(received);
}
BENCHMARK(BM_movie_y4m_pipe)->ArgName("tool_output")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// The run's frames drawn with the default pictures, each on its own.
movie::FrameSource default_picture_frames()
{
    movie::FrameSource source;
    source.width = width;
    source.height = height;
    source.draw = [](int n, gfx::PixelBuffer& pixels) {
        gfx::Canvas canvas(pixels.view());
        animation::CanvasSurface surface(canvas);
        animation::draw_frame(surface, assets, n);
        return std::string();
    };
    return source;
}

std::vector<int> every_frame()
{
    std::vector<int> numbers(animation::frame_count);
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

// For comparison: every frame encoded whole with the same settings, as a movie without
// the differences between frames would hold them; `total_MB` is their size together.
void BM_webp_whole_frames(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    movie::FrameSource const source = default_picture_frames();
    std::vector<int> const numbers = every_frame();
    std::int64_t total = 0;
    movie::PipelineStages stages;
    stages.parts = movie::FrameParts::Whole;
    stages.make_encoder = movie::WebpFrameEncoder::for_worker;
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

// How the whole run's frames are encoded in BM_webp_encode's processes.
enum class Encoding {
    FreshEncoders = 0, // a fresh encoder, picture and writer for every frame, as before
    KeptEncoders = 1,  // each worker's encoder kept from frame to frame
    KeptBlocks = 2,    // that, and glibc keeping freed blocks, as varnholm-render runs
};

// The whole run's frames encoded as the movie encodes them, each against the one before,
// in this process; for BM_webp_encode, which starts a process for each.
int encode_the_run(Encoding encoding)
{
    if (encoding == Encoding::KeptBlocks)
        movie::keep_freed_blocks();
    movie::FrameSource const source = default_picture_frames();
    std::vector<int> const numbers = every_frame();
    movie::PipelineStages stages;
    if (encoding == Encoding::FreshEncoders)
        stages.make_encoder = [] {
            return [](movie::FramePart& part, movie::EncodedFrame& out) { movie::WebpFrameEncoder().encode(part, out); };
        };
    else
        stages.make_encoder = movie::WebpFrameEncoder::for_worker;
    stages.consume = [](movie::EncodedFrame&) {};
    movie::run_pipeline(source, width, height, numbers, stages);
    return 0;
}

// Each iteration a fresh process, as each movie is: within one process the allocator soon
// keeps what it has been given, and the cost of a fresh picture per frame no longer shows.
// The counters are the child's whole CPU time and the part of it in the kernel; the bytes
// are the same in every case.
void BM_webp_encode(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    std::string mode = "--encode-the-run=" + std::to_string(state.range(0));
    char* argv[] { const_cast<char*>("movie_bench"), mode.data(), nullptr };
    auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    double cpu = 0, kernel = 0;
    for (auto _ : state) {
        pid_t child = -1;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start a process");
            return;
        }
        int status = 0;
        rusage usage {};
        ::wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the encoding process failed");
            return;
        }
        cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
        kernel += seconds(usage.ru_stime);
    }
    state.counters["process_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["kernel_s"] = benchmark::Counter(kernel, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_webp_encode)->ArgName("encoding")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr std::string_view movie_to_option = "--movie-to=";

// `varnholm-render movie` into `path` in this process, set up as the tool sets itself up; for
// BM_movie_peak_memory, which starts a process for each.
int write_the_movie(std::string const& path)
{
    movie::keep_freed_blocks();
    std::ostringstream out, err;
    std::vector<std::string> const args { "movie", path, "--dir", VARNHOLM_ASSETS_DIR };
    return render::run_tool(args, out, err);
}

// The whole lossless movie in a process of its own on the first `processors` of this one's
// (0: all of them): `peak_MB` is the most memory it held at once, which must stay within
// about 150 MB however many processors there are, and `seconds` how long it took.
void BM_movie_peak_memory(benchmark::State& state)
{
    if (!have_assets(state))
        return;
    cpu_set_t all;
    if (::sched_getaffinity(0, sizeof all, &all) != 0) {
        state.SkipWithError("cannot read the affinity mask");
        return;
    }
    cpu_set_t some = all;
    if (int wanted = int(state.range(0)); wanted > 0) {
        if (CPU_COUNT(&all) < wanted) {
            state.SkipWithError("fewer processors than that here");
            return;
        }
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; taken < wanted; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
    }
    test_support::TempDir dir;
    std::string mode = std::string(movie_to_option) + (dir.path() / "fly-in.webp").string();
    char* argv[] { const_cast<char*>("movie_bench"), mode.data(), nullptr };
    double peak_kb = 0, seconds = 0;
    for (auto _ : state) {
        // The child takes the mask it is started with.
        ::sched_setaffinity(0, sizeof some, &some);
        auto start = std::chrono::steady_clock::now();
        pid_t child = -1;
        int spawned = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ);
        ::sched_setaffinity(0, sizeof all, &all);
        if (spawned != 0) {
            state.SkipWithError("cannot start a process");
            return;
        }
        int status = 0;
        rusage usage {};
        ::wait4(child, &status, 0, &usage);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the movie failed");
            return;
        }
        peak_kb = std::max(peak_kb, double(usage.ru_maxrss));
    }
    state.counters["processors"] = CPU_COUNT(&some);
    state.counters["peak_MB"] = peak_kb / 1024;
    state.counters["seconds"] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_movie_peak_memory)->ArgName("processors")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}

int main(int argc, char** argv)
{
    constexpr std::string_view encode_the_run_option = "--encode-the-run=";
    if (argc == 2 && std::string_view(argv[1]).starts_with(encode_the_run_option))
        return encode_the_run(Encoding(std::atoi(argv[1] + encode_the_run_option.size())));
    if (argc == 2 && std::string_view(argv[1]).starts_with(movie_to_option))
        return write_the_movie(std::string(argv[1] + movie_to_option.size()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
