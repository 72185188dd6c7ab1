#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bmptest {

struct ReferenceImage {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint8_t> rgba; // 8 bits a channel, top-down
};

// Reads a reference PNG as stored: palette and grey expanded to RGB, transparency to alpha,
// 16-bit channels scaled to 8 bits, with no gamma or colour-space conversion (libpng's
// simplified reader treats 16-bit files as linear light and re-encodes them as sRGB).
std::optional<ReferenceImage> read_reference_png(std::string const& path);

}
