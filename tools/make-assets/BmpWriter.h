#pragma once

#include "Image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace assets {

// Whole Windows BMP files: 14-byte file header, 40-byte info header, bottom-up rows padded
// to four bytes, no compression. The 8-bit file carries exactly the picture's palette.
std::vector<std::uint8_t> encode_bmp24(RgbImage const& image);
std::vector<std::uint8_t> encode_bmp8(IndexedImage const& image);

// Returns an error text, empty on success.
std::string write_file(std::string const& path, std::span<std::uint8_t const> bytes);

}
