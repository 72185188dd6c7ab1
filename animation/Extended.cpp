#include "Extended.h"

#include "UInt128.h"

#include <bit>
#include <limits>
#include <utility>

namespace animation {

namespace {

constexpr std::uint64_t top_bit = std::uint64_t(1) << 63;
constexpr std::uint64_t half = top_bit; // of the bits below the kept ones, left-aligned

// The kept bits round up when what is dropped, left-aligned in 64 bits, is more than half,
// or exactly half with the kept bits odd.
constexpr bool rounds_up(std::uint64_t kept, std::uint64_t dropped)
{
    return dropped > half || (dropped == half && (kept & 1) != 0);
}

}

Extended::Extended(std::int32_t value)
{
    if (value == 0)
        return;
    std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(std::int64_t(value)) : std::uint64_t(value);
    int const shift = std::countl_zero(magnitude);
    m_negative = value < 0;
    m_exponent = exponent_bias + 63 - shift;
    m_mantissa = magnitude << shift;
}

Extended::Extended(float value)
    : Extended(double(value))
{
}

Extended::Extended(double value)
{
    std::uint64_t const bits = std::bit_cast<std::uint64_t>(value);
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

Extended Extended::rounded(bool negative, std::int32_t exponent, std::uint64_t high, std::uint64_t low)
{
    if (rounds_up(high, low)) {
        ++high;
        if (high == 0) {
            high = top_bit;
            ++exponent;
        }
    }
    if (exponent < 1 || exponent > max_biased_exponent)
        throw std::domain_error("extended result outside the normal range");
    return Extended(negative, exponent, high);
}

Extended operator*(Extended a, Extended b)
{
    bool const negative = a.m_negative != b.m_negative;
    if (a.is_zero() || b.is_zero())
        return Extended(negative, 0, 0);
    // Both mantissas lie in [2^63, 2^64), their product in [2^126, 2^128).
    UInt128 const p = multiply(a.m_mantissa, b.m_mantissa);
    std::int32_t const exponent = a.m_exponent + b.m_exponent - Extended::exponent_bias;
    if ((p.high & top_bit) != 0)
        return Extended::rounded(negative, exponent + 1, p.high, p.low);
    return Extended::rounded(negative, exponent, (p.high << 1) | (p.low >> 63), p.low << 1);
}

Extended operator/(Extended a, Extended b)
{
    if (b.is_zero())
        throw std::domain_error("extended division by zero");
    bool const negative = a.m_negative != b.m_negative;
    if (a.is_zero())
        return Extended(negative, 0, 0);
    // The dividend scaled so that the 64-bit quotient has its top bit set.
    std::uint64_t const ma = a.m_mantissa, mb = b.m_mantissa;
    std::int32_t exponent = a.m_exponent - b.m_exponent + Extended::exponent_bias;
    UInt128 n { ma >> 1, ma << 63 };
    if (ma < mb) {
        n = { ma, 0 };
        --exponent;
    }
    QuotientRemainder const qr = divide(n, mb);
    // The remainder only tells below, at or above half; a tie cannot occur when both
    // operands have 64 bits, but the comparison is exact either way.
    std::uint64_t const r = qr.remainder;
    std::uint64_t dropped = 0;
    if (r != 0) {
        std::uint64_t const rest = mb - r;
        dropped = r < rest ? 1 : r == rest ? half : half + 1;
    }
    return Extended::rounded(negative, exponent, qr.quotient, dropped);
}

Extended operator+(Extended a, Extended b)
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
            high = top_bit | (high >> 1);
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

double Extended::to_double() const
{
    std::uint64_t const sign = m_negative ? top_bit : 0;
    if (is_zero())
        return std::bit_cast<double>(sign);
    std::int32_t const unbiased = m_exponent - exponent_bias; // the value is m * 2^(unbiased - 63)
    if (unbiased > 1023)
        return std::bit_cast<double>(sign | 0x7FF0000000000000);

    // A normal double keeps 53 bits; below 2^-1022 the bits kept shrink with the exponent.
    int const drop = unbiased >= -1022 ? 11 : 11 + (-1022 - unbiased);
    if (drop > 64)
        return std::bit_cast<double>(sign); // below half the smallest subnormal
    std::uint64_t kept = drop == 64 ? 0 : m_mantissa >> drop;
    std::uint64_t const dropped = drop == 64 ? m_mantissa : m_mantissa << (64 - drop);
    kept += rounds_up(kept, dropped) ? 1 : 0;
    // A carry out of the kept bits runs on into the exponent field: from the largest
    // subnormal to the smallest normal, or from the largest double to infinity.
    std::uint64_t bits = kept;
    if (unbiased >= -1022)
        bits = (std::uint64_t(unbiased + 1023) << 52) + (kept - (std::uint64_t(1) << 52));
    return std::bit_cast<double>(sign | bits);
}

std::int64_t Extended::round_to_int64() const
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
    std::uint64_t magnitude = shift == 64 ? 0 : m_mantissa >> shift;
    std::uint64_t const dropped = shift == 64 ? m_mantissa : m_mantissa << (64 - shift);
    magnitude += rounds_up(magnitude, dropped) ? 1 : 0;
    if (m_negative)
        return magnitude == top_bit ? indefinite : -std::int64_t(magnitude);
    return magnitude >= top_bit ? indefinite : std::int64_t(magnitude);
}

}
