// make-assets OUTDIR: draws the program's two default pictures and writes them into OUTDIR.
//
//   VHstatueliberte3.bmp    242 x 330, 24-bit: the statue of the opening frames
//   vuetresbeaumodele2.bmp  402 x 240, 8-bit, 240-colour table: the model view of the
//                           approach frames, which shows it mirrored, so it holds no text
//
// Both are uncompressed, bottom-up, with padded rows. Everything is drawn from fixed seeds,
// so a rerun writes the same bytes. To regenerate the copies committed in assets/:
//
//   cmake --preset default && cmake --build --preset default --target make-assets
//   build/tools/make-assets assets
#include "BmpWriter.h"
#include "ModelViewPicture.h"
#include "StatuePicture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool write(std::string const& path, std::vector<std::uint8_t> const& bytes)
{
    if (auto error = assets::write_file(path, bytes); !error.empty()) {
        std::fprintf(stderr, "make-assets: %s\n", error.c_str());
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-assets OUTDIR\n");
        return 2;
    }
    std::string const dir = argv[1];
    if (!write(dir + "/VHstatueliberte3.bmp", assets::encode_bmp24(assets::draw_statue_picture())))
        return 1;
    if (!write(dir + "/vuetresbeaumodele2.bmp", assets::encode_bmp8(assets::draw_model_view_picture())))
        return 1;
    return 0;
}
