// random_pictures SEED DIR: writes the run's two pictures into DIR, each of a size, format
// and content drawn from SEED, and prints what it chose. For comparing two builds of
// varnholm-render on pictures no test has seen; the same SEED gives the same files.

#include "BmpBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;

struct Format {
    char const* name;
    std::uint16_t bits;
    std::uint32_t header_size;
    std::uint32_t compression;
    std::uint32_t masks[3]; // with bit fields
};

// What the loader reads apart from run-length compression.
Format const formats[] = {
    { "1-bit indexed", 1, 40, test_support::bi_rgb, {} },
    { "4-bit indexed", 4, 40, test_support::bi_rgb, {} },
    { "8-bit indexed", 8, 40, test_support::bi_rgb, {} },
    { "8-bit indexed, OS/2 header", 8, 12, test_support::bi_rgb, {} },
    { "16-bit 5-5-5", 16, 40, test_support::bi_rgb, {} },
    { "16-bit 5-6-5 bit fields", 16, 40, test_support::bi_bitfields, { 0xF800, 0x07E0, 0x001F } },
    { "24-bit", 24, 40, test_support::bi_rgb, {} },
    { "24-bit, OS/2 header", 24, 12, test_support::bi_rgb, {} },
    { "24-bit, V5 header", 24, 124, test_support::bi_rgb, {} },
    { "32-bit", 32, 40, test_support::bi_rgb, {} },
    { "32-bit 10-10-10 bit fields", 32, 40, test_support::bi_bitfields, { 0x3FF00000, 0x000FFC00, 0x000003FF } },
};

class Picture {
public:
    explicit Picture(std::uint64_t seed)
        : m_random(seed)
    {
    }

    // Rows of runs of one value, each row now and then a copy of the one before, so that
    // stretching shows both edges and flat areas; the stored rows, bottom-up or top-down.
    Bytes draw(std::string& description)
    {
        Format const& f = formats[pick(0, std::size(formats) - 1)];
        int const width = int(pick(1, 640));
        int const height = int(pick(1, 480));
        bool const top_down = f.header_size != 12 && pick(0, 3) == 0;
        BmpBuilder bmp(width, top_down ? -height : height, f.bits);
        bmp.header_size(f.header_size).compression(f.compression);
        if (f.compression == test_support::bi_bitfields)
            bmp.masks(f.masks[0], f.masks[1], f.masks[2]);

        // An OS/2 header has no count of colours: its table is full.
        std::size_t const most = std::size_t(1) << f.bits;
        std::uint32_t values = f.bits > 8 ? 0 : std::uint32_t(f.header_size == 12 ? most : pick(2, most));
        if (values) {
            std::vector<std::uint32_t> palette(values);
            for (auto& colour : palette)
                colour = std::uint32_t(pick(0, 0xFFFFFF));
            bmp.palette(palette);
        }
        std::vector<Bytes> rows(std::size_t(height), Bytes(row_bytes(width, f.bits)));
        for (std::size_t y = 0; y < rows.size(); ++y) {
            if (y > 0 && pick(0, 2) == 0) {
                rows[y] = rows[y - 1];
                continue;
            }
            for (int x = 0; x < width;) {
                std::uint32_t value = values ? std::uint32_t(pick(0, values - 1)) : std::uint32_t(m_random());
                for (int end = std::min(width, x + int(pick(1, 24))); x < end; ++x)
                    put(rows[y], x, f.bits, value);
            }
        }
        bmp.rows(rows);

        description = std::to_string(width) + " x " + std::to_string(height) + ", " + f.name
            + (values ? ", " + std::to_string(values) + " colours" : "") + (top_down ? ", top-down" : "");
        return bmp.build();
    }

private:
    std::size_t pick(std::size_t low, std::size_t high) { return std::uniform_int_distribution<std::size_t>(low, high)(m_random); }

    static std::size_t row_bytes(int width, int bits) { return (std::size_t(width) * std::size_t(bits) + 7) / 8; }

    static void put(Bytes& row, int x, int bits, std::uint32_t value)
    {
        if (bits < 8) {
            std::size_t bit = std::size_t(x) * std::size_t(bits);
            int shift = 8 - bits - int(bit % 8);
            row[bit / 8] = std::uint8_t(row[bit / 8] | (value << shift));
            return;
        }
        for (int i = 0; i < bits / 8; ++i)
            row[std::size_t(x) * std::size_t(bits / 8) + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    }

    std::mt19937_64 m_random;
};

}

int main(int argc, char** argv)
{
    char* end = nullptr;
    unsigned long long seed = argc == 3 ? std::strtoull(argv[1], &end, 10) : 0;
    if (argc != 3 || *argv[1] == '\0' || *end != '\0') {
        std::fprintf(stderr, "usage: random_pictures SEED DIR\n");
        return 2;
    }
    std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    Picture picture(seed);
    for (char const* name : { "VHstatueliberte3.bmp", "vuetresbeaumodele2.bmp" }) {
        std::string description;
        Bytes bytes = picture.draw(description);
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "random_pictures: cannot write %s\n", (dir / name).c_str());
            return 1;
        }
        std::printf("%s: %s\n", name, description.c_str());
    }
    return 0;
}
