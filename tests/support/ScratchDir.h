#pragma once

#include "BmpBuilder.h"
#include "TempDir.h"

#include <cstdint>
#include <filesystem>

namespace test_support {

// A temporary directory made the working directory for the test's lifetime, where the
// frames look for their pictures.
class ScratchDir : public test_support::TempDir {
public:
    ScratchDir()
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path());
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }

private:
    std::filesystem::path m_previous;
};

// A plain 24-bit picture of one colour.
inline test_support::Bytes solid_bmp24(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    test_support::Bytes row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), { b, g, r });
    return test_support::BmpBuilder(width, height, 24).rows(std::vector<test_support::Bytes>(std::size_t(height), row)).build();
}

}
