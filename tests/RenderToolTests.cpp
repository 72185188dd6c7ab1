// varnholm-render run as a user runs it: a process started in a folder of its own.

#include "support/BmpBuilder.h"
#include "support/TempDir.h"

#include <png/Png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

using test_support::TempDir;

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

class RenderTool : public testing::Test {
protected:
    // Runs the tool with `arguments` (already quoted as needed) in `folder`, the working
    // directory of the tool's process only.
    Result run_tool(std::filesystem::path const& folder, std::string const& arguments) const
    {
        std::filesystem::path out = m_capture.path() / "tool.out", err = m_capture.path() / "tool.err";
        std::string command = "cd '" + folder.string() + "' && '" VARNHOLM_RENDER "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
        int raw = std::system(command.c_str());
        return { WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err) };
    }

    void with_pictures()
    {
        m_pictures.write("VHstatueliberte3.bmp", test_support::solid_bmp24(3, 2, 200, 10, 20));
        m_pictures.write("vuetresbeaumodele2.bmp", test_support::solid_bmp24(4, 3, 30, 40, 250));
    }

    TempDir m_pictures;
    TempDir m_elsewhere;
    TempDir m_capture;
};

constexpr char usage[] = "usage: varnholm-render trace [--frames LIST] [--dir DIR]\n"
                         "       varnholm-render frames [--frames LIST] [--out DIR] [--dir DIR]\n"
                         "       varnholm-render check FILE...\n"
                         "       varnholm-render decode FILE OUT.png\n"
                         "LIST is frame numbers and ranges from 0 to 700, e.g. 0,40,360,500-510,700\n"
                         "--dir DIR loads the pictures from DIR instead of the current folder\n";

TEST_F(RenderTool, UsageAndExitStatuses)
{
    Result none = run_tool(m_elsewhere.path(), "");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, usage);
    Result help = run_tool(m_elsewhere.path(), "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage);
    Result unknown = run_tool(m_elsewhere.path(), "paint");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, std::string("varnholm-render: unknown command \"paint\"\n") + usage);
    Result bad_list = run_tool(m_elsewhere.path(), "trace --frames 701");
    EXPECT_EQ(bad_list.status, 2);
    EXPECT_EQ(bad_list.err, "varnholm-render trace: unknown frame 701 (frames are 0 to 700)\n");
    EXPECT_EQ(bad_list.out, "");
}

TEST_F(RenderTool, TraceLoadsThePicturesFromTheWorkingDirectoryByDefault)
{
    Result missing = run_tool(m_elsewhere.path(), "trace");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "frame 0\npen 0 0 0\nbrush 0 0 0\nrect 0 0 1024 768\nerror Impossible d'ouvrir le fichier VHstatueliberte3.bmp\n");

    with_pictures();
    Result here = run_tool(m_pictures.path(), "trace --frames 0,700");
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_TRUE(here.out.starts_with("frame 0\npen 0 0 0\nbrush 0 0 0\nrect 0 0 1024 768\ndraw 300 380 statue\n")) << here.out.substr(0, 200);
    EXPECT_TRUE(here.out.ends_with("rect 1015 89 25 679\nstretch 1015 89 25 679 model\n"));

    // The same frames from elsewhere, the folder given by a name relative to there.
    std::filesystem::path relative = std::filesystem::relative(m_pictures.path(), m_elsewhere.path());
    Result there = run_tool(m_elsewhere.path(), "trace --frames 0,700 --dir '" + relative.string() + "'");
    EXPECT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(there.out, here.out);
}

TEST_F(RenderTool, FramesWritesIntoTheWorkingDirectoryByDefault)
{
    with_pictures();
    Result r = run_tool(m_elsewhere.path(), "frames --frames 0 --dir '" + m_pictures.path().string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    auto image = png::read_rgba((m_elsewhere.path() / "frame-000.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1024);
    EXPECT_EQ(image->height, 768);
    EXPECT_EQ(image->rgba[(380 * 1024 + 300) * 4], 200); // the statue's red
}

TEST_F(RenderTool, CheckAndDecodeAreReachable)
{
    with_pictures();
    Result check = run_tool(m_pictures.path(), "check VHstatueliberte3.bmp missing.bmp");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "VHstatueliberte3.bmp: 3 x 2, 24 bits per pixel\nmissing.bmp: Impossible d'ouvrir le fichier missing.bmp.\n");
    Result decode = run_tool(m_pictures.path(), "decode vuetresbeaumodele2.bmp model.png");
    EXPECT_EQ(decode.status, 0) << decode.err;
    auto image = png::read_rgba((m_pictures.path() / "model.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->rgba[2], 250);
}

}
