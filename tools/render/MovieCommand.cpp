#include "MovieCommand.h"

#include "FrameList.h"

#include <animation/CanvasSurface.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <graphics/Error.h>
#include <movie/FramePipeline.h>
#include <movie/WebpMovie.h>
#include <movie/Y4mStream.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace render {

namespace {

constexpr char movie_usage[] = R"(usage: varnholm-render movie OUT.webp [--frames LIST] [--fps N] [--scale F]
       varnholm-render movie OUT.y4m [--frames LIST] [--fps N] [--scale F]
       varnholm-render movie - [--frames LIST] [--fps N] [--scale F]
Writes the run's frames, in the run's order, as one movie.
  OUT.webp      an animated lossless WebP that loops; at scale 1 every frame is exactly the
                picture `frames` writes for it
  OUT.y4m, -    a YUV4MPEG2 stream, 4:4:4, to the file or to standard output, for a video
                encoder, e.g.  varnholm-render movie - | ffmpeg -i - fly-in.mp4
                (add -pix_fmt yuv420p for players that only take 4:2:0 video)
                Colours are converted with the BT.601 matrix to limited range (Y 16-235),
                which is what ffmpeg assumes for such a stream.
  --frames LIST the frames to include, numbers and ranges from 0 to 700 (default all);
                every fourth frame, for instance: --frames $(seq -s, 0 4 700)
  --fps N       frames a second, 1 to 240 (default 60). The program itself drew each frame
                as fast as the machine allowed and then counted down a fixed busy loop, so
                its pace depended on the machine; the movie's pace is chosen here.
  --scale F     a smaller movie, F times the size, 0 < F <= 1 (default 1): each pixel is the
                mean of the area it covers (a box filter). At 1 nothing is resampled.
A picture that cannot be loaded ends the movie with the frame it stopped, drawn as far as
it got, as the window shows it; the message goes to standard error and the status is 1.
On a terminal, standard error shows the frames done so far and the time taken.
)";

constexpr int source_width = 1024;
constexpr int source_height = 768;
constexpr gfx::Pixel window_background = gfx::make_pixel(212, 208, 200);

// The run's frames as `frames` draws them: the client area, first filled with the
// window's background, and each frame drawn over it on its own. The movie gets every
// pixel from here.
movie::FrameSource headless_frames()
{
    movie::FrameSource source;
    source.width = source_width;
    source.height = source_height;
    source.fill = window_background;
    source.draw = [](int n, gfx::PixelBuffer& pixels) -> std::string {
        gfx::Canvas canvas(pixels.view());
        animation::CanvasSurface surface(canvas);
        try {
            animation::draw_frame(surface, n);
        } catch (gfx::BitmapError const& error) {
            return gfx::message_box_text(error.message());
        }
        return {};
    };
    return source;
}

enum class Format { Webp, Y4m };

struct Options {
    std::string out;
    Format format { Format::Webp };
    FrameList frames = FrameList::all();
    int fps { 60 };
    double scale { 1.0 };
};

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Parses the arguments; on a bad one prints the problem and returns nothing. Sets `help`
// instead when asked for it.
std::optional<Options> parse_options(std::span<std::string const> args, std::ostream& err, bool& help)
{
    Options options;
    bool have_out = false;
    auto fail = [&](std::string const& problem) {
        err << "varnholm-render movie: " << problem << '\n';
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            return std::nullopt;
        }
        if (arg == "--frames" || arg == "--fps" || arg == "--scale") {
            if (i + 1 >= args.size())
                return fail(arg + " needs a value");
            std::string const& value = args[++i];
            char const* begin = value.data();
            char const* end = begin + value.size();
            if (arg == "--frames") {
                std::string error;
                auto list = FrameList::parse(value, error);
                if (!list)
                    return fail(error);
                options.frames = *list;
            } else if (arg == "--fps") {
                auto [at, ec] = std::from_chars(begin, end, options.fps);
                if (ec != std::errc() || at != end || options.fps < 1 || options.fps > 240)
                    return fail("--fps takes a whole number from 1 to 240, not \"" + value + "\"");
            } else {
                auto [at, ec] = std::from_chars(begin, end, options.scale);
                if (ec != std::errc() || at != end || !(options.scale > 0.0 && options.scale <= 1.0))
                    return fail("--scale takes a number above 0 and at most 1, not \"" + value + "\"");
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return fail("unknown argument \"" + arg + "\"");
        if (have_out)
            return fail("one output only, not \"" + options.out + "\" and \"" + arg + "\"");
        std::string extension = lowercase(std::filesystem::path(arg).extension().string());
        if (arg == "-" || extension == ".y4m")
            options.format = Format::Y4m;
        else if (extension == ".webp")
            options.format = Format::Webp;
        else
            return fail("the output \"" + arg + "\" must end in .webp or .y4m, or be - for a stream on standard output");
        options.out = arg;
        have_out = true;
    }
    if (!have_out)
        return fail("no output given\n" + std::string(movie_usage));
    return options;
}

// Frames done, of how many, and the time so far, on one line of a terminal rewritten in
// place; at most ten times a second, as a stream can run at thousands of frames a second.
class Progress {
public:
    Progress(std::ostream& err, bool shown, std::size_t total)
        : m_err(err)
        , m_shown(shown)
        , m_total(total)
    {
    }

    void frame_done(int number)
    {
        ++m_done;
        m_last = number;
        if (m_shown && (m_done == m_total || std::chrono::steady_clock::now() - m_printed >= std::chrono::milliseconds(100)))
            print();
    }

    // Ends the progress line with the last frame done, so that a message or the shell
    // prompt starts on a new line.
    void finish()
    {
        if (!m_shown || m_done == 0)
            return;
        if (m_printed_done != m_done)
            print();
        m_err << '\n';
        m_shown = false;
    }

private:
    std::ostream& m_err;
    bool m_shown;
    std::size_t m_total;
    std::size_t m_done { 0 };
    std::size_t m_printed_done { 0 };
    int m_last { 0 };
    std::chrono::steady_clock::time_point m_start { std::chrono::steady_clock::now() };
    std::chrono::steady_clock::time_point m_printed {};

    void print()
    {
        m_printed = std::chrono::steady_clock::now();
        m_printed_done = m_done;
        char line[96];
        std::snprintf(line, sizeof line, "\rframe %d (%zu of %zu), %.1f s", m_last, m_done, m_total, std::chrono::duration<double>(m_printed - m_start).count());
        m_err << line << std::flush;
    }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What happens to every frame once it is in the movie: the progress line, and a failed
// load kept to be reported when the movie so far is finished.
struct Outcome {
    Progress progress;
    int failed_frame { -1 };
    std::string message;

    void frame_written(movie::EncodedFrame const& frame)
    {
        progress.frame_done(frame.number);
        if (!frame.error.empty()) {
            failed_frame = frame.number;
            message = frame.error;
        }
    }
};

struct Movie {
    movie::FrameSource source;
    int width;
    int height;
    std::span<int const> numbers;
};

// Both writers throw std::runtime_error when the output cannot be written.
int write_webp(Options const& options, Movie const& m, Outcome& outcome, std::ostream& err)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(options.out.c_str(), "wb"));
    if (!file) {
        err << "varnholm-render movie: cannot create \"" << options.out << "\": " << std::strerror(errno) << '\n';
        return 2;
    }
    movie::WebpMovie webp(m.width, m.height, options.fps);
    movie::PipelineStages stages;
    stages.encode = movie::encode_webp_frame;
    stages.consume = [&](movie::EncodedFrame& frame) {
        webp.add(frame);
        outcome.frame_written(frame);
    };
    movie::run_pipeline(m.source, m.width, m.height, m.numbers, stages);
    std::string error = webp.write(file.get());
    if (std::fclose(file.release()) != 0 && error.empty())
        error = "cannot write \"" + options.out + "\"";
    if (!error.empty())
        throw std::runtime_error(error);
    return 0;
}

