#include "Commands.h"
#include "OutputFile.h"
#include "Progress.h"
#include "RunOptions.h"
#include "WholeFile.h"

#include <animation/Frame.h>
#include <animation/FrameCanvasSurface.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <graphics/FrameCanvas.h>
#include <ui/SystemColors.h>
#include <movie/FramePipeline.h>
#include <movie/WebpMovie.h>
#include <movie/Y4mStream.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace render {

namespace {

// The run's frames as `frames` draws them: the drawing area, first filled with the button
// face an empty window shows, and each frame drawn over the one before, the pixels read only
// once the frame is drawn. The movie gets every pixel from here.
movie::FrameSource headless_frames(animation::PictureFolder const& pictures)
{
    movie::FrameSource source;
    source.width = animation::drawing_area_width;
    source.height = animation::drawing_area_height;
    source.fill = ui::clBtnFace.to_pixel();
    // The pixels are the same every time; the canvas takes them with the first frame.
    auto canvas = std::make_shared<gfx::FrameCanvas>(gfx::PixelView {});
    source.draw = [&pictures, canvas](int n, gfx::PixelBuffer& pixels) -> std::string {
        if (canvas->target().data != pixels.view().data)
            canvas->retarget(pixels.view());
        std::string failure;
        animation::ReportedLoads loads(pictures, [&](std::string const& reason) { failure = reason; });
        animation::FrameCanvasSurface surface(*canvas);
        try {
            animation::draw_frame(surface, loads, n);
        } catch (std::exception const&) {
            // A failed load ends the run with this frame; anything else ends the command.
            if (failure.empty())
                throw;
            surface.finish_frame();
            return failure;
        }
        surface.finish_frame();
        return {};
    };
    return source;
}

// What the workers of a WebP movie may keep, so that the whole movie takes at most 150 MB
// whatever the processors: the rest, some 24 MB (30 with Debian 13's libraries), is the
// program, the pictures and the frames being drawn and written. A worker keeps some 15 MB
// for a full-size movie, so 7 work on a machine of more processors; a smaller movie has more.
constexpr std::size_t webp_workers_memory = std::size_t(112) << 20;

enum class Format { Webp, Y4m };

struct Options {
    RunOptions run;
    std::string out;
    Format format { Format::Webp };
    int fps { 60 };
    double scale { 1.0 };
};

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The output operand, --fps and --scale, and the options every run command takes; on a bad
// one prints the problem and returns nothing.
std::optional<Options> parse_movie_options(Arguments const& args, std::ostream& err)
{
    if (args.operands.empty()) {
        report(err, "movie") << "no output given\n";
        print_usage(err, "movie");
        return std::nullopt;
    }
    if (args.operands.size() > 1) {
        report(err, "movie") << "one output only, not \"" << args.operands[0] << "\" and \"" << args.operands[1] << "\"\n";
        return std::nullopt;
    }
    Options options;
    options.out = args.operands.front();
    std::string extension = lowercase(std::filesystem::path(options.out).extension().string());
    if (options.out == "-" || extension == ".y4m") {
        options.format = Format::Y4m;
    } else if (extension != ".webp") {
        report(err, "movie") << "the output \"" << options.out << "\" must end in .webp or .y4m, or be - for a stream on standard output\n";
        return std::nullopt;
    }
    if (auto fps = args.last("fps")) {
        char const* end = fps->data() + fps->size();
        auto [at, ec] = std::from_chars(fps->data(), end, options.fps);
        if (ec != std::errc() || at != end || options.fps < 1 || options.fps > movie_max_fps) {
            report(err, "movie") << "--fps takes a whole number from 1 to " << movie_max_fps << ", not \"" << *fps << "\"\n";
            return std::nullopt;
        }
    }
    if (auto scale = args.last("scale")) {
        char const* end = scale->data() + scale->size();
        auto [at, ec] = std::from_chars(scale->data(), end, options.scale);
        if (ec != std::errc() || at != end || !(options.scale > 0.0 && options.scale <= 1.0)) {
            report(err, "movie") << "--scale takes a number above 0 and at most 1, not \"" << *scale << "\"\n";
            return std::nullopt;
        }
    }
    // The output is taken above; what is left are the options of every run command.
    auto run = parse_run_options("movie", Arguments { args.options, {} }, err);
    if (!run)
        return std::nullopt;
    options.run = std::move(*run);
    return options;
}

// An output file that could not be written: "cannot write PATH: reason".
class OutputFailed : public std::runtime_error {
public:
    OutputFailed(std::string const& path, std::string const& reason)
        : std::runtime_error("cannot write " + path + ": " + reason)
    {
    }
};

// Standard output that could not be written; run_tool says why, as for every command.
struct StandardOutputFailed { };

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

// A file that could not be written, as every command reports one.
int cannot_create(std::string const& path, int error, std::ostream& err)
{
    report(err, "movie") << "cannot create " << path << ": " << std::strerror(error) << '\n';
    return 1;
}

// Both writers throw OutputFailed or StandardOutputFailed when the output cannot be written.
// A file is written whole or not at all: until the movie is complete, whatever its name
// held stays as it was.
int write_webp(Options const& options, Movie const& m, Outcome& outcome, std::ostream& err)
{
    WholeFile file(options.out);
    if (file.error() != 0)
        return cannot_create(options.out, file.error(), err);
    // A file gets each frame as it is done; a stream, only once the movie is complete.
    int rewrite_error = 0;
    movie::WebpMovie::RewriteStart rewrite_start;
    if (!file.is_stream())
        rewrite_start = [&](std::span<std::uint8_t const> bytes) {
            rewrite_error = file.rewrite_start(reinterpret_cast<char const*>(bytes.data()), bytes.size());
            return rewrite_error == 0;
        };
    movie::WebpMovie webp(m.width, m.height, options.fps, file.stream(), rewrite_start);
    movie::PipelineStages stages;
    stages.make_encoder = movie::WebpFrameEncoder::for_worker;
    stages.worker_memory = movie::webp_worker_memory(m.width, m.height);
    stages.memory_budget = webp_workers_memory;
    stages.consume = [&](movie::EncodedFrame& frame) {
        webp.add(frame);
        if (!file.stream())
            throw OutputFailed(options.out, write_failure(file.stream()));
        outcome.frame_written(frame);
    };
    movie::run_pipeline(m.source, m.width, m.height, m.numbers, stages);
    if (!webp.finish())
        throw OutputFailed(options.out, std::strerror(rewrite_error));
    if (int error = file.commit(); error != 0)
        throw OutputFailed(options.out, std::strerror(error));
    return 0;
}

int write_y4m(Options const& options, Movie const& m, Outcome& outcome, std::ostream& out, std::ostream& err)
{
    bool to_standard_output = options.out == "-";
    std::optional<WholeFile> file;
    if (!to_standard_output) {
        file.emplace(options.out);
        if (file->error() != 0)
            return cannot_create(options.out, file->error(), err);
    }
    std::ostream& target = file ? file->stream() : out;
    if (auto* piped = dynamic_cast<OutputFile*>(&target))
        piped->widen_pipe();
    auto failed = [&]() {
        if (to_standard_output)
            throw StandardOutputFailed {};
        throw OutputFailed(options.out, write_failure(target));
    };
    movie::Y4mStream stream(target, m.width, m.height, options.fps);
    if (!stream.write_header())
        failed();
    movie::PipelineStages stages;
    stages.parts = movie::FrameParts::Whole;
    stages.make_encoder = [] {
        return [](movie::FramePart& part, movie::EncodedFrame& encoded) { movie::Y4mStream::convert(part.pixels, encoded.bytes); };
    };
    stages.consume = [&](movie::EncodedFrame& frame) {
        if (!stream.write_frame(frame.bytes))
            failed();
        outcome.frame_written(frame);
    };
    // The stream is bound by memory, not by the processors: past about eight workers their
    // canvases and frames crowd each other out of the cache, and every frame costs more.
    int workers = std::min(8, movie::available_processors());
    movie::run_pipeline(m.source, m.width, m.height, m.numbers, stages, workers);
    if (!target.flush())
        failed();
    if (file) {
        if (int error = file->commit(); error != 0)
            throw OutputFailed(options.out, std::strerror(error));
    }
    return 0;
}

}

