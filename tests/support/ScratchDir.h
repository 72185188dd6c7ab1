#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace test {

// A fresh directory made the working directory for the test's lifetime, where the frames
// look for their pictures.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnholm-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(ScratchDir const&) = delete;
    ScratchDir& operator=(ScratchDir const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

    void write(std::string const& name, std::vector<std::uint8_t> const& bytes) const
    {
        std::ofstream(m_path / name, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

// A plain bottom-up 24-bit BMP of one colour.
inline std::vector<std::uint8_t> solid_bmp24(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    std::uint32_t image_size = std::uint32_t(stride * std::size_t(height));
    std::vector<std::uint8_t> file;
    auto u16 = [&](std::uint32_t v) { file.push_back(std::uint8_t(v)); file.push_back(std::uint8_t(v >> 8)); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    file.push_back('B');
    file.push_back('M');
    u32(54 + image_size);
    u32(0);
    u32(54);
    u32(40);
    u32(std::uint32_t(width));
    u32(std::uint32_t(height));
    u16(1);
    u16(24);
    u32(0);
    u32(image_size);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            file.push_back(b);
            file.push_back(g);
            file.push_back(r);
        }
        file.resize(file.size() + stride - std::size_t(width) * 3, 0);
    }
    return file;
}

}
