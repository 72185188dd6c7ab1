// The commands of varnholm-render run in-process through its command table.

#include "support/BmpBuilder.h"
#include "support/TempDir.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <ui/SystemColors.h>
#include <png/Png.h>
#include <render/Commands.h>
#include <varnholm/Version.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;
using test_support::TempDir;

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// Hands the arguments to the tool without a program name in front, with string streams in place of
// standard output and standard error, so a test sees both texts and the exit status without
// starting a process.
CommandResult run(std::vector<std::string> const& args)
{
    std::ostringstream out, err;
    int status = render::run_tool(args, out, err);
    return { status, out.str(), err.str() };
}

std::size_t count_lines(std::string const& text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

// The red, green and blue of one pixel of a PNG, as text.
std::string rgb(png::Image const& image, int x, int y)
{
    // Four bytes per pixel, rows top to bottom without padding: (520, 384) in a picture 1024 wide
    // is at (384 * 1024 + 520) * 4 = 1574944. The fourth byte, alpha, is left out. Nothing checks
    // x and y, so they must lie inside the image.
    std::uint8_t const* p = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class PictureCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // The rows are given in stored order, bottom row first, and each pixel as blue, green,
        // red.
        m_dir.write("rgb.bmp", BmpBuilder(3, 2, 24).rows({ { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 9, 8, 7, 6, 5, 4, 3, 2, 1 } }).build());
        // The run 4, 0 fills the first stored row with palette entry 0, and 0, 1 ends the bitmap,
        // so the second row has no data of its own. The RLE4 file holds just the end mark.
        m_dir.write("rle8.bmp", BmpBuilder(4, 2, 8).compression(test_support::bi_rle8).palette({ 0xFF0000 }).pixels({ 4, 0, 0, 1 }).build());
        m_dir.write("rle4.bmp", BmpBuilder(4, 2, 4).compression(test_support::bi_rle4).palette({ 0xFF0000 }).pixels({ 0, 1 }).build());
        // The height of -1 marks rows stored top-down; check prints it as 1 and adds the word. The
        // masks give red 5 bits, green 6 and blue 5.
        m_dir.write("fields.bmp", BmpBuilder(1, -1, 16).compression(test_support::bi_bitfields).masks(0xF800, 0x07E0, 0x001F).rows({ { 0, 0 } }).build());
        m_dir.write("empty.bmp", {});
        // The format requires one plane, so 3 makes a file that opens but is refused. The next
        // file has the signature but ends inside its header, which gives a read error instead.
        m_dir.write("planes.bmp", BmpBuilder(1, 1, 24).planes(3).build());
        m_dir.write("short.bmp", Bytes { 'B', 'M', 0 });
    }

    std::string path(char const* name) const { return (m_dir.path() / name).string(); }

    TempDir m_dir;
};

TEST_F(PictureCommands, CheckDescribesEachFileOrGivesTheMessageBoxText)
{
    // One result line per file, in the order given. An empty file counts as a picture, not as a
    // failure, so the status stays 0.
    CommandResult r = run({ "check", path("rgb.bmp"), path("rle8.bmp"), path("rle4.bmp"), path("fields.bmp"), path("empty.bmp") });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
        path("rgb.bmp") + ": 3 x 2, 24 bits per pixel\n"
            + path("rle8.bmp") + ": 4 x 2, 8 bits per pixel, RLE8\n"
            + path("rle4.bmp") + ": 4 x 2, 4 bits per pixel, RLE4\n"
            + path("fields.bmp") + ": 1 x 1, 16 bits per pixel, bit fields, top-down\n"
            + path("empty.bmp") + ": empty\n");

    // A failed file does not stop the command: the good one after it is still described, and the
    // failures show in the status.
    CommandResult failing = run({ "check", path("missing.bmp"), path("rgb.bmp"), path("planes.bmp"), path("short.bmp") });
    EXPECT_EQ(failing.status, 1);
    // Standard output carries the loader's text with a full stop. Standard error gives the reason:
    // the system's own words when the file cannot be opened, the loader's text when its content is
    // bad.
    EXPECT_EQ(failing.out,
        path("missing.bmp") + ": Impossible d'ouvrir le fichier " + path("missing.bmp") + ".\n"
            + path("rgb.bmp") + ": 3 x 2, 24 bits per pixel\n"
            + path("planes.bmp") + ": Image bitmap incorrecte.\n"
            + path("short.bmp") + ": Erreur de lecture du flux.\n");
    // And for the person at the terminal, each failure with its reason.
    EXPECT_EQ(failing.err,
        "varnholm-render check: cannot open " + path("missing.bmp") + ": No such file or directory\n"
            + "varnholm-render check: cannot load " + path("planes.bmp") + ": Image bitmap incorrecte\n"
            + "varnholm-render check: cannot load " + path("short.bmp") + ": Erreur de lecture du flux\n");

    // A folder opens, but is no picture.
    CommandResult folder = run({ "check", m_dir.path().string() });
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "varnholm-render check: cannot open " + m_dir.path().string() + ": Is a directory\n");
}

