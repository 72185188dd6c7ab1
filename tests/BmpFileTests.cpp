// The huge files below need 64-bit file offsets on 32-bit targets too, as the loader has:
// first, before any system header.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include "support/BmpBuilder.h"
#include "support/MalformedBmps.h"
#include "support/PictureMatchers.h"
#include "support/ProcessUsage.h"
#include "support/TempDir.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;
using test_support::TempDir;
using gfx::TBitmap;

// The bytes are blue first, so the two pixels read 0x010203 and 0x102030.
Bytes small_picture()
{
    return BmpBuilder(2, 1, 24).rows({ { 0x03, 0x02, 0x01, 0x30, 0x20, 0x10 } }).build();
}

// Tries a load into a fresh picture and returns the error's message, checking on the way that the
// cause is CannotOpen. Other exception types pass through and fail the calling test.
std::string load_error(std::string const& name)
{
    try {
        TBitmap picture;
        picture.load_from_file(name);
    } catch (gfx::BitmapError const& error) {
        EXPECT_EQ(error.cause(), gfx::ErrorCause::CannotOpen);
        return error.message();
    }
    // Matches no expected message, so a load that wrongly succeeds fails the caller's comparison
    // with readable text.
    return "(no error)";
}

// Runs with the working directory set to `dir`. Only the test of relative names needs it;
// every other test names its files by full path.
class InDirectory {
public:
    // The old directory is saved in the initialiser list, before the body changes it. If the
    // change throws, no object exists and there is nothing to restore.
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
    // Declared after dir and so destroyed before it: the process has left the directory by the
    // time dir goes.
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
    // On Linux a directory can be opened for reading, so a successful open is not enough to accept
    // a name.
    EXPECT_EQ(load_error(folder), "Impossible d'ouvrir le fichier " + folder);
    // A FIFO without a writer must neither block nor be read.
    EXPECT_EQ(load_error(fifo), "Impossible d'ouvrir le fichier " + fifo);
    EXPECT_EQ(load_error(""), "Impossible d'ouvrir le fichier ");
}

TEST(BmpFile, UnreadableFileCannotBeOpened)
{
    // Without this the load would succeed for root and the test would fail for no fault of the
    // loader.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    TempDir dir;
    std::string name = dir.write("locked.bmp", small_picture());
    ::chmod(name.c_str(), 0200);
    // Mode 0200 leaves the owner write permission alone.
    EXPECT_EQ(load_error(name), "Impossible d'ouvrir le fichier " + name);
}

TEST(BmpFile, ZeroByteFileIsAnEmptyPictureAndReplacesTheOldOne)
{
    TempDir dir;
    TBitmap picture;
    picture.load_from_file(dir.write("picture.bmp", small_picture()));
    ASSERT_FALSE(picture.empty());
    // No bytes is a valid, empty picture and not an error, so the old picture goes, unlike after
    // the failed loads in the next test.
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
    // Spoils the first letter of the "BM" signature.
    broken[0] = 'X';
    EXPECT_THROW(picture.load_from_file(dir.write("broken.bmp", broken)), gfx::BitmapError);
    // Twenty bytes hold the 14-byte file header and just six bytes of the info header.
    EXPECT_THROW(picture.load_from_file(dir.write("short.bmp", test_support::cut(small_picture(), 20))), gfx::BitmapError);
    EXPECT_THROW(picture.load_from_file((dir.path() / "missing.bmp").string()), gfx::BitmapError);
    // The three loads fail at different points: on the signature, inside the headers and on
    // opening. None of them may have touched the picture.
    EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x102030 }));
}

// What a load gives: the picture's size, format and pixels, or the error's message.
struct Outcome {
    // Empty after a successful load. After a failure the other fields keep their defaults, so two
    // failures are equal exactly when their messages are.
    std::string error;
    int width { 0 };
    int height { 0 };
    int bits_per_pixel { 0 };
    gfx::BmpCompression compression { gfx::BmpCompression::Rgb };
    bool top_down { false };
    std::vector<gfx::Pixel> pixels;

