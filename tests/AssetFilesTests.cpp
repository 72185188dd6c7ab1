// The committed default pictures are what make-assets writes now, byte for byte: a change to
// the generator that stops reproducing them fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<char> bytes_of(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(AssetFiles, GeneratorReproducesTheCommittedPictures)
{
    // Kept after the test, for a look at a picture that differs.
    fs::path const out = VARNHOLM_TEST_OUTPUT_DIR;
    fs::remove_all(out);
    fs::create_directories(out);
    std::string const command = std::string("'") + VARNHOLM_MAKE_ASSETS + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    fs::path const committed = VARNHOLM_ASSETS_DIR;
    for (char const* name : { "VHstatueliberte3.bmp", "vuetresbeaumodele2.bmp" }) {
        SCOPED_TRACE(name);
        std::vector<char> const expected = bytes_of(committed / name);
        std::vector<char> const written = bytes_of(out / name);
        ASSERT_FALSE(expected.empty()) << "cannot read the committed " << name;
        auto const [at_written, at_expected] = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
        EXPECT_TRUE(at_written == written.end() && at_expected == expected.end())
            << (out / name).string() << " (" << written.size() << " bytes) differs from the committed file ("
            << expected.size() << " bytes) from byte " << (at_written - written.begin())
            << "; if the change is meant, regenerate with: build/tools/make-assets assets";
    }
}

}