int run_movie(Arguments const& args, std::ostream& out, std::ostream& err)
{
    auto options = parse_movie_options(args, err);
    if (!options)
        return 2;

    std::vector<int> numbers = options->run.frames.numbers();
    auto scaled = [&](int size) { return std::max(1, int(std::lround(size * options->scale))); };
    Movie m { headless_frames(options->run.pictures), scaled(animation::drawing_area_width), scaled(animation::drawing_area_height), numbers };
    Outcome outcome { Progress(err, numbers.size()), -1, {} };
    // By the time this runs the file being written, if any, has gone with its WholeFile;
    // what is left is to end the progress line before the message.
    auto abandon = [&]() { outcome.progress.finish(); };
    int status = 0;
    try {
        status = options->format == Format::Webp ? write_webp(*options, m, outcome, err) : write_y4m(*options, m, outcome, out, err);
    } catch (OutputFailed const& failure) {
        abandon();
        report(err, "movie") << failure.what() << '\n';
        return 1;
    } catch (StandardOutputFailed const&) {
        abandon();
        return 1;
    } catch (...) {
        // Memory running out or libwebp failing: run_tool reports it.
        abandon();
        throw;
    }
    outcome.progress.finish();
    if (status == 0 && outcome.failed_frame >= 0) {
        report(err, "movie") << "frame " << outcome.failed_frame << ": " << outcome.message << '\n';
        return 1;
    }
    return status;
}

}