TEST_F(PictureCommands, DecodeWritesTheRgbPixels)
{
    CommandResult r = run({ "decode", path("rgb.bmp"), path("out.png") });
    ASSERT_EQ(r.status, 0) << r.err;
    std::optional<png::Image> image = png::read_rgba(path("out.png"));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 3);
    ASSERT_EQ(image->height, 2);
    // Top row is the second stored row: 9 8 7 stored blue first, so red 7.
    std::vector<std::uint8_t> expected = {
        7, 8, 9, 255, 4, 5, 6, 255, 1, 2, 3, 255,
        3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255,
    };
    EXPECT_EQ(image->rgba, expected);
}

TEST_F(PictureCommands, DecodeOfAnEmptyPictureWritesNothing)
{
    // Status 0 without a file: a caller that needs to know whether there is a PNG cannot go by the
    // status alone.
    CommandResult r = run({ "decode", path("empty.bmp"), path("out.png") });
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("empty"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path("out.png")));
}

TEST_F(PictureCommands, DecodeFailuresExitWithStatus1)
{
    CommandResult missing = run({ "decode", path("missing.bmp"), path("out.png") });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "varnholm-render decode: cannot open " + path("missing.bmp") + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(path("out.png")));

    // decode does not make the folders on the way to its output file, unlike frames with its --out
    // folder.
    CommandResult unwritable = run({ "decode", path("rgb.bmp"), path("no/such/dir/out.png") });
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
        "varnholm-render decode: cannot create " + path("no/such/dir/out.png") + ": No such file or directory\n");
}

TEST_F(PictureCommands, DecodeToADashWritesThePngToStandardOutput)
{
    CommandResult r = run({ "decode", path("rgb.bmp"), "-" });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The captured text holds raw PNG bytes. It is written to a file so that the reader used for
    // files on disk can check it; write returns the path.
    std::string copy = m_dir.write("stdout.png", Bytes(r.out.begin(), r.out.end()));
    std::optional<png::Image> image = png::read_rgba(copy);
    ASSERT_TRUE(image) << "standard output is no PNG";
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(rgb(*image, 0, 0), "7,8,9");
    EXPECT_FALSE(std::filesystem::exists(path("-")));

    // Nothing to write: standard output stays empty, and the note goes to standard error.
    CommandResult empty = run({ "decode", path("empty.bmp"), "-" });
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
    // With a file name as output the same note goes to standard output; here it would end up where
    // the PNG is expected.
    EXPECT_NE(empty.err.find("empty"), std::string::npos);
}

// The run's pictures in a folder of their own, and a folder for the frames written.
class RunCommands : public testing::Test {
protected:
    // With model false the second picture is missing, so frames 0 to 500 still draw and frame 501
    // is the first to fail.
    void with_pictures(bool model = true)
    {
        m_pictures.write(animation::statue_file_name, test_support::solid_bmp24(3, 2, 200, 10, 20));
        if (model)
            m_pictures.write(animation::model_view_file_name, test_support::solid_bmp24(4, 3, 30, 40, 250));
    }

    std::string pictures() const { return m_pictures.path().string(); }
    std::string out() const { return m_out.path().string(); }
    std::string written(char const* name) const { return (m_out.path() / name).string(); }

    // Separate from the output folder, so that a listing of that folder shows nothing but files
    // the command wrote.
    TempDir m_pictures;
    TempDir m_out;
};

TEST_F(RunCommands, TracePrintsTheListedFramesOnly)
{
    with_pictures();
    CommandResult r = run({ "trace", "--frames", "0,700", "--dir", pictures() });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Each call is one line: a word for its kind, then its numbers. A picture is named by its
    // role, statue or model, rather than by its file.
    EXPECT_TRUE(r.out.starts_with("frame 0\npen 0 0 0\nbrush 0 0 0\nrect 0 0 1024 768\ndraw 300 380 statue\npen 116 113 110\n")) << r.out.substr(0, 200);
    std::size_t at = r.out.find("frame 700\n");
    ASSERT_NE(at, std::string::npos);
    // The search starts at 1 to skip the header of frame 0 at position 0; the next header found
    // has to be that of frame 700.
    EXPECT_EQ(r.out.find("frame ", 1), at) << "a frame between 0 and 700 was printed";
    EXPECT_TRUE(r.out.ends_with("rect 1015 89 25 679\nstretch 1015 89 25 679 model\n"));
    // 1 + 166 calls for the opening frame, 1 + 109 for the approach frame.
    EXPECT_EQ(count_lines(r.out), 167u + 110u);
}

