// make-icon OUTDIR: writes the program's icon into OUTDIR as the files the desktop shows.
//
//   varnholm-48.png, varnholm-256.png   RGBA, for the hicolor theme's 48x48 and 256x256
//   varnholm.svg                        the same design, for the scalable size
//
// The design is drawn in code (icon/), as the window's own icon is; to regenerate the
// copies committed in packaging/icons:
//
//   cmake --build --preset default --target icons
#include <icon/Icon.h>
#include <png/Png.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool write_png(std::string const& dir, int size)
{
    icon::Image image = icon::draw(size);
    std::string path = dir + "/varnholm-" + std::to_string(size) + ".png";
    std::string error = png::write_rgba(path, size, size, [&](int y) { return image.pixels.data() + std::size_t(y) * std::size_t(size); });
    if (!error.empty()) {
        std::fprintf(stderr, "make-icon: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool write_svg(std::string const& dir)
{
    std::string path = dir + "/varnholm.svg";
    std::string text = icon::svg();
    std::ofstream out(path, std::ios::binary);
    if (!out.write(text.data(), std::streamsize(text.size())).flush()) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon OUTDIR\n");
        return 2;
    }
    std::string const dir = argv[1];
    return write_png(dir, 48) && write_png(dir, 256) && write_svg(dir) ? 0 : 1;
}