int write_y4m(Options const& options, Movie const& m, Outcome& outcome, std::ostream& out, std::ostream& err)
{
    std::ofstream file;
    std::ostream* target = &out;
    if (options.out != "-") {
        file.open(options.out, std::ios::binary | std::ios::trunc);
        if (!file) {
            err << "varnholm-render movie: cannot create \"" << options.out << "\": " << std::strerror(errno) << '\n';
            return 2;
        }
        target = &file;
    }
    std::string const cannot_write = "cannot write " + (options.out == "-" ? std::string("the stream") : "\"" + options.out + "\"");
    movie::Y4mStream stream(*target, m.width, m.height, options.fps);
    if (!stream.write_header())
        throw std::runtime_error(cannot_write);
    movie::PipelineStages stages;
    stages.uses_previous = false;
    stages.encode = [](gfx::PixelBuffer const& frame, gfx::PixelBuffer const*, movie::EncodedFrame& encoded) {
        encoded.area = { 0, 0, frame.width(), frame.height() };
        movie::Y4mStream::convert(frame, encoded.bytes);
    };
    stages.consume = [&](movie::EncodedFrame& frame) {
        if (!stream.write_frame(frame.bytes))
            throw std::runtime_error(cannot_write);
        outcome.frame_written(frame);
    };
    // The stream is bound by memory, not by the processors: past about eight workers their
    // canvases and frames crowd each other out of the cache, and every frame costs more.
    int workers = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    movie::run_pipeline(m.source, m.width, m.height, m.numbers, stages, workers);
    if (file.is_open())
        file.close();
    if (!*target)
        throw std::runtime_error(cannot_write);
    return 0;
}

}

int run_movie(std::span<std::string const> args, std::ostream& out, std::ostream& err)
{
    bool help = false;
    auto options = parse_options(args, err, help);
    if (help) {
        out << movie_usage;
        return out ? 0 : 1;
    }
    if (!options)
        return 2;

    std::vector<int> numbers;
    for (int n = 0; n < animation::frame_count; ++n) {
        if (options->frames.contains(n))
            numbers.push_back(n);
    }
    Movie m { headless_frames(), std::max(1, int(std::lround(source_width * options->scale))), std::max(1, int(std::lround(source_height * options->scale))), numbers };
    // Progress only where a person watches: this process's standard error on a terminal.
    Outcome outcome { Progress(err, &err == &std::cerr && ::isatty(STDERR_FILENO), numbers.size()), -1, {} };
    int status = 0;
    try {
        status = options->format == Format::Webp ? write_webp(*options, m, outcome, err) : write_y4m(*options, m, outcome, out, err);
    } catch (std::exception const& error) {
        outcome.progress.finish();
        err << "varnholm-render movie: " << error.what() << '\n';
        if (options->out != "-") {
            std::error_code ignored;
            std::filesystem::remove(options->out, ignored);
        }
        return 1;
    }
    outcome.progress.finish();
    if (status == 0 && outcome.failed_frame >= 0) {
        err << "frame " << outcome.failed_frame << ": " << outcome.message << '\n';
        return 1;
    }
    return status;
}

}
