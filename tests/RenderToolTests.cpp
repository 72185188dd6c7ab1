#include "support/ScratchDir.h"

#include <animation/Frame.h>
#include <png/Png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the tool in the working directory with `arguments` (already quoted as needed).
Result run_tool(std::string const& arguments)
{
    std::string command = std::string("'") + VARNHOLM_RENDER + "' " + arguments + " >tool.out 2>tool.err";
    int raw = std::system(command.c_str());
    Result result { WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp("tool.out"), slurp("tool.err") };
    std::filesystem::remove("tool.out");
    std::filesystem::remove("tool.err");
    return result;
}

struct RenderTool : testing::Test {
    test_support::ScratchDir dir;
    void with_pictures(bool model = true)
    {
        dir.write(animation::statue_file_name, test_support::solid_bmp24(3, 2, 200, 10, 20));
        if (model)
            dir.write(animation::model_view_file_name, test_support::solid_bmp24(4, 3, 30, 40, 250));
    }
};

TEST_F(RenderTool, TracePrintsTheListedFramesOnly)
{
    with_pictures();
    Result r = run_tool("trace --frames 0,700");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("frame 0\npen 0 0 0\nbrush 0 0 0\nrect 0 0 1024 768\ndraw 300 380 statue\npen 116 113 110\n", 0), 0u) << r.out.substr(0, 200);
    std::size_t at = r.out.find("frame 700\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.out.find("frame ", 1), at) << "a frame between 0 and 700 was printed";
    EXPECT_TRUE(r.out.ends_with("rect 1015 89 25 679\nstretch 1015 89 25 679 model\n"));
    // 1 + 166 calls for the opening frame, 1 + 109 for the approach frame.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 167 + 110);
}

TEST_F(RenderTool, TraceStopsAtAFailedLoad)
{
    with_pictures(false);
    Result r = run_tool("trace --frames 500-510");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("frame 500\n"), std::string::npos);
    std::string tail = r.out.substr(r.out.find("frame 501\n"));
    // The frame line, the clear, four buildings, then the error where the grey box would follow.
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 1 + 3 + 17 + 3 * 29 + 1);
    EXPECT_TRUE(tail.ends_with("\nerror Impossible d'ouvrir le fichier vuetresbeaumodele2.bmp\n")) << tail;
    EXPECT_EQ(tail.find("stretch"), std::string::npos);
    EXPECT_EQ(r.out.find("frame 502"), std::string::npos);
}

TEST_F(RenderTool, TraceWithoutPicturesStopsAfterTheFirstClear)
{
    Result r = run_tool("trace");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "frame 0\npen 0 0 0\nbrush 0 0 0\nrect 0 0 1024 768\nerror Impossible d'ouvrir le fichier VHstatueliberte3.bmp\n");
}

TEST_F(RenderTool, FramesWritesTheListedFramesAsPng)
{
    with_pictures();
    std::filesystem::create_directory("out");
    Result r = run_tool("frames --frames 0,700 --out out");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator("out"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "frame-000.png", "frame-700.png" }));

    auto first = png::read_rgba("out/frame-000.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 1024);
    EXPECT_EQ(first->height, 768);
    auto rgb = [](png::Image const& image, int x, int y) {
        std::uint8_t const* p = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    EXPECT_EQ(rgb(*first, 0, 0), "0,0,0");
    EXPECT_EQ(rgb(*first, 300, 380), "200,10,20");
    EXPECT_EQ(rgb(*first, 520, 384), "116,113,110");
    // The clear covers the whole 1024 x 768 canvas.
    EXPECT_EQ(rgb(*first, 1023, 767), "0,0,0");
    auto last = png::read_rgba("out/frame-700.png");
    ASSERT_TRUE(last);
    EXPECT_EQ(rgb(*last, 520, 384), "30,40,250");
    EXPECT_EQ(rgb(*last, 25, 384), "128,128,128");
}

TEST_F(RenderTool, FramesWritesAFailedFrameAsFarAsItGot)
{
    with_pictures(false);
    Result r = run_tool("frames --frames 501");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Impossible d'ouvrir le fichier vuetresbeaumodele2.bmp."), std::string::npos) << r.err;
    auto image = png::read_rgba("frame-501.png");
    ASSERT_TRUE(image);
    // Building A is drawn in mid grey where the picture would have gone; the rest is black.
    auto red = [&](int x, int y) { return image->rgba[(std::size_t(y) * 1024 + std::size_t(x)) * 4]; };
    EXPECT_EQ(red(520, 384), 128);
    EXPECT_EQ(red(300, 700), 0);
}

TEST_F(RenderTool, CheckAndDecodeAreReachable)
{
    with_pictures();
    Result check = run_tool("check VHstatueliberte3.bmp missing.bmp");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "VHstatueliberte3.bmp: 3 x 2, 24 bits per pixel\nmissing.bmp: Impossible d'ouvrir le fichier missing.bmp.\n");
    Result decode = run_tool("decode vuetresbeaumodele2.bmp model.png");
    EXPECT_EQ(decode.status, 0) << decode.err;
    auto image = png::read_rgba("model.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->rgba[2], 250);
}

TEST_F(RenderTool, BadArgumentsAreRefusedClearly)
{
    with_pictures();
    std::ofstream("plain-file") << "x";
    struct Case {
        char const* arguments;
        char const* message;
    };
    Case const cases[] {
        { "", "usage:" },
        { "paint", "unknown command \"paint\"" },
        { "trace --frames 701", "unknown frame 701" },
        { "trace --frames 3-1", "runs backwards" },
        { "trace --frames 1,,2", "malformed frame list item" },
        { "trace --frames x", "malformed frame list item \"x\"" },
        { "trace --frames", "--frames needs a value" },
        { "trace --out .", "unknown argument \"--out\"" },
        { "frames --out missing-folder", "output folder \"missing-folder\" does not exist" },
        { "frames --out plain-file", "output folder \"plain-file\" does not exist" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments);
        Result r = run_tool(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists("frame-000.png"));
}

}
