#pragma once

#include <cstdint>

namespace assets {

// Smooth value noise in [0, 1] on an integer lattice, for stone, grass and water texture.
double value_noise(double x, double y, std::uint32_t seed);

// Several octaves of value_noise, still in [0, 1].
double fractal_noise(double x, double y, std::uint32_t seed, int octaves);

// A hash of a lattice point in [0, 1).
double lattice_hash(std::int32_t x, std::int32_t y, std::uint32_t seed);

}
