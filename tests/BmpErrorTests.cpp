/*
 * Feeds byte buffers built in memory to the decoder and checks where it draws the line between an
 * error and a picture. Malformed files must give the expected cause and text, while files with odd
 * size fields or missing pixels must still load. The last two tests cover a picture of 2^26 pixels
 * and the size check on pixels handed over directly.
 */
#include "support/BmpBuilder.h"
#include "support/MalformedBmps.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using test_support::Bytes;
using gfx::ErrorCause;

// The wording is spelled out here, so a changed message in the library fails the comparison. The
// return after the switch only serves a value outside the four causes.
char const* text_of(ErrorCause cause)
{
    switch (cause) {
    case ErrorCause::CannotOpen:
        return "Impossible d'ouvrir le fichier ";
    case ErrorCause::ReadError:
        return "Erreur de lecture du flux";
    case ErrorCause::InvalidBitmap:
        return "Image bitmap incorrecte";
    case ErrorCause::OutOfMemory:
        return "Cannot allocate memory";
    }
    return "";
}

TEST(BmpErrors, EachMalformedFileGivesItsCauseAndExactMessage)
{
    for (test_support::MalformedBmp const& c : test_support::malformed_bmps()) {
        SCOPED_TRACE(c.name);
        try {
            gfx::TBitmap::decode(c.bytes);
            // Reached only when decode returns. The failure is not fatal, so the remaining files
            // are still tried.
            ADD_FAILURE() << "decoded without an error";
        } catch (gfx::BitmapError const& error) {
            EXPECT_EQ(error.cause(), c.cause);
            EXPECT_EQ(error.message(), text_of(c.cause));
            EXPECT_STREQ(error.what(), text_of(c.cause));
        }
    }
}

// Fields the loader does not trust must not turn a good file into an error.
TEST(BmpErrors, IgnoredFieldsAndMissingPixelsAreNoError)
{
    struct Case {
        char const* name;
        Bytes bytes;
    };
    Bytes valid = test_support::valid_pal8();
    // The second cut keeps 14 + 40 bytes of headers and 16 bytes of colour table, four entries of
    // four bytes. A negative height marks rows stored top-down.
    Case const cases[] = {
        { "no bytes at all", {} },
        { "bfSize far too large", test_support::BmpBuilder(4, 2, 8).palette({ 0 }).file_size_field(0x7FFFFFFF).build() },
        { "bfSize too small", test_support::BmpBuilder(4, 2, 8).palette({ 0 }).file_size_field(14).build() },
        { "biSizeImage far too large", test_support::BmpBuilder(4, 2, 8).palette({ 0 }).image_size_field(0x7EEEEEEE).build() },
        { "pixel data cut short", test_support::cut(valid, valid.size() - 5) },
        { "no pixel data", test_support::cut(valid, 14 + 40 + 16) },
        { "pixel offset past the end", test_support::BmpBuilder(4, 2, 8).palette({ 0 }).pixel_offset(0xFFFFFFF0).build() },
        { "65535 x 1", test_support::BmpBuilder(65535, 1, 8).palette({ 0 }).build() },
        { "1 x 65535 top-down", test_support::BmpBuilder(1, -65535, 8).palette({ 0 }).build() },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(gfx::TBitmap::decode(c.bytes));
    }
}

// The largest picture the system creates: 2^26 pixels.
TEST(BmpErrors, ExactlyTwoToThe26PixelsLoads)
{
    gfx::TBitmap picture = gfx::TBitmap::decode(test_support::BmpBuilder(8192, 8192, 8).palette({ 0x102030 }).build());
    EXPECT_EQ(picture.width(), 8192);
    EXPECT_EQ(picture.height(), 8192);
    // Index 0 would show 0x102030, so black proves that missing pixels are not taken as index 0.
    EXPECT_EQ(picture.pixel(8191, 0), gfx::black_pixel); // no pixel data
}

// The count of pixels must match in full, not as a product that wraps in a 32-bit size_t
// (65536 x 65536 is 0 there).
TEST(TBitmapFromPixels, RefusesPixelsThatDoNotMatchTheSize)
{
    struct Case {
        char const* name;
        int width, height;
        std::size_t pixels;
    };
    // 641 x 6700417 wraps to 1 in 32 bits, and -2 x -3 gives 6, so both products would match their
    // counts.
    Case const cases[] {
        { "65536 x 65536 without pixels", 65536, 65536, 0 },
        { "641 x 6700417 (2^32 + 1) with one", 641, 6700417, 1 },
        { "negative width", -2, -3, 6 },
        { "one pixel short", 3, 2, 5 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(gfx::TBitmap::from_pixels(c.width, c.height, std::vector<gfx::Pixel>(c.pixels)), std::invalid_argument);
    }
    EXPECT_EQ(gfx::TBitmap::from_pixels(3, 2, std::vector<gfx::Pixel>(6)).width(), 3);
}

}
