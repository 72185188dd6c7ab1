#include "support/BmpBuilder.h"
#include "support/TempDir.h"

#include <png/Png.h>
#include <render/Commands.h>

#include <gtest/gtest.h>

#include <filesystem>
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

CommandResult run(int (*command)(int, char**, std::ostream&, std::ostream&), std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    int status = command(int(argv.size()), argv.data(), out, err);
    return { status, out.str(), err.str() };
}

// Files named relative to a temporary working directory, as the program names its pictures.
class RenderCommands : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        m_dir.write("rgb.bmp", BmpBuilder(3, 2, 24).rows({ { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 9, 8, 7, 6, 5, 4, 3, 2, 1 } }).build());
        m_dir.write("rle8.bmp", BmpBuilder(4, 2, 8).compression(test_support::bi_rle8).palette({ 0xFF0000 }).pixels({ 4, 0, 0, 1 }).build());
        m_dir.write("rle4.bmp", BmpBuilder(4, 2, 4).compression(test_support::bi_rle4).palette({ 0xFF0000 }).pixels({ 0, 1 }).build());
        m_dir.write("fields.bmp", BmpBuilder(1, -1, 16).compression(test_support::bi_bitfields).masks(0xF800, 0x07E0, 0x001F).rows({ { 0, 0 } }).build());
        m_dir.write("empty.bmp", {});
        m_dir.write("planes.bmp", BmpBuilder(1, 1, 24).planes(3).build());
        m_dir.write("short.bmp", Bytes { 'B', 'M', 0 });
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    TempDir m_dir;
    std::filesystem::path m_previous;
};

TEST_F(RenderCommands, CheckDescribesEachFileOrGivesTheMessageBoxText)
{
    CommandResult r = run(render::run_check, { "check", "rgb.bmp", "rle8.bmp", "rle4.bmp", "fields.bmp", "empty.bmp" });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
        "rgb.bmp: 3 x 2, 24 bits per pixel\n"
        "rle8.bmp: 4 x 2, 8 bits per pixel, RLE8\n"
        "rle4.bmp: 4 x 2, 4 bits per pixel, RLE4\n"
        "fields.bmp: 1 x 1, 16 bits per pixel, bit fields, top-down\n"
        "empty.bmp: empty\n");

    CommandResult failing = run(render::run_check, { "check", "missing.bmp", "rgb.bmp", "planes.bmp", "short.bmp" });
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.out,
        "missing.bmp: Impossible d'ouvrir le fichier missing.bmp.\n"
        "rgb.bmp: 3 x 2, 24 bits per pixel\n"
        "planes.bmp: Image bitmap incorrecte.\n"
        "short.bmp: Erreur de lecture du flux.\n");
}

TEST_F(RenderCommands, CheckWithoutFilesIsAnArgumentError)
{
    CommandResult r = run(render::run_check, { "check" });
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
}

TEST_F(RenderCommands, DecodeWritesTheRgbPixels)
{
    CommandResult r = run(render::run_decode, { "decode", "rgb.bmp", "out.png" });
    ASSERT_EQ(r.status, 0) << r.err;
    std::optional<png::Image> image = png::read_rgba("out.png");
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

TEST_F(RenderCommands, DecodeOfAnEmptyPictureWritesNothing)
{
    CommandResult r = run(render::run_decode, { "decode", "empty.bmp", "out.png" });
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("empty"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

TEST_F(RenderCommands, DecodeFailuresExitWithStatus1)
{
    CommandResult missing = run(render::run_decode, { "decode", "missing.bmp", "out.png" });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "missing.bmp: Impossible d'ouvrir le fichier missing.bmp.\n");
    EXPECT_FALSE(std::filesystem::exists("out.png"));

    CommandResult unwritable = run(render::run_decode, { "decode", "rgb.bmp", "no/such/dir/out.png" });
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err, "");

    EXPECT_EQ(run(render::run_decode, { "decode", "rgb.bmp" }).status, 2);
}

}
