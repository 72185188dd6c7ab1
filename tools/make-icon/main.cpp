// make-icon OUTDIR: writes the program's icon into OUTDIR as the files the desktop shows.
//
//   varnholm-48.png, varnholm-256.png   RGBA, for the hicolor theme's 48x48 and 256x256
//   varnholm.svg                        the same design, for the scalable size
//
// make-icon --web OUTDIR: the web page's manifest icons.
//
//   varnholm-192.png, varnholm-512.png  RGBA, the tile as on the desktop
//   varnholm-maskable-512.png           opaque: the tile inside the circle a launcher may cut
//                                       the icon to, on the night blue of its sky
//
// The design is drawn in code (icon/), as the window's own icon is; to regenerate the
// copies committed in packaging/icons and web/site/icons:
//
//   cmake --build --preset default --target icons
#include <icon/Icon.h>
#include <png/Png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool write_image(std::string const& path, icon::Image const& image)
{
    int size = image.size;
    std::string error = png::write_rgba(path, size, size, [&](int y) { return image.pixels.data() + std::size_t(y) * std::size_t(size); });
    if (!error.empty()) {
        std::fprintf(stderr, "make-icon: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool write_png(std::string const& dir, int size)
{
    return write_image(dir + "/varnholm-" + std::to_string(size) + ".png", icon::draw(size));
}

// The safe zone of a maskable icon is the circle of 40% of its size around the middle; the
// tile's rounded corners reach 0.64 of its width from its middle, so a tile of 60% of the
// icon (the design's 42 of its 48 units) stays inside.
constexpr std::uint32_t night_blue = 0xFF141C46;

icon::Image maskable(int size)
{
    int inner = size * 48 * 60 / (42 * 100);
    icon::Image tile = icon::draw(inner);
    icon::Image image { size, std::vector<std::uint32_t>(std::size_t(size) * std::size_t(size), night_blue) };
    int offset = (size - inner) / 2;
    auto mix = [](std::uint32_t over, std::uint32_t under, int shift) {
        unsigned a = over >> 24;
        return ((over >> shift & 0xFF) * a + (under >> shift & 0xFF) * (255 - a) + 127) / 255 << shift;
    };
    for (int y = 0; y < inner; ++y) {
        for (int x = 0; x < inner; ++x) {
            std::uint32_t over = tile.pixels[std::size_t(y) * std::size_t(inner) + std::size_t(x)];
            std::uint32_t& out = image.pixels[std::size_t(y + offset) * std::size_t(size) + std::size_t(x + offset)];
            out = 0xFF000000 | mix(over, out, 16) | mix(over, out, 8) | mix(over, out, 0);
        }
    }
    return image;
}

bool write_web_icons(std::string const& dir)
{
    return write_png(dir, 192) && write_png(dir, 512) && write_image(dir + "/varnholm-maskable-512.png", maskable(512));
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
    if (argc == 3 && std::string(argv[1]) == "--web")
        return write_web_icons(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon OUTDIR | make-icon --web OUTDIR\n");
        return 2;
    }
    std::string const dir = argv[1];
    return write_png(dir, 48) && write_png(dir, 256) && write_svg(dir) ? 0 : 1;
}
