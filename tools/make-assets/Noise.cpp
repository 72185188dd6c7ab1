/*
 * Hashes lattice corners to repeatable values, blends the four around a point, and sums such
 * layers at rising frequency; no state is kept, so equal arguments give equal results.
 */
#include "Noise.h"

#include <cmath>

namespace assets {

double lattice_hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 0x8DA6B343u ^ std::uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Keeping the top 24 bits and scaling by 2^-24 gives at most 1 - 2^-24, so 1 is not reached.
    return double(h >> 8) * 0x1.0p-24;
}

double value_noise(double x, double y, std::uint32_t seed)
{
    double fx = std::floor(x);
    double fy = std::floor(y);
    auto ix = std::int32_t(fx);
    auto iy = std::int32_t(fy);
    double tx = x - fx;
    double ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = lattice_hash(ix, iy, seed);
    double b = lattice_hash(ix + 1, iy, seed);
    double c = lattice_hash(ix, iy + 1, seed);
    double d = lattice_hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fractal_noise(double x, double y, std::uint32_t seed, int octaves)
{
    double sum = 0;
    double weight = 0;
    double amplitude = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * value_noise(x, y, seed + std::uint32_t(i) * 101u);
        weight += amplitude;
        amplitude *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    // Dividing by the summed amplitudes, 1.75 for three octaves, keeps the range; octaves must be
    // at least 1.
    return sum / weight;
}

}
