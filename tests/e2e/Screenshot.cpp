// Writes a PNG of the screen of an X display, or of a part of it, so a person can look at
// what the program shows: window_screenshot [--play-for MS] DISPLAY OUT.png [LEFT TOP WIDTH HEIGHT [ZOOM]]
// ZOOM repeats each pixel, for looking at a button or an icon pixel by pixel. --play-for
// presses Enter on the program's window and takes the picture MS milliseconds later, in the
// middle of a run started with --fps.
#include "TestClient.h"

#include <X11/keysym.h>

#include <chrono>
#include <string_view>
#include <thread>

#include <png/Png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[])
{
    char const* program = argv[0];
    int play_for_ms = -1;
    if (argc >= 3 && std::string_view(argv[1]) == "--play-for") {
        play_for_ms = std::atoi(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc != 3 && argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: %s [--play-for MS] DISPLAY OUT.png [LEFT TOP WIDTH HEIGHT [ZOOM]]\n", program);
        return 2;
    }
    auto client = e2e::TestClient::connect(argv[1]);
    if (!client) {
        std::fprintf(stderr, "%s: cannot connect to display %s\n", program, argv[1]);
        return 1;
    }
    if (play_for_ms >= 0) {
        auto window = client->wait_for_window("Coming in Varnholm", std::chrono::seconds(10));
        if (!window) {
            std::fprintf(stderr, "%s: no window \"Coming in Varnholm\" on display %s\n", program, argv[1]);
            return 1;
        }
        client->send_key(*window, XK_Return);
        std::this_thread::sleep_for(std::chrono::milliseconds(play_for_ms));
    }
    auto screen = client->geometry(client->root());
    e2e::ScreenRect area = *screen;
    if (argc >= 7)
        area = { std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]) };
    auto pixels = client->capture(client->root(), area);
    if (!pixels) {
        std::fprintf(stderr, "%s: cannot read the screen\n", program);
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
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    return 0;
}
