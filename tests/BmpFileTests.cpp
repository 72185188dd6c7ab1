#include "support/BmpBuilder.h"
#include "support/PictureMatchers.h"
#include "support/TempDir.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;
using test_support::TempDir;
using gfx::TBitmap;

Bytes small_picture()
{
    return BmpBuilder(2, 1, 24).rows({ { 0x03, 0x02, 0x01, 0x30, 0x20, 0x10 } }).build();
}

std::string load_error(std::string const& name)
{
    try {
        TBitmap picture;
        picture.load_from_file(name);
    } catch (gfx::BitmapError const& error) {
        EXPECT_EQ(error.cause(), gfx::ErrorCause::CannotOpen);
        return error.message();
    }
    return "(no error)";
}

// Runs with the working directory set to `dir`. Only the test of relative names needs it;
// every other test names its files by full path.
class InDirectory {
public:
    explicit InDirectory(std::filesystem::path const& dir)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

TEST(BmpFile, RelativeNameResolvesAgainstTheWorkingDirectory)
{
    TempDir dir;
    dir.write("picture.bmp", small_picture());
    InDirectory in(dir.path());
    TBitmap picture;
    picture.load_from_file("picture.bmp");
    EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x102030 }));
    // A missing file is named as passed, not as resolved.
    EXPECT_EQ(load_error("VHstatueliberte3.bmp"), "Impossible d'ouvrir le fichier VHstatueliberte3.bmp");
    EXPECT_EQ(load_error("./missing/x.bmp"), "Impossible d'ouvrir le fichier ./missing/x.bmp");
}

TEST(BmpFile, FilesThatCannotBeOpenedNameTheFileAsPassed)
{
    TempDir dir;
    std::string folder = (dir.path() / "folder.bmp").string();
    std::string fifo = (dir.path() / "fifo.bmp").string();
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(load_error(folder), "Impossible d'ouvrir le fichier " + folder);
    // A FIFO without a writer must neither block nor be read.
    EXPECT_EQ(load_error(fifo), "Impossible d'ouvrir le fichier " + fifo);
    EXPECT_EQ(load_error(""), "Impossible d'ouvrir le fichier ");
}

TEST(BmpFile, UnreadableFileCannotBeOpened)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    TempDir dir;
    std::string name = dir.write("locked.bmp", small_picture());
    ::chmod(name.c_str(), 0200);
    EXPECT_EQ(load_error(name), "Impossible d'ouvrir le fichier " + name);
}

TEST(BmpFile, ZeroByteFileIsAnEmptyPictureAndReplacesTheOldOne)
{
    TempDir dir;
    TBitmap picture;
    picture.load_from_file(dir.write("picture.bmp", small_picture()));
    ASSERT_FALSE(picture.empty());
    EXPECT_NO_THROW(picture.load_from_file(dir.write("empty.bmp", {})));
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(picture.width(), 0);
    EXPECT_EQ(picture.height(), 0);
}

TEST(BmpFile, FailedLoadKeepsThePicture)
{
    TempDir dir;
    TBitmap picture;
    picture.load_from_file(dir.write("picture.bmp", small_picture()));
    Bytes broken = small_picture();
    broken[0] = 'X';
    EXPECT_THROW(picture.load_from_file(dir.write("broken.bmp", broken)), gfx::BitmapError);
    EXPECT_THROW(picture.load_from_file(dir.write("short.bmp", test_support::cut(small_picture(), 20))), gfx::BitmapError);
    EXPECT_THROW(picture.load_from_file((dir.path() / "missing.bmp").string()), gfx::BitmapError);
    EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x102030 }));
}

std::size_t open_descriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(BmpFile, FileIsClosedAfterSuccessAndFailure)
{
    TempDir dir;
    std::string good = dir.write("good.bmp", small_picture());
    Bytes bad_bytes = small_picture();
    bad_bytes[14 + 12] = 7; // planes
    std::string bad = dir.write("bad.bmp", bad_bytes);
    std::string empty = dir.write("empty.bmp", {});
    std::size_t before = open_descriptors();
    for (int i = 0; i < 20; ++i) {
        TBitmap picture;
        picture.load_from_file(good);
        picture.load_from_file(empty);
        EXPECT_THROW(picture.load_from_file(bad), gfx::BitmapError);
        EXPECT_THROW(picture.load_from_file(dir.path().string()), gfx::BitmapError);
    }
    EXPECT_EQ(open_descriptors(), before);
}

std::optional<std::uint64_t> bytes_read_so_far()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return std::nullopt;
}

// A 3 GB file (sparse) whose header describes a 2 x 1 picture: only the picture is read.
TEST(BmpFile, HugeFileWithASmallPictureReadsOnlyThePicture)
{
    TempDir dir;
    std::string name = dir.write("huge.bmp", small_picture());
    ASSERT_EQ(::truncate(name.c_str(), off_t(3) << 30), 0);
    std::optional<std::uint64_t> before = bytes_read_so_far();
    if (!before)
        GTEST_SKIP() << "no /proc/self/io to count the bytes read";
    TBitmap picture;
    picture.load_from_file(name);
    std::uint64_t read = *bytes_read_so_far() - *before;
    EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x102030 }));
    EXPECT_LT(read, 64u * 1024) << "bytes read: " << read;
}

}
