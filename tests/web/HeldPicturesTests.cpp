// The page's pictures, held as their files' bytes in the program's memory: a load gives what
// a file of the same bytes gives, a name the page holds nothing for fails as a missing file,
// and each failure is told once, naming the picture.
#include "HeldPictures.h"

#include "support/BmpBuilder.h"
#include "support/PictureMatchers.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;

constexpr char const* name = "VHstatueliberte3.bmp";

Bytes small_picture()
{
    // Each triple is blue, green, red, as a 24-bit BMP stores it: 03 02 01 is the pixel 0x010203,
    // and 30 20 10 is 0x102030.
    return BmpBuilder(2, 1, 24).rows({ { 0x03, 0x02, 0x01, 0x30, 0x20, 0x10 } }).build();
}

// Copies the bytes into the room the holder gives for that many. Null room is accepted only for an
// empty file, and a failed assertion here leaves this helper, not the test calling it.
void hold(web::HeldPictures& pictures, Bytes const& bytes)
{
    std::uint8_t* room = pictures.hold(name, bytes.size());
    ASSERT_TRUE(room || bytes.empty());
    // memcpy must not be given a null pointer, even for zero bytes.
    if (!bytes.empty())
        std::memcpy(room, bytes.data(), bytes.size());
}

TEST(HeldPictures, LoadsAsAFileOfTheSameBytesAndFailsAsAMissingOneWithoutThem)
{
    struct Case {
        char const* what;
        std::vector<std::optional<Bytes>> given; // in turn; none: forgotten
        std::optional<gfx::ErrorCause> error;
        std::string told; // the reason told, for a failure
    };
    Bytes const picture = small_picture();
    // Begins with G where a BMP file has BM, so the case expects InvalidBitmap and not ReadError.
    std::string const gif = "GIF89a, not a bitmap";
    Bytes const not_a_bitmap(gif.begin(), gif.end());
    Case const cases[] = {
        { "held", { picture }, std::nullopt, "" },
        { "never held", {}, gfx::ErrorCause::CannotOpen, "cannot open VHstatueliberte3.bmp: No such file or directory" },
        { "held, then forgotten", { picture, std::nullopt }, gfx::ErrorCause::CannotOpen,
            "cannot open VHstatueliberte3.bmp: No such file or directory" },
        { "an empty file", { Bytes {} }, std::nullopt, "" },
        { "held again in place of another", { not_a_bitmap, picture }, std::nullopt, "" },
        { "not a BMP file", { not_a_bitmap }, gfx::ErrorCause::InvalidBitmap,
            "cannot load VHstatueliberte3.bmp: Image bitmap incorrecte" },
        { "cut short in its header", { test_support::cut(picture, 20) }, gfx::ErrorCause::ReadError,
            "cannot load VHstatueliberte3.bmp: Erreur de lecture du flux" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the holder, whose callback refers to it, so that it is destroyed after
        // it.
        std::vector<std::string> told;
        web::HeldPictures pictures([&](std::string const& reason) { told.push_back(reason); });
        // The bytes last held. Forgetting does not clear them, but they are read only after a load
        // that succeeds.
        Bytes last;
        for (std::optional<Bytes> const& given : c.given) {
            if (given) {
                hold(pictures, *given);
                last = *given;
            } else {
                pictures.forget(name);
            }
        }
        // What was there before a failed load stays.
        gfx::TBitmap loaded = gfx::TBitmap::from_pixels(1, 1, { gfx::pixel_from_rgb(0x445566) });
        try {
            pictures.load(loaded, name);
            EXPECT_FALSE(c.error) << "loaded";
            // An empty file is still a held one: it loads as an empty picture, where a name never
            // held throws.
            if (last.empty())
                EXPECT_TRUE(loaded.empty());
            else
                EXPECT_TRUE(test_support::has_pixels(loaded, 2, 1, { 0x010203, 0x102030 }));
            EXPECT_TRUE(told.empty());
        } catch (gfx::BitmapError const& error) {
            // Stops the test before an empty optional would be dereferenced below.
            ASSERT_TRUE(c.error) << "failed: " << error.what();
            EXPECT_EQ(error.cause(), *c.error);
            EXPECT_TRUE(test_support::has_pixels(loaded, 1, 1, { 0x445566 }));
            // Comparing the whole list also catches a reason told twice or not at all.
            EXPECT_EQ(told, std::vector<std::string> { c.told });
        }
    }
}

}
