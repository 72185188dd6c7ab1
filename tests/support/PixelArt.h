#pragma once

#include <graphics/Canvas.h>

#include <map>
#include <string>
#include <vector>

namespace test_support {

// A canvas picture as text, one string per row, one character per pixel, so that a
// mismatch shows the wrong pixels in the failure message.
using Art = std::vector<std::string>;

inline Art to_art(gfx::PixelBuffer const& buffer, std::map<gfx::Pixel, char> const& legend, char unknown = '?')
{
    Art art;
    for (int y = 0; y < buffer.height(); ++y) {
        std::string line;
        for (int x = 0; x < buffer.width(); ++x) {
            auto it = legend.find(buffer.pixel(x, y));
            line += it == legend.end() ? unknown : it->second;
        }
        art.push_back(line);
    }
    return art;
}

inline std::string joined(Art const& art)
{
    std::string text = "\n";
    for (auto const& line : art)
        text += line + "\n";
    return text;
}

}
