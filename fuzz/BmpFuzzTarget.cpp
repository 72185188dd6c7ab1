// Fuzz entry point of the BMP loader, for libFuzzer and for the plain driver. Refusing a
// file is fine; crashing, reading out of bounds or handing back a malformed picture is not.
// Each input is decoded from memory and loaded as a file: the file path reads only the part
// of the file the picture needs, and must come to the same picture or the same error. It is
// loaded once more with its decoding left until it is drawn, which must fail alike or give
// the same pixels, row by row, sampled and whole.

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Outcome {
    std::optional<gfx::TBitmap> picture;
    gfx::ErrorCause cause { gfx::ErrorCause::InvalidBitmap };
};

template<typename Load>
Outcome outcome_of(Load const& load)
{
    try {
        return { load(), {} };
    } catch (gfx::BitmapError const& error) {
        return { std::nullopt, error.cause() };
    }
}

void check_well_formed(gfx::TBitmap const& picture)
{
    if (picture.pixels().size() != std::size_t(picture.width()) * std::size_t(picture.height()))
        std::abort();
    for (gfx::Pixel p : picture.pixels()) {
        if (p >> 24 != 0) // pictures are opaque 0x00RRGGBB
            std::abort();
    }
}

// The bytes as a file with a name, in memory; nothing if the system gives none.
std::optional<int> memory_file(std::uint8_t const* data, std::size_t size)
{
    int fd = ::memfd_create("bmp-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        done += std::size_t(n);
    }
    return fd;
}

void fail(char const* what)
{
    std::fprintf(stderr, "decoding from memory and loading the file differ: %s\n", what);
    std::abort();
}

void check_same_pixels_when_drawn(gfx::TBitmap const& kept, gfx::TBitmap const& decoded)
{
    if (kept.width() != decoded.width() || kept.height() != decoded.height())
        fail("sizes, decoding when drawn");
    if (decoded.empty())
        return;
    std::size_t const width = std::size_t(decoded.width());
    std::vector<gfx::Pixel> row(width);
    std::vector<std::int32_t> mirrored(width, 0);
    std::iota(mirrored.rbegin(), mirrored.rend(), 0);
    for (int y = 0; y < decoded.height(); ++y) {
        kept.copy_rows(y, 1, 0, width, row.data(), 0);
        if (!std::equal(row.begin(), row.end(), decoded.row(y)))
            fail("a row copied when drawn");
        kept.sample_row(y, mirrored.data(), width, row.data());
        for (std::size_t x = 0; x < width; ++x)
            if (row[x] != decoded.pixel(mirrored[x], y))
                fail("a row sampled when drawn");
    }
    if (!std::equal(kept.pixels().begin(), kept.pixels().end(), decoded.pixels().begin(), decoded.pixels().end()))
        fail("the pixels decoded after the load");
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    Outcome decoded = outcome_of([&] { return gfx::TBitmap::decode({ data, size }); });
    if (decoded.picture)
        check_well_formed(*decoded.picture);

    std::optional<int> fd = memory_file(data, size);
    if (!fd)
        return 0;
    std::string const path = "/proc/self/fd/" + std::to_string(*fd);
    Outcome loaded = outcome_of([&] {
        gfx::TBitmap picture;
        picture.load_from_file(path);
        return picture;
    });
    Outcome kept = outcome_of([&] {
        gfx::TBitmap picture;
        picture.load_from_file(path, gfx::TBitmap::Decoding::WhenDrawn);
        return picture;
    });
    ::close(*fd);

    if (decoded.picture.has_value() != loaded.picture.has_value())
        fail(decoded.picture ? "only the file failed" : "only the memory failed");
    if (loaded.picture.has_value() != kept.picture.has_value())
        fail(loaded.picture ? "only the load decoding when drawn failed" : "only the load decoding at once failed");
    if (!decoded.picture) {
        if (decoded.cause != loaded.cause || loaded.cause != kept.cause)
            fail("error causes");
        return 0;
    }
    check_same_pixels_when_drawn(*kept.picture, *loaded.picture);
    gfx::TBitmap const& a = *decoded.picture;
    gfx::TBitmap const& b = *loaded.picture;
    if (a.width() != b.width() || a.height() != b.height())
        fail("sizes");
    gfx::BmpFormat const& f = a.format();
    gfx::BmpFormat const& g = b.format();
    if (f.bits_per_pixel != g.bits_per_pixel || f.compression != g.compression || f.top_down != g.top_down
        || f.red_mask != g.red_mask || f.green_mask != g.green_mask || f.blue_mask != g.blue_mask)
        fail("formats");
    if (!std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin(), b.pixels().end()))
        fail("pixels");
    return 0;
}