    friend bool operator==(Outcome const&, Outcome const&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Outcome.
// It prints the number of pixels and not their values, which would swamp the report.
void PrintTo(Outcome const& o, std::ostream* out)
{
    if (!o.error.empty())
        *out << "error \"" << o.error << '"';
    else
        *out << o.width << " x " << o.height << " at " << o.bits_per_pixel << " bits, " << o.pixels.size() << " pixels";
}

// Takes a function and not a picture, so that the load runs inside the try block. A BitmapError
// becomes a value that can be compared; anything else escapes and fails the test.
Outcome outcome_of(std::function<TBitmap()> const& load)
{
    try {
        TBitmap picture = load();
        gfx::BmpFormat const& f = picture.format();
        // The pixels are copied out because the picture ends with this function.
        return { {}, picture.width(), picture.height(), f.bits_per_pixel, f.compression, f.top_down, { picture.pixels().begin(), picture.pixels().end() } };
    } catch (gfx::BitmapError const& error) {
        Outcome failed;
        failed.error = error.message();
        return failed;
    }
}

// The file loader reads a small file whole and a larger one in parts, the headers and the
// colour table, then the pixel data on its own; whatever the layout, both must give what
// decoding the whole file in memory gives. Each case is loaded as it is and with a megabyte
// more after it, which makes it a larger file.
TEST(BmpFile, LoadingAFileGivesWhatDecodingItsBytesGives)
{
    std::vector<std::uint32_t> colors16;
    for (std::uint32_t i = 0; i < 16; ++i)
        colors16.push_back(i * 0x0F0D0B);
    Bytes rgb_rows(4 * 3 * 2, 0x5A);
    Bytes valid = test_support::valid_pal8();
    Bytes offset_at_end = valid;
    test_support::put_u32(offset_at_end, 10, std::uint32_t(valid.size()));
    Bytes big_rows(64 * 64);
    for (std::size_t i = 0; i < big_rows.size(); ++i)
        big_rows[i] = std::uint8_t(i * 7 % 16);
    // An RLE8 stream read from the middle of the colour table.
    Bytes rle_table(256 * 4, 0);
    for (int i = 0; i < 6; ++i)
        rle_table[std::size_t(4 * i + 1)] = 2; // delta (0, 0), as no-ops
    rle_table[24] = 1; // a run of one pixel of colour 1, then the end of the picture
    rle_table[25] = 1;
    rle_table[27] = 1;
    std::vector<std::uint32_t> rle_colors;
    for (std::size_t i = 0; i < rle_table.size(); i += 4)
        rle_colors.push_back(std::uint32_t(rle_table[i]) | std::uint32_t(rle_table[i + 1]) << 8 | std::uint32_t(rle_table[i + 2]) << 16);

    std::vector<std::pair<std::string, Bytes>> cases = {
        { "pixels right after the colour table", valid },
        { "pixel data cut short", test_support::cut(valid, valid.size() - 5) },
        { "pixel offset inside the file header", BmpBuilder(4, 2, 24).pixel_offset(2).pixels(rgb_rows).build() },
        { "pixel offset inside the info header", BmpBuilder(4, 2, 24).pixel_offset(20).pixels(rgb_rows).build() },
        { "pixel offset inside the colour table", BmpBuilder(8, 4, 4).palette(colors16).pixel_offset(14 + 40 + 9).build() },
        { "pixel offset at the end", offset_at_end },
        { "pixel offset past the end", BmpBuilder(4, 2, 8).palette({ 0 }).pixel_offset(0xFFFFFFF0).build() },
        { "pixels across page boundaries", BmpBuilder(64, 64, 8).palette(colors16).gap(4000).pixels(big_rows).build() },
        { "RLE8 stream starting in the colour table",
            BmpBuilder(1, 1, 8).compression(test_support::bi_rle8).palette(rle_colors).colors_used(256).pixel_offset(14 + 40).build() },
        { "top-down bit fields", BmpBuilder(2, -2, 16).compression(test_support::bi_bitfields).masks(0xF800, 0x07E0, 0x001F).rows({ { 1, 2, 3, 4 }, { 5, 6, 7, 8 } }).build() },
    };
    for (test_support::MalformedBmp const& c : test_support::malformed_bmps())
        cases.emplace_back(c.name, c.bytes);

    TempDir dir;
    for (auto const& [name, small] : cases) {
        Bytes large = small;
        large.resize(small.size() + (std::size_t(1) << 20), 0xAB);
        for (Bytes const* bytes : std::initializer_list<Bytes const*> { &small, &large }) {
            SCOPED_TRACE(name + (bytes == &large ? ", in a larger file" : ""));
            std::string file = dir.write("case.bmp", *bytes);
            Outcome loaded = outcome_of([&] {
                TBitmap picture;
                picture.load_from_file(file);
                return picture;
            });
            EXPECT_EQ(loaded, outcome_of([&] { return TBitmap::decode(*bytes); }));
        }
    }
}

// The directory iterator holds a descriptor of its own while it counts. It is included in each
// call alike, so comparing two counts stays exact.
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
    // The low byte of the planes field, 12 bytes into the info header, which must be 1.
    bad_bytes[14 + 12] = 7; // planes
    std::string bad = dir.write("bad.bmp", bad_bytes);
    std::string empty = dir.write("empty.bmp", {});
    // Taken once the files are written. Over twenty rounds, a descriptor lost on one path would
    // raise the later count by twenty.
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

// Returns the process's rchar counter, which adds up what read calls have returned, whether or not
// the disk was touched. Pages reached through a memory mapping are not in it. Empty where
// /proc/self/io cannot be read or has no such line.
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
    // Extending a file this way leaves a hole that reads as zeros and takes no disk space on file
    // systems with sparse files. The cast comes before the shift because 3 << 30 overflows a
    // 32-bit int.
    ASSERT_EQ(::truncate(name.c_str(), off_t(3) << 30), 0);
    std::optional<std::uint64_t> before = bytes_read_so_far();
    if (!before)
        GTEST_SKIP() << "no /proc/self/io to count the bytes read";
    TBitmap picture;
    picture.load_from_file(name);
    // The difference also contains reading /proc/self/io itself, so the limit below is a generous
    // 64 KiB and not the picture's exact size.
    std::uint64_t read = *bytes_read_so_far() - *before;
    EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x102030 }));
    EXPECT_LT(read, 64u * 1024) << "bytes read: " << read;
}

