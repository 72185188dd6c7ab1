// Writes each malformed BMP of the error tests into a directory, one file per case, for the
// fuzz driver to run over under sanitizers.

#include "MalformedBmps.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    int index = 0;
    for (test_support::MalformedBmp const& c : test_support::malformed_bmps()) {
        char name[32];
        std::snprintf(name, sizeof name, "malformed-%03d.bmp", index++);
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<char const*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    std::printf("%d files in %s\n", index, dir.c_str());
    return 0;
}
