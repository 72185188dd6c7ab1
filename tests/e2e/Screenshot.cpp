// Writes a PNG of the screen of an X display, or of a part of it, so a person can look at
// what the program shows: window_screenshot DISPLAY OUT.png [LEFT TOP WIDTH HEIGHT [ZOOM]]
// ZOOM repeats each pixel, for looking at a button or an icon pixel by pixel.
#include "TestClient.h"

#include <png/Png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: %s DISPLAY OUT.png [LEFT TOP WIDTH HEIGHT [ZOOM]]\n", argv[0]);
        return 2;
    }
    auto client = e2e::TestClient::connect(argv[1]);
    if (!client) {
        std::fprintf(stderr, "%s: cannot connect to display %s\n", argv[0], argv[1]);
        return 1;
    }
    auto screen = client->geometry(client->root());
    e2e::ScreenRect area = *screen;
    if (argc >= 7)
        area = { std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]) };
    auto pixels = client->capture(client->root(), area);
    if (!pixels) {
        std::fprintf(stderr, "%s: cannot read the screen\n", argv[0]);
        return 1;
    }
    int zoom = argc == 8 ? std::max(1, std::atoi(argv[7])) : 1;
    std::vector<gfx::Pixel> line(std::size_t(pixels->width() * zoom));
    std::string error = png::write_rgb(argv[2], pixels->width() * zoom, pixels->height() * zoom, [&](int y) {
        gfx::Pixel const* row = pixels->row(y / zoom);
        for (std::size_t x = 0; x < line.size(); ++x)
            line[x] = row[x / std::size_t(zoom)];
        return line.data();
    });
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