// A 4 x 4 picture with distinct pixels, its headers at the start of a 4 GiB file (sparse)
// and its pixels 100 bytes before the end.
struct FarPixels {
    // 2^32 bytes, one more than 32 bits can express, while the offset 2^32 - 100 still fits the
    // header's field. Taken as a signed 32-bit number it would be -100. The 48 bytes of pixels end
    // 52 bytes before the end of the file.
    static constexpr std::uint64_t file_size = std::uint64_t(4) << 30;
    static constexpr std::uint32_t pixel_offset = std::uint32_t(file_size - 100);

    std::vector<std::uint32_t> expected; // top row first
    std::string name;

    explicit FarPixels(TempDir const& dir)
    {
        std::vector<Bytes> rows; // bottom row first
        // Counts down because the bottom row is stored first. Pixel x = 1, y = 2 is stored as 21
        // 41 82 and expected as 0x824121; with row and column in its bytes, each pixel is unique.
        for (int y = 3; y >= 0; --y) {
            Bytes row;
            for (int x = 0; x < 4; ++x)
                row.insert(row.end(), { std::uint8_t(0x10 * y + x), std::uint8_t(0x40 + x), std::uint8_t(0x80 + y) });
            rows.push_back(row);
        }
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                expected.push_back(std::uint32_t(0x80 + y) << 16 | std::uint32_t(0x40 + x) << 8 | std::uint32_t(0x10 * y + x));
        }
        // The builder writes the far offset into the header but puts the pixels right behind the
        // headers. The two parts are then separated: the first 54 bytes start the file and the
        // rest is written at the offset.
        Bytes file = BmpBuilder(4, 4, 24).pixel_offset(pixel_offset).rows(rows).build();
        std::size_t headers = 14 + 40;
        name = dir.write("far.bmp", test_support::cut(file, headers));
        int fd = ::open(name.c_str(), O_WRONLY);
        // ASSERT macros return from the function and cannot be used in a constructor, so failures
        // are only recorded here and the test has to look for them afterwards.
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, off_t(file_size)), 0);
        EXPECT_EQ(::pwrite(fd, file.data() + headers, file.size() - headers, off_t(pixel_offset)), ssize_t(file.size() - headers));
        ::close(fd);
    }
};

// Loads the picture with the address space capped far below the file's size; exits 0 when
// the pixels come out right. Not used under AddressSanitizer.
[[maybe_unused, noreturn]] void load_with_little_memory(FarPixels const& far)
{
    // 256 MiB, a sixteenth of the file, so neither mapping the whole file nor reading it into
    // memory can succeed.
    rlim_t limit = rlim_t(256) << 20;
    rlimit cap { limit, limit };
    // Lowers the hard limit too, which an ordinary process cannot raise again, so this belongs in
    // a child process. Exit code 3 means that the limit could not be set.
    if (::setrlimit(RLIMIT_AS, &cap) != 0)
        std::_Exit(3);
    try {
        TBitmap picture;
        picture.load_from_file(far.name);
        // Leaves at once without running destructors or exit handlers, so the child does not clean
        // up what its parent still uses.
        std::_Exit(test_support::has_pixels(picture, 4, 4, far.expected) ? 0 : 1);
    } catch (std::bad_alloc const&) {
        std::_Exit(2);
    } catch (gfx::BitmapError const&) {
        std::_Exit(4);
    }
}

TEST(BmpFile, PixelsFarIntoAHugeFileAreReadOnTheirOwn)
{
    TempDir dir;
    FarPixels far(dir);
    // Stops if the huge file could not be made, for instance because the file system refuses the
    // size.
    ASSERT_FALSE(testing::Test::HasFailure());

    std::optional<std::uint64_t> before = bytes_read_so_far();
    TBitmap picture;
    picture.load_from_file(far.name);
    EXPECT_TRUE(test_support::has_pixels(picture, 4, 4, far.expected));
    // Without the counter just this check is dropped, since the pixels and the memory limit can
    // still be tested.
    if (before) {
        std::uint64_t read = *bytes_read_so_far() - *before;
        EXPECT_LT(read, 64u * 1024) << "bytes read: " << read;
    }

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the cap leaves";
#else
    // Where the limit has no effect, the run below would pass without proving anything.
    if (!test_support::address_space_limits_hold())
        GTEST_SKIP() << "address-space limits do not hold here (a user-mode emulator accepts them and applies none)";
    // Exit codes: 2 out of memory, 1 wrong pixels.
    EXPECT_EXIT(load_with_little_memory(far), testing::ExitedWithCode(0), "");
#endif
}

}
