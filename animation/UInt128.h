#pragma once

#include <bit>
#include <cstdint>

namespace animation {

// An unsigned 128-bit number in two halves: the extended arithmetic needs a 64 x 64-bit
// product and a 128 / 64-bit quotient. Where the compiler has a 128-bit integer it does both;
// the portable forms, in 32-bit pieces, serve the targets without one (32-bit ARM among
// them) and are compiled everywhere so that they can be tested against it.
struct UInt128 {
    std::uint64_t high;
    std::uint64_t low;
    friend constexpr bool operator==(UInt128, UInt128) = default;
};

struct QuotientRemainder {
    std::uint64_t quotient;
    std::uint64_t remainder;
    friend constexpr bool operator==(QuotientRemainder, QuotientRemainder) = default;
};

constexpr UInt128 portable_multiply(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t half = 0xFFFFFFFF;
    std::uint64_t const ll = (a & half) * (b & half);
    std::uint64_t const lh = (a & half) * (b >> 32);
    std::uint64_t const hl = (a >> 32) * (b & half);
    std::uint64_t const hh = (a >> 32) * (b >> 32);
    // At most three 32-bit numbers: no carry is lost.
    std::uint64_t const middle = (ll >> 32) + (lh & half) + (hl & half);
    return { hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & half) };
}

// n / d for n.high < d, so that the quotient fits in 64 bits: long division in base 2^32
// with a normalised divisor, where each estimated digit is at most two too large.
constexpr QuotientRemainder portable_divide(UInt128 n, std::uint64_t d)
{
    constexpr std::uint64_t base = std::uint64_t(1) << 32;
    int const shift = std::countl_zero(d);
    d <<= shift;
    std::uint64_t const high = shift == 0 ? n.high : (n.high << shift) | (n.low >> (64 - shift));
    std::uint64_t const low = n.low << shift;
    std::uint64_t const d1 = d >> 32;
    std::uint64_t const d0 = d & (base - 1);

    // The next digit of (rest : digit) / d, where rest < d; leaves the new rest.
    auto step = [&](std::uint64_t& rest, std::uint64_t digit) {
        std::uint64_t q = rest / d1;
        std::uint64_t r = rest - q * d1;
        while (q >= base || q * d0 > ((r << 32) | digit)) {
            --q;
            r += d1;
            if (r >= base)
                break;
        }
        // The true value is below d, so arithmetic modulo 2^64 gives it exactly.
        rest = ((rest << 32) | digit) - q * d;
        return q;
    };
    std::uint64_t rest = high;
    std::uint64_t const q1 = step(rest, low >> 32);
    std::uint64_t const q0 = step(rest, low & (base - 1));
    return { (q1 << 32) | q0, rest >> shift };
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 NativeUInt128;

constexpr UInt128 native_multiply(std::uint64_t a, std::uint64_t b)
{
    NativeUInt128 const p = NativeUInt128(a) * b;
    return { std::uint64_t(p >> 64), std::uint64_t(p) };
}

constexpr QuotientRemainder native_divide(UInt128 n, std::uint64_t d)
{
    NativeUInt128 const v = (NativeUInt128(n.high) << 64) | n.low;
    return { std::uint64_t(v / d), std::uint64_t(v % d) };
}
#endif

// VARNHOLM_PORTABLE_UINT128 makes a build take the portable forms where it need not, as a
// target without a 128-bit integer does.
#if defined(__SIZEOF_INT128__) && !defined(VARNHOLM_PORTABLE_UINT128)
constexpr UInt128 multiply(std::uint64_t a, std::uint64_t b) { return native_multiply(a, b); }
constexpr QuotientRemainder divide(UInt128 n, std::uint64_t d) { return native_divide(n, d); }
#else
constexpr UInt128 multiply(std::uint64_t a, std::uint64_t b) { return portable_multiply(a, b); }
constexpr QuotientRemainder divide(UInt128 n, std::uint64_t d) { return portable_divide(n, d); }
#endif

}
