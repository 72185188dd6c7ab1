#pragma once

#include <animation/Extended.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

namespace test_support {

// Whether long double is the x87 extended format, whose instructions the portable
// arithmetic is held against. Elsewhere those tests skip.
#if defined(__x86_64__) || defined(__i386__)
inline constexpr bool have_x87 = std::numeric_limits<long double>::digits == 64;
#else
inline constexpr bool have_x87 = false;
#endif

// The x87 stores the mantissa in its first 8 bytes, then the sign and exponent in 2. Only
// meaningful where have_x87 holds.
inline animation::Extended from_x87(long double value)
{
    unsigned char bytes[16] {};
    static_assert(sizeof value <= sizeof bytes);
    std::memcpy(bytes, &value, sizeof value);
    std::uint64_t mantissa = 0;
    std::memcpy(&mantissa, bytes, 8);
    unsigned sign_and_exponent = bytes[8] | unsigned(bytes[9]) << 8;
    return animation::Extended::from_fields((sign_and_exponent & 0x8000) != 0, std::uint16_t(sign_and_exponent & 0x7FFF), mantissa);
}

inline long double to_x87(animation::Extended value)
{
    unsigned char bytes[16] {};
    std::uint64_t mantissa = value.mantissa();
    std::memcpy(bytes, &mantissa, 8);
    unsigned sign_and_exponent = value.biased_exponent() | (value.negative() ? 0x8000u : 0u);
    bytes[8] = static_cast<unsigned char>(sign_and_exponent & 0xFF);
    bytes[9] = static_cast<unsigned char>(sign_and_exponent >> 8);
    long double result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

inline std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}

namespace animation {

inline void PrintTo(Extended const& value, std::ostream* out)
{
    *out << (value.negative() ? "-" : "+") << std::hex << "0x" << value.mantissa() << " exp 0x" << value.biased_exponent() << std::dec;
}

}
