/*
 * Checks how a picture source turns a file name into a path, loads the picture and reports a load
 * that fails. The tests write small solid pictures into a temporary folder, load them through a
 * PictureFolder, or through ReportedLoads wrapped around one, and compare pixels, error texts and
 * reports. load_error is the shared step for loads expected to fail: it hands back the error's
 * message as text to compare. Tests that open a bare name do so in the working directory and need
 * that name to be absent there.
 */
#include "support/BmpBuilder.h"
#include "support/PictureMatchers.h"
#include "support/TempDir.h"

#include <animation/PictureSource.h>
#include <graphics/Error.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using animation::PictureFolder;

TEST(PictureFolder, OpensTheBareNameInTheWorkingDirectoryElseTheNameInTheFolder)
{
    struct Case {
        PictureFolder folder;
        char const* expected;
    };
    // An empty folder and "." both leave the bare name, and the trailing slash of "assets/" must
    // not turn into a doubled one.
    Case const cases[] {
        { PictureFolder(), "VHstatueliberte3.bmp" },
        { PictureFolder("."), "VHstatueliberte3.bmp" },
        { PictureFolder("assets"), "assets/VHstatueliberte3.bmp" },
        { PictureFolder("assets/"), "assets/VHstatueliberte3.bmp" },
        { PictureFolder("./assets"), "./assets/VHstatueliberte3.bmp" },
        { PictureFolder("/srv/pictures"), "/srv/pictures/VHstatueliberte3.bmp" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.folder.folder().string());
        EXPECT_EQ(c.folder.path_of("VHstatueliberte3.bmp"), c.expected);
        // A name with a root of its own stays as it is.
        EXPECT_EQ(c.folder.path_of("/elsewhere/picture.bmp"), "/elsewhere/picture.bmp");
    }
}

std::string load_error(animation::PictureSource const& folder, std::string const& name, gfx::TBitmap& picture)
{
    try {
        folder.load(picture, name);
    } catch (gfx::BitmapError const& error) {
        // This check does not end the function when it fails, so the message is still returned and
        // compared.
        EXPECT_EQ(error.cause(), gfx::ErrorCause::CannotOpen);
        return error.message();
    }
    // A load that unexpectedly works yields a text that equals no expected message, so the
    // caller's comparison fails.
    return "(no error)";
}

TEST(PictureFolder, LoadsFromItsFolderAndFailsAsTheFileLoadDoes)
{
    test_support::TempDir dir;
    // Two pixels in one row with red 1, green 2 and blue 3, which has_pixels sees as 0x010203.
    dir.write("picture.bmp", test_support::solid_bmp24(2, 1, 1, 2, 3));
    PictureFolder folder(dir.path());
    gfx::TBitmap picture;
    folder.load(picture, "picture.bmp");
    EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x010203 }));

    EXPECT_EQ(load_error(folder, "missing.bmp", picture), "Impossible d'ouvrir le fichier " + (dir.path() / "missing.bmp").string());
    EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x010203 })) << "a failed load keeps the picture";

    // The program's own folder names the file in the message exactly as the program does.
    std::string const absent = "varnholm-absent-picture.bmp";
    // A file of this name in the working directory would load and void the check, so the test
    // stops here.
    ASSERT_FALSE(std::filesystem::exists(absent));
    EXPECT_EQ(load_error(PictureFolder(), absent, picture), "Impossible d'ouvrir le fichier " + absent);
}

TEST(PictureFolder, LoadsItsPicturesDecodedAsAsked)
{
    test_support::TempDir dir;
    dir.write("picture.bmp", test_support::solid_bmp24(2, 1, 1, 2, 3));
    for (auto decoding : { gfx::TBitmap::Decoding::AtLoad, gfx::TBitmap::Decoding::WhenDrawn }) {
        PictureFolder folder(dir.path(), decoding);
        gfx::TBitmap picture;
        folder.load(picture, "picture.bmp");
        EXPECT_EQ(picture.keeps_stored_rows(), decoding == gfx::TBitmap::Decoding::WhenDrawn);
        EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x010203 }));
    }
}

TEST(ReportedLoads, TellsTheFullPathOfAFailedLoadAndLetsTheErrorGoOnUnchanged)
{
    std::vector<std::string> reports;
    auto report = [&](std::string const& reason) { reports.push_back(reason); };

    // The program's own folder opens the bare name; the report joins it to the working directory.
    std::string const absent = "varnholm-absent-picture.bmp";
    ASSERT_FALSE(std::filesystem::exists(absent));
    PictureFolder here;
    gfx::TBitmap picture;
    EXPECT_EQ(load_error(animation::ReportedLoads(here, report), absent, picture), "Impossible d'ouvrir le fichier " + absent);
    EXPECT_EQ(reports, std::vector<std::string> { "cannot open " + (std::filesystem::current_path() / absent).string() + ": No such file or directory" });

    test_support::TempDir dir;
    dir.write("picture.bmp", test_support::solid_bmp24(2, 1, 1, 2, 3));
    PictureFolder folder(dir.path());
    animation::ReportedLoads(folder, report).load(picture, "picture.bmp");
    // The one report is still that of the failed load above; a second would mean the successful
    // load was reported too.
    EXPECT_EQ(reports.size(), 1u) << "a load that works is not reported";
    EXPECT_TRUE(test_support::has_pixels(picture, 2, 1, { 0x010203, 0x010203 }));
}

}