TEST_F(RunCommands, TraceStopsAtAFailedLoad)
{
    with_pictures(false);
    // The range crosses from the last opening frame, 500, into the first approach frame, 501,
    // where the missing picture is needed.
    CommandResult r = run({ "trace", "--frames", "500-510", "--dir", pictures() });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("frame 500\n"), std::string::npos);
    // If frame 501 is not in the output, find returns npos and substr throws, which fails the
    // test.
    std::string tail = r.out.substr(r.out.find("frame 501\n"));
    // The frame line, the clear, four buildings, then the error where the grey box would follow.
    EXPECT_EQ(count_lines(tail), 1u + 3u + 17u + 3u * 29u + 1u);
    // The leading line break makes sure the error stands on a line of its own. Of frame 501's 109
    // calls 107 are printed; the box and the picture are not.
    EXPECT_TRUE(tail.ends_with("\nerror Impossible d'ouvrir le fichier " + pictures() + "/vuetresbeaumodele2.bmp\n")) << tail;
    EXPECT_EQ(tail.find("stretch"), std::string::npos);
    EXPECT_EQ(r.out.find("frame 502"), std::string::npos);
    EXPECT_EQ(r.err,
        "varnholm-render trace: frame 501: cannot open " + pictures() + "/vuetresbeaumodele2.bmp: No such file or directory\n");
}

