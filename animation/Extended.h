#pragma once

#include <cstdint>
#include <stdexcept>

namespace animation {

// A number in the x87 extended format: a sign, a 15-bit exponent biased by 16383 and a
// 64-bit mantissa with an explicit integer bit. Each operation rounds its exact result once
// to 64 bits, to nearest with ties to even, as the x87 does at its default precision. The
// projection and the depth schedule are defined in this format; computing them here rather
// than in long double (80 bits on x86 only, 128 bits on arm64, plain double on 32-bit ARM)
// gives every processor the same pixels.
//
// Only zero and normal numbers are held; the run never leaves them. What would leave them is
// refused with std::domain_error: an infinity or NaN given, a division by zero, a result
// beyond the normal range (magnitudes from 2^-16382 to below 2^16384, about 10^+-4932).
class Extended {
public:
    constexpr Extended() = default; // +0
    explicit Extended(std::int32_t);
    explicit Extended(float);
    explicit Extended(double);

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

    bool negative() const { return m_negative; }
    std::uint16_t biased_exponent() const { return std::uint16_t(m_exponent); }
    std::uint64_t mantissa() const { return m_mantissa; }
    bool is_zero() const { return m_mantissa == 0; }

    // Rounded once to the nearest double, ties to even, as storing the register to a double:
    // into the subnormal range as well, and to an infinity past the largest double.
    double to_double() const;

    // Rounded to the nearest integer, ties to even. A value outside the signed 64-bit range
    // gives INT64_MIN, the integer the x87 stores for it.
    std::int64_t round_to_int64() const;

    Extended operator-() const { return Extended(!m_negative, m_exponent, m_mantissa); }
    friend Extended operator+(Extended, Extended);
    friend Extended operator-(Extended a, Extended b) { return a + -b; }
    friend Extended operator*(Extended, Extended);
    friend Extended operator/(Extended, Extended);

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
    static Extended rounded(bool negative, std::int32_t exponent, std::uint64_t high, std::uint64_t low);

    bool m_negative { false };
    std::int32_t m_exponent { 0 };   // biased; 0 for zero
    std::uint64_t m_mantissa { 0 };  // top bit set, or 0 for zero
};

}
