// Conformance over the BMP suite beside the project (not part of it): good files decode
// and match their reference PNGs, questionable ones match a reference or are refused
// cleanly, bad ones are refused, or decoded where the file has a sound reading.

#include <graphics/Bitmap.h>
#include <graphics/Error.h>
#include <png/Png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef VARNHOLM_BMPSUITE_DIR
#define VARNHOLM_BMPSUITE_DIR ""
#endif

namespace {

namespace fs = std::filesystem;

fs::path const suite = VARNHOLM_BMPSUITE_DIR;

struct Entry {
    std::string file; // e.g. "g/pal1.bmp"
    std::vector<std::string> references;
};

std::vector<Entry> read_expected()
{
    std::vector<Entry> entries;
    std::ifstream in(suite / "expected.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Entry e;
        words >> e.file;
        for (std::string ref; words >> ref;) {
            if (ref != "-")
                e.references.push_back(ref);
        }
        entries.push_back(e);
    }
    return entries;
}

// Channels narrower than 8 bits are widened by bit replication and wider ones keep their
// top 8 bits; the references round v * 255 / max instead, at most 1 apart.
int tolerance_for(gfx::BmpFormat const& f)
{
    for (std::uint32_t mask : { f.red_mask, f.green_mask, f.blue_mask }) {
        if (mask != 0 && std::popcount(mask) != 8)
            return 2;
    }
    return 0;
}

// Rows [first_row, last_row) compared where the reference is opaque; empty when equal.
std::string compare(gfx::TBitmap const& picture, png::Image const& ref, int tolerance, int first_row = 0, int last_row = -1)
{
    if (picture.width() != ref.width || picture.height() != ref.height)
        return "size " + std::to_string(picture.width()) + "x" + std::to_string(picture.height()) + " vs " + std::to_string(ref.width) + "x" + std::to_string(ref.height);
    if (last_row < 0)
        last_row = ref.height;
    for (int y = first_row; y < last_row; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            std::uint8_t const* r = &ref.rgba[(std::size_t(y) * std::size_t(ref.width) + std::size_t(x)) * 4];
            if (r[3] != 255)
                continue;
            gfx::Pixel p = picture.pixel(x, y);
            int d = std::max({ std::abs(int(gfx::pixel_red(p)) - r[0]), std::abs(int(gfx::pixel_green(p)) - r[1]), std::abs(int(gfx::pixel_blue(p)) - r[2]) });
            if (d > tolerance) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, reference %02X%02X%02X", x, y, unsigned(p), r[0], r[1], r[2]);
                return text;
            }
        }
    }
    return {};
}

std::optional<png::Image> reference(std::string const& name)
{
    return png::read_rgba((suite / "ref" / name).string());
}

bool matches_any(gfx::TBitmap const& picture, std::vector<std::string> const& refs, std::string& why)
{
    for (std::string const& name : refs) {
        std::optional<png::Image> ref = reference(name);
        if (!ref) {
            why += name + " unreadable; ";
            continue;
        }
        std::string difference = compare(picture, *ref, tolerance_for(picture.format()));
        if (difference.empty())
            return true;
        why += name + ": " + difference + "; ";
    }
    return false;
}

struct Tally {
    int files = 0, decoded = 0, matched = 0, refused = 0;
};

TEST(BmpSuite, ConformsToTheExpectations)
{
    if (!fs::exists(suite / "expected.txt"))
        GTEST_SKIP() << "no BMP suite at " << suite;

    std::set<std::string> const messages = { "Erreur de lecture du flux", "Image bitmap incorrecte" };
    // Bad files whose faults lie in fields the platform ignores, or in pixel data cut short
    // (which loads with the missing pixels black).
    std::map<std::string, std::string> const sound_readings = {
        { "b/badbitssize.bmp", "pal1.png" },  // biSizeImage
        { "b/baddens1.bmp", "pal1.png" },     // resolution
        { "b/baddens2.bmp", "pal1.png" },
        { "b/badfilesize.bmp", "pal1.png" },  // bfSize
        { "b/pal8badindex.bmp", "" },         // indices beyond the table show black
        { "b/rgb16-880.bmp", "rgb16-880.png" },
        { "b/shortfile.bmp", "pal1.png" },    // cut short
    };

    // Files that decode as the platform decodes them but differ from their reference.
    std::map<std::string, std::string> const known_differences = {
        { "q/rgb24prof2.bmp", "its embedded colour profile permutes the channels; profiles are not applied" },
    };

    std::map<char, Tally> tallies;
    std::vector<std::string> mismatches;
    for (Entry const& e : read_expected()) {
        SCOPED_TRACE(e.file);
        char const folder = e.file[0];
        Tally& t = tallies[folder];
        ++t.files;
        gfx::TBitmap picture;
        try {
            picture.load_from_file((suite / e.file).string());
        } catch (gfx::BitmapError const& error) {
            ++t.refused;
            EXPECT_TRUE(messages.count(error.message())) << error.message();
            EXPECT_NE(folder, 'g') << "good file refused: " << error.message();
            continue;
        }
        ++t.decoded;
        std::string why;
        if (folder == 'b') {
            auto sound = sound_readings.find(e.file);
            if (sound == sound_readings.end()) {
                ADD_FAILURE() << "bad file decoded";
                continue;
            }
            if (sound->second.empty())
                continue;
            std::optional<png::Image> ref = reference(sound->second);
            ASSERT_TRUE(ref);
            if (e.file == "b/shortfile.bmp") {
                // 273 bytes: the 13 bottom rows of 16 bytes after the 62-byte headers are
                // there; the top 50 rows are missing and black.
                std::string bottom = compare(picture, *ref, 0, 51, 64);
                EXPECT_EQ(bottom, "");
                for (int y = 0; y < 50; ++y) {
                    for (int x = 0; x < picture.width(); ++x)
                        ASSERT_EQ(picture.pixel(x, y), 0u) << x << ", " << y;
                }
                ++t.matched;
                continue;
            }
            std::string difference = compare(picture, *ref, tolerance_for(picture.format()));
            EXPECT_EQ(difference, "");
            if (difference.empty())
                ++t.matched;
            continue;
        }
        if (e.references.empty()) {
            ADD_FAILURE() << "decoded a file that has no reference";
            continue;
        }
        if (matches_any(picture, e.references, why)) {
            ++t.matched;
            EXPECT_FALSE(known_differences.count(e.file)) << "now matches: drop it from known_differences";
        } else if (auto known = known_differences.find(e.file); known != known_differences.end()) {
            std::cout << e.file << ": decoded, differs from its reference: " << known->second << '\n';
        } else {
            mismatches.push_back(e.file);
            ADD_FAILURE() << "matches no reference: " << why;
        }
    }

    std::ostringstream summary;
    for (auto const& [folder, t] : tallies)
        summary << folder << "/: " << t.files << " files, " << t.decoded << " decoded, " << t.matched << " matched, " << t.refused << " refused\n";
    std::cout << summary.str();
    RecordProperty("summary", summary.str());
    EXPECT_EQ(tallies['g'].matched, tallies['g'].files);
    EXPECT_TRUE(mismatches.empty());
}

}