TEST_F(RunCommands, TraceWithoutPicturesStopsAfterTheFirstClear)
{
    // Without --frames the trace begins at frame 0. The clear is drawn before the statue is
    // loaded, so its three calls appear ahead of the error.
    CommandResult r = run({ "trace", "--dir", pictures() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "frame 0\npen 0 0 0\nbrush 0 0 0\nrect 0 0 1024 768\nerror Impossible d'ouvrir le fichier " + pictures() + "/VHstatueliberte3.bmp\n");
}

TEST_F(RunCommands, FramesWritesTheListedFramesAsPng)
{
    with_pictures();
    CommandResult r = run({ "frames", "--frames", "0,700", "--out", out(), "--dir", pictures() });
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(out()))
        names.push_back(entry.path().filename().string());
    // A directory listing comes in no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "frame-000.png", "frame-700.png" }));

    auto first = png::read_rgba(written("frame-000.png"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, animation::drawing_area_width);
    EXPECT_EQ(first->height, animation::drawing_area_height);
    EXPECT_EQ(rgb(*first, 0, 0), "0,0,0");
    EXPECT_EQ(rgb(*first, 300, 380), "200,10,20");
    EXPECT_EQ(rgb(*first, 520, 384), "116,113,110");
    // The clear covers the whole canvas.
    EXPECT_EQ(rgb(*first, animation::drawing_area_width - 1, animation::drawing_area_height - 1), "0,0,0");
    auto last = png::read_rgba(written("frame-700.png"));
    ASSERT_TRUE(last);
    // The centre now shows the stretched picture; column 25 keeps the grey of the box, since the
    // mirrored picture starts one column further right.
    EXPECT_EQ(rgb(*last, 520, 384), "30,40,250");
    EXPECT_EQ(rgb(*last, 25, 384), "128,128,128");
}

// The command draws the listed frames one after another on one canvas; each file must hold
// exactly the frame as drawn alone on a canvas that writes every pixel of every fill.
TEST_F(RunCommands, FramesInARowMatchEachFrameDrawnAlone)
{
    with_pictures();
    // 499-502 crosses the change from opening to approach frames, and the jumps from 1 to 250 and
    // from 502 to 699 put quite different frames after each other on the shared canvas.
    CommandResult r = run({ "frames", "--frames", "0,1,250,499-502,699,700", "--out", out(), "--dir", pictures() });
    ASSERT_EQ(r.status, 0) << r.err;
    int const width = animation::drawing_area_width, height = animation::drawing_area_height;
    for (int n : { 0, 1, 250, 499, 500, 501, 502, 699, 700 }) {
        SCOPED_TRACE("frame " + std::to_string(n));
        // A fresh buffer for each round, so nothing of another frame can be in the expected
        // picture.
        gfx::PixelBuffer alone(width, height, ui::clBtnFace.to_pixel());
        gfx::Canvas canvas(alone.view(), gfx::Canvas::FillMode::Plain);
        animation::CanvasSurface surface(canvas);
        animation::draw_frame(surface, animation::PictureFolder(pictures()), n);

        char name[32];
        std::snprintf(name, sizeof name, "frame-%03d.png", n);
        auto image = png::read_rgba(written(name));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, width);
        ASSERT_EQ(image->height, height);
        // Differences are counted and checked once; a check per pixel could print up to 786432
        // failures for one frame.
        long differ = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t const* p = &image->rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
                differ += gfx::make_pixel(p[0], p[1], p[2]) != alone.pixel(x, y);
            }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(RunCommands, FramesWritesAFailedFrameAsFarAsItGot)
{
    with_pictures(false);
    CommandResult r = run({ "frames", "--frames", "501", "--out", out(), "--dir", pictures() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        "varnholm-render frames: frame 501: cannot open " + pictures() + "/vuetresbeaumodele2.bmp: No such file or directory\n");
    // The file is written in spite of the failure, so its presence does not mean the frame is
    // complete; the status tells that.
    auto image = png::read_rgba(written("frame-501.png"));
    ASSERT_TRUE(image);
    // Building A is drawn in mid grey where the picture would have gone; the rest is black.
    EXPECT_EQ(rgb(*image, 520, 384), "128,128,128");
    EXPECT_EQ(rgb(*image, 300, 700), "0,0,0");
}

TEST_F(RunCommands, BadArgumentsAreRefusedClearly)
{
    with_pictures();
    // An existing file serves as the wrong kind of path for both --dir and --out, while missing
    // must stay uncreated through the whole test.
    std::string plain_file = m_out.write("plain-file", { 'x' });
    std::string missing = (m_out.path() / "missing-folder").string();
    struct Case {
        std::vector<std::string> args;
        // A fragment looked for in standard error, so a case can give the whole line or only the
        // telling part.
        std::string message;
    };
    Case const cases[] {
        { {}, "usage:" },
        { { "paint" }, "unknown command \"paint\"" },
        { { "trace", "--frames", "701" }, "unknown frame 701 (frames are 0 to 700)" },
        { { "trace", "--frames=701" }, "varnholm-render trace: unknown frame 701 (frames are 0 to 700)" },
        { { "trace", "--frames", "3-1" }, "runs backwards" },
        { { "trace", "--frames", "1,,2" }, "malformed frame list item" },
        { { "trace", "--frames", "x" }, "malformed frame list item \"x\"" },
        { { "trace", "--frames" }, "varnholm-render trace: --frames needs a value" },
        { { "trace", "--out", "." }, "varnholm-render trace: unknown argument \"--out\"" },
        { { "trace", "--dir" }, "varnholm-render trace: --dir needs a value" },
        { { "trace", "--dir", missing }, "varnholm-render trace: picture folder \"" + missing + "\" does not exist" },
        { { "trace", "--dir=" + missing }, "varnholm-render trace: picture folder \"" + missing + "\" does not exist" },
        { { "trace", "stray" }, "varnholm-render trace: unknown argument \"stray\"" },
        { { "trace", "--help=yes" }, "varnholm-render trace: --help takes no value" },
        { { "frames", "--dir", plain_file, "--out", out() }, "varnholm-render frames: picture folder \"" + plain_file + "\" does not exist" },
        { { "frames", "--out", plain_file, "--dir", pictures() }, "varnholm-render frames: output folder \"" + plain_file + "\" is not a folder" },
        // A bad argument leaves the output folder unmade.
        { { "frames", "--frames", "701", "--out", missing }, "unknown frame 701" },
        { { "frames", "--bogus" }, "varnholm-render frames: unknown argument \"--bogus\"" },
        { { "frames", "-x" }, "varnholm-render frames: unknown argument \"-x\"" },
        { { "--frames", "0", "trace" }, "varnholm-render: unknown argument \"--frames\"" },
        { { "help", "paint" }, "varnholm-render: unknown command \"paint\"" },
        { { "check" }, "usage: varnholm-render check FILE...\n" },
        { { "decode", "a.bmp" }, "usage: varnholm-render decode FILE OUT.png\n" },
        { { "decode", "a.bmp", "b.png", "c.png" }, "usage: varnholm-render decode FILE OUT.png\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CommandResult r = run(c.args);
        // Status 2 stands for a misused command line; a picture that cannot be loaded gives 1.
        // Standard output stays empty, so a pipe gets no usage text.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(written("frame-000.png")));
    // Some cases name no output folder, so the working directory is checked as well.
    EXPECT_FALSE(std::filesystem::exists("frame-000.png"));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(RunCommands, OptionsTakeTheirValueEitherWayAndTheLastOneCounts)
{
    with_pictures();
    CommandResult spaced = run({ "trace", "--frames", "0,700", "--dir", pictures() });
    ASSERT_EQ(spaced.status, 0) << spaced.err;
    // Each form has to print what the spaced form printed. In the second, the later --frames
    // replaces the 3.
    for (std::vector<std::string> const& args : {
             std::vector<std::string> { "trace", "--frames=0,700", "--dir=" + pictures() },
             std::vector<std::string> { "trace", "--dir", pictures(), "--frames", "3", "--frames=0,700" },
             std::vector<std::string> { "trace", "--fr", "0,700", "--di", pictures() }, // unique prefixes
         }) {
        SCOPED_TRACE(testing::PrintToString(args));
        CommandResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, spaced.out);
    }

    // After "--", what looks like an option is a file name.
    CommandResult check = run({ "check", "--", "--help" });
    // Status 1 and a load error show that --help was taken as a file. This needs the working
    // directory to hold no file of that name.
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "--help: Impossible d'ouvrir le fichier --help.\n");
}

TEST_F(RunCommands, FramesMakesTheOutputFolderWithItsParents)
{
    with_pictures();
    // Two levels, neither of which exists before the command runs.
    std::filesystem::path nested = m_out.path() / "made" / "here";
    CommandResult r = run({ "frames", "--frames", "0", "--out", nested.string(), "--dir", pictures() });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(png::read_rgba((nested / "frame-000.png").string()));
}

TEST(CommandTable, HelpPrintsTheUsageOfEveryCommand)
{
    for (char const* help : { "help", "--help", "-h" }) {
        SCOPED_TRACE(help);
        CommandResult r = run({ help });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, render::tool_help_text());
        EXPECT_EQ(r.err, "");
    }
    std::string usage = render::usage_text();
    // Goes through the tool's own table, so a command added there is checked without a change
    // here. A usage line has to list each option in brackets and appear in the overall usage text.
    for (render::Command const& command : render::commands()) {
        SCOPED_TRACE(command.name);
        std::string line = render::usage_line(command);
        EXPECT_TRUE(line.starts_with("varnholm-render " + std::string(command.name))) << line;
        for (render::Option const& option : command.options)
            EXPECT_NE(line.find("[--" + std::string(option.name)), std::string::npos) << line;
        EXPECT_NE(usage.find(line), std::string::npos) << usage;
    }
    CommandResult none = run({});
    // No arguments give the bare usage; an unknown command puts its own line ahead of the same
    // text.
    EXPECT_EQ(none.err, usage);
    CommandResult unknown = run({ "paint" });
    EXPECT_EQ(unknown.err, "varnholm-render: unknown command \"paint\"\n" + usage);
}

TEST(CommandTable, EachCommandHasItsHelpAndTheToolItsVersion)
{
    for (render::Command const& command : render::commands()) {
        SCOPED_TRACE(command.name);
        std::string name(command.name);
        std::string help = render::help_text(command);
        // Nothing is put between the usage line and the summary, so a change to how usage_line
        // ends also changes the help text.
        EXPECT_TRUE(help.starts_with("usage: " + render::usage_line(command) + std::string(command.summary) + "\n")) << help;
        for (render::Option const& option : command.options)
            EXPECT_NE(help.find("  --" + std::string(option.name)), std::string::npos) << help;
        EXPECT_NE(help.find("  --help"), std::string::npos) << help;
        // The name with --help or -h, help with the name, and --help after a stray argument: the
        // four must print the same text and succeed.
        for (std::vector<std::string> const& args : { std::vector<std::string> { name, "--help" },
                 std::vector<std::string> { name, "-h" }, std::vector<std::string> { "help", name },
                 // --help wins over whatever else is given.
                 std::vector<std::string> { name, "stray", "--help" } }) {
            SCOPED_TRACE(testing::PrintToString(args));
            CommandResult r = run(args);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, help);
            EXPECT_EQ(r.err, "");
        }
    }
    CommandResult version = run({ "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("varnholm-render ") + varnholm::version + "\n");
    EXPECT_EQ(version.err, "");
}

}
