#pragma once

#include "UInt128.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace animation {

// std::bit_cast, or the compiler builtin it is made of where the standard library lacks it
// (the libc++ of the web build's emscripten 3.1.6).
template <class To, class From>
constexpr To bit_cast_to(From const& from)
{
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

// A number in the x87 extended format: a sign, a 15-bit exponent biased by 16383 and a
// 64-bit mantissa with an explicit integer bit. Each operation rounds its exact result once
// to 64 bits, to nearest with ties to even, as the x87 does at its default precision. The
// projection and the depth schedule are defined in this format; computing them here rather
// than in long double (80 bits on x86 only, 128 bits on arm64, plain double on 32-bit ARM)
// gives every processor the same pixels.
//
// Only zero and normal numbers are held; the run never leaves them. What would leave them is
// refused with std::domain_error: an infinity or NaN given, a division by zero, a result
// outside the normal range (magnitudes from 2^-16382 to below 2^16384, about 10^+-4932).
class ExtendedDivisor;

class Extended {
public:
    constexpr Extended() = default; // +0
    constexpr explicit Extended(std::int32_t);
    constexpr explicit Extended(float);
    constexpr explicit Extended(double);

    // The fields as the x87 stores them; a denormal, unnormal, infinite or NaN encoding
    // throws std::domain_error.
    static constexpr Extended from_fields(bool negative, std::uint16_t biased_exponent, std::uint64_t mantissa)
    {
        bool const zero = biased_exponent == 0 && mantissa == 0;
        bool const normal = biased_exponent >= 1 && biased_exponent <= max_biased_exponent && (mantissa >> 63) != 0;
        if (!zero && !normal)
            throw std::domain_error("not a zero or normal extended number");
        return Extended(negative, biased_exponent, mantissa);
    }

    constexpr bool negative() const { return m_negative; }
    constexpr std::uint16_t biased_exponent() const { return std::uint16_t(m_exponent); }
    constexpr std::uint64_t mantissa() const { return m_mantissa; }
    constexpr bool is_zero() const { return m_mantissa == 0; }

    // Rounded once to the nearest double, ties to even, as storing the register to a double:
    // into the subnormal range as well, and to an infinity past the largest double.
    constexpr double to_double() const;

    // Rounded to the nearest integer, ties to even. A value outside the signed 64-bit range
    // gives INT64_MIN, the integer the x87 stores for it.
    constexpr std::int64_t round_to_int64() const;

    constexpr Extended operator-() const { return Extended(!m_negative, m_exponent, m_mantissa); }
    friend constexpr Extended operator+(Extended, Extended);
    friend constexpr Extended operator-(Extended a, Extended b) { return a + -b; }
    friend constexpr Extended operator*(Extended, Extended);
    friend constexpr Extended operator/(Extended, Extended);
    friend constexpr Extended operator/(Extended, ExtendedDivisor const&);

    // The same encoding: +0 and -0 differ.
    friend constexpr bool operator==(Extended, Extended) = default;

    static constexpr std::int32_t exponent_bias = 16383;
    static constexpr std::int32_t max_biased_exponent = 0x7FFE;

private:
    constexpr Extended(bool negative, std::int32_t biased_exponent, std::uint64_t mantissa)
        : m_negative(negative)
        , m_exponent(biased_exponent)
        , m_mantissa(mantissa)
    {
    }

    // The exact value (high + low / 2^64) * 2^(exponent - bias - 63), high's top bit set and
    // any bits below `low` folded into its lowest bit, rounded to 64 bits.
    static constexpr Extended rounded(bool negative, std::int32_t exponent, std::uint64_t high, std::uint64_t low);
    // The same, told whether to round up.
    static constexpr Extended finished(bool negative, std::int32_t exponent, std::uint64_t high, bool up);

    bool m_negative { false };
    std::int32_t m_exponent { 0 };   // biased; 0 for zero
    std::uint64_t m_mantissa { 0 };  // top bit set, or 0 for zero
};

// A divisor prepared for many divisions: the reciprocal of its mantissa found once, each
// quotient then takes two multiplications instead of a division. The same quotients as
// dividing by the number itself.
class ExtendedDivisor {
public:
    // Throws std::domain_error for zero.
    constexpr explicit ExtendedDivisor(Extended value)
        : m_value(value)
    {
        if (value.is_zero())
            throw std::domain_error("extended division by zero");
        m_reciprocal = reciprocal(value.mantissa());
    }

    constexpr Extended value() const { return m_value; }

private:
    friend constexpr Extended operator/(Extended, ExtendedDivisor const&);

    Extended m_value;
    std::uint64_t m_reciprocal { 0 };
};

namespace extended_detail {

constexpr std::uint64_t top_bit = std::uint64_t(1) << 63;
constexpr std::uint64_t half = top_bit; // of the bits below the kept ones, left-aligned

// The kept bits round up when what is dropped, left-aligned in 64 bits, is more than half,
// or exactly half with the kept bits odd.
constexpr bool rounds_up(std::uint64_t kept, std::uint64_t dropped)
{
    return (dropped > half) | ((dropped == half) & ((kept & 1) != 0));
}

}

constexpr Extended::Extended(std::int32_t value)
{
    if (value == 0)
        return;
    std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(std::int64_t(value)) : std::uint64_t(value);
    int const shift = std::countl_zero(magnitude);
    m_negative = value < 0;
    m_exponent = exponent_bias + 63 - shift;
    m_mantissa = magnitude << shift;
}

constexpr Extended::Extended(float value)
    : Extended(double(value))
{
}

constexpr Extended::Extended(double value)
{
    std::uint64_t const bits = bit_cast_to<std::uint64_t>(value);
    std::int32_t const field = std::int32_t((bits >> 52) & 0x7FF);
    std::uint64_t const fraction = bits & ((std::uint64_t(1) << 52) - 1);
    m_negative = (bits >> 63) != 0;
    if (field == 0x7FF)
        throw std::domain_error("an infinity or NaN has no extended value here");
    if (field == 0) {
        if (fraction == 0)
            return;
        // A subnormal double, fraction * 2^-1074, is a normal extended number.
        int const shift = std::countl_zero(fraction);
        m_mantissa = fraction << shift;
        m_exponent = exponent_bias + 63 - 1074 - shift;
        return;
    }
    m_mantissa = ((std::uint64_t(1) << 52) | fraction) << 11;
    m_exponent = field - 1023 + exponent_bias;
}

constexpr Extended Extended::rounded(bool negative, std::int32_t exponent, std::uint64_t high, std::uint64_t low)
{
    return finished(negative, exponent, high, extended_detail::rounds_up(high, low));
}

constexpr Extended Extended::finished(bool negative, std::int32_t exponent, std::uint64_t high, bool up)
{
    // Rounding up all ones carries out: 2^64 is 2^63 one place up.
    high += up ? 1 : 0;
    bool const carried = up && high == 0;
    high |= carried ? extended_detail::top_bit : 0;
    exponent += carried ? 1 : 0;
    if (exponent < 1 || exponent > max_biased_exponent)
        throw std::domain_error("extended result outside the normal range");
    return Extended(negative, exponent, high);
}

constexpr Extended operator*(Extended a, Extended b)
{
    bool const negative = a.m_negative != b.m_negative;
    if (a.is_zero() || b.is_zero())
        return Extended(negative, 0, 0);
    // Both mantissas lie in [2^63, 2^64), their product in [2^126, 2^128).
    UInt128 const p = multiply(a.m_mantissa, b.m_mantissa);
    std::int32_t const exponent = a.m_exponent + b.m_exponent - Extended::exponent_bias;
    int const shift = int(~p.high >> 63); // 1 when the top bit is clear
    std::uint64_t const high = (p.high << shift) | ((p.low >> 63) & std::uint64_t(shift));
    return Extended::rounded(negative, exponent + 1 - shift, high, p.low << shift);
}

constexpr Extended operator/(Extended a, ExtendedDivisor const& divisor)
{
    Extended const b = divisor.m_value;
    bool const negative = a.m_negative != b.m_negative;
    if (a.is_zero())
        return Extended(negative, 0, 0);
    // The dividend scaled so that the 64-bit quotient has its top bit set.
    std::uint64_t const ma = a.m_mantissa, mb = b.m_mantissa;
    int const shift = ma < mb ? 0 : 1;
    std::int32_t const exponent = a.m_exponent - b.m_exponent + Extended::exponent_bias - 1 + shift;
    UInt128 const n { ma >> shift, (ma << 63) & (0 - std::uint64_t(shift)) };
    QuotientRemainder const qr = divide(n, mb, divisor.m_reciprocal);
    // The remainder tells whether the rest is above half. A tie cannot occur when both
    // operands have 64 bits, but the comparison is exact either way.
    std::uint64_t const r = qr.remainder, rest = mb - r;
    bool const up = (r > rest) | ((r == rest) & ((qr.quotient & 1) != 0));
    return Extended::finished(negative, exponent, qr.quotient, up);
}

constexpr Extended operator/(Extended a, Extended b)
{
    return a / ExtendedDivisor(b);
}

constexpr Extended operator+(Extended a, Extended b)
{
    if (b.is_zero())
        return a.is_zero() ? Extended(a.m_negative && b.m_negative, 0, 0) : a;
    if (a.is_zero())
        return b;
    if (a.m_exponent < b.m_exponent || (a.m_exponent == b.m_exponent && a.m_mantissa < b.m_mantissa))
        std::swap(a, b);

    // b aligned to a in 128 bits: a's mantissa is the high half, b's spills into the low
    // half, and whatever falls below that is kept as a 1 in the lowest bit. The rounding
    // point lies 64 bits above it, so that bit decides nothing but "more than nothing".
    std::int32_t const shift = a.m_exponent - b.m_exponent;
    std::uint64_t const mb = b.m_mantissa;
    std::uint64_t bh = 0, bl = 0;
    if (shift == 0) {
        bh = mb;
    } else if (shift < 64) {
        bh = mb >> shift;
        bl = mb << (64 - shift);
    } else if (shift == 64) {
        bl = mb;
    } else if (shift < 128) {
        bl = (mb >> (shift - 64)) | ((mb << (128 - shift)) != 0 ? 1 : 0);
    } else {
        bl = 1;
    }

    std::int32_t exponent = a.m_exponent;
    std::uint64_t high, low;
    if (a.m_negative == b.m_negative) {
        low = bl;
        high = a.m_mantissa + bh;
        if (high < bh) { // carried out of 64 bits: one place to the right, keeping the lost bit
            low = (high << 63) | (low >> 1) | (low & 1);
            high = extended_detail::top_bit | (high >> 1);
            ++exponent;
        }
    } else {
        // |a| >= |b|, so this does not go below zero. With shift >= 2 the difference keeps
        // at least 63 bits and moves at most one place; a larger move comes only from
        // shift <= 1, where no bit was folded.
        low = 0 - bl;
        high = a.m_mantissa - bh - (bl != 0 ? 1 : 0);
        if (high == 0 && low == 0)
            return Extended(false, 0, 0);
        if (high == 0) {
            high = low;
            low = 0;
            exponent -= 64;
        }
        int const lead = std::countl_zero(high);
        if (lead != 0) {
            high = (high << lead) | (low >> (64 - lead));
            low <<= lead;
            exponent -= lead;
        }
    }
    return Extended::rounded(a.m_negative, exponent, high, low);
}

constexpr double Extended::to_double() const
{
    std::uint64_t const sign = m_negative ? extended_detail::top_bit : 0;
    if (is_zero())
        return bit_cast_to<double>(sign);
    std::int32_t const unbiased = m_exponent - exponent_bias; // the value is m * 2^(unbiased - 63)
    if (unbiased > 1023)
        return bit_cast_to<double>(sign | 0x7FF0000000000000);

    // A normal double keeps 53 bits; below 2^-1022 the bits kept shrink with the exponent.
    int const drop = unbiased >= -1022 ? 11 : 11 + (-1022 - unbiased);
    if (drop > 64)
        return bit_cast_to<double>(sign); // below half the smallest subnormal
    std::uint64_t kept = drop == 64 ? 0 : m_mantissa >> drop;
    std::uint64_t const dropped = drop == 64 ? m_mantissa : m_mantissa << (64 - drop);
    kept += extended_detail::rounds_up(kept, dropped) ? 1 : 0;
    // A carry out of the kept bits runs on into the exponent field: from the largest
    // subnormal to the smallest normal, or from the largest double to infinity.
    std::uint64_t bits = kept;
    if (unbiased >= -1022)
        bits = (std::uint64_t(unbiased + 1023) << 52) + (kept - (std::uint64_t(1) << 52));
    return bit_cast_to<double>(sign | bits);
}

constexpr std::int64_t Extended::round_to_int64() const
{
    constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();
    if (is_zero())
        return 0;
    std::int32_t const unbiased = m_exponent - exponent_bias;
    if (unbiased >= 63)
        return indefinite; // also -2^63 itself, which is the same integer
    if (unbiased < -1)
        return 0; // below one half
    int const shift = 63 - unbiased; // 1 to 64
    std::uint64_t magnitude = (m_mantissa >> (shift - 1)) >> 1; // in two steps: never a shift by 64
    std::uint64_t const dropped = m_mantissa << (64 - shift);
    magnitude += extended_detail::rounds_up(magnitude, dropped) ? 1 : 0;
    // -2^63 is the one magnitude of 2^63 in range, and it is the indefinite integer itself.
    if (magnitude >= extended_detail::top_bit)
        return indefinite;
    std::int64_t const value = std::int64_t(magnitude);
    return m_negative ? -value : value;
}

}
