/*
 * Checks a software version of the x87 80-bit extended format, and helpers for 128-bit
 * multiplication and division, for exact agreement with known results. Tables worked out in
 * advance run on every processor. The AgainstX87 fixture then draws random and specially built
 * operands, does the same operation in Extended and in long double, and compares; it skips its
 * tests where long double has another format. Its check methods share one mismatch counter, which
 * TearDown requires to be zero, so a body that calls them needs no final assertion for it. Fixed
 * seeds make the operand sequences repeatable.
 */
#include "support/X87.h"

#include <animation/Extended.h>
#include <animation/UInt128.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using animation::Extended;
using animation::UInt128;

constexpr std::uint64_t top = std::uint64_t(1) << 63;
// A number with biased exponent bias + e and mantissa m is worth m * 2^(e - 63), so top alone is
// the mantissa of a power of two. For 500.0f below, e = 8 and m = 250 * 2^56, which gives 250 * 2
// = 500.
constexpr std::int32_t bias = Extended::exponent_bias;

Extended fields(bool negative, std::int32_t biased_exponent, std::uint64_t mantissa)
{
    return Extended::from_fields(negative, std::uint16_t(biased_exponent), mantissa);
}

Extended positive(std::int32_t biased_exponent, std::uint64_t mantissa)
{
    return fields(false, biased_exponent, mantissa);
}

// Unsigned addition wraps, so a low word smaller than b after the sum means a carry: ~0 + 1 gives
// 0, and 0 < 1 adds one to the high word. A carry out of the high word would be lost; callers add
// a remainder to a product, which stays under 2^128.
UInt128 add(UInt128 a, std::uint64_t b)
{
    std::uint64_t low = a.low + b;
    return { a.high + (low < b ? 1 : 0), low };
}

TEST(UInt128, ProductsAndQuotientsAtTheEdges)
{
    constexpr std::uint64_t all = ~std::uint64_t(0);
    EXPECT_EQ(animation::portable_multiply(all, all), (UInt128 { all - 1, 1 }));
    EXPECT_EQ(animation::portable_multiply(std::uint64_t(1) << 32, std::uint64_t(1) << 32), (UInt128 { 1, 0 }));
    EXPECT_EQ(animation::portable_multiply(0xFFFFFFFF, 0xFFFFFFFF), (UInt128 { 0, 0xFFFFFFFE00000001 }));
    EXPECT_EQ(animation::portable_multiply(0, all), (UInt128 { 0, 0 }));

    struct Case {
        UInt128 n;
        std::uint64_t d;
        animation::QuotientRemainder expected;
    };
    // The high word of n is below d in every row, which makes the quotient fit 64 bits. Row five:
    // 2^127 = (2^63 + 1)(2^64 - 2) + 2. Row six has the largest quotient and the largest remainder
    // for its divisor: 2^127 - 1 = 2^63 (2^64 - 1) + (2^63 - 1).
    Case const cases[] {
        { { 1, 0 }, 3, { 0x5555555555555555, 1 } },
        { { 0, 7 }, 2, { 3, 1 } },
        { { all - 1, 1 }, all, { all, 0 } },
        { { all - 1, all }, all, { all, all - 1 } },
        { { top, 0 }, top + 1, { all - 1, 2 } },
        { { top - 1, all }, top, { all, top - 1 } },
        { { 0, all }, 1, { all, 0 } },
        { { 0xFFFFFFFF, 0 }, std::uint64_t(1) << 32, { 0xFFFFFFFF00000000, 0 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(animation::portable_divide(c.n, c.d), c.expected);
        if ((c.d & top) != 0) {
            EXPECT_EQ(animation::divide(c.n, c.d, animation::reciprocal(c.d)), c.expected);
        }
    }
    // The values follow floor((2^128 - 1) / d) - 2^64: for d = 2^63 that is 2^65 - 1 - 2^64 = 2^64
    // - 1, and for d = 2^64 - 1 it is 2^64 + 1 - 2^64 = 1.
    EXPECT_EQ(animation::reciprocal(top), all);
    EXPECT_EQ(animation::reciprocal(all), 1u);
}

// Random operands of every length, so that the divisor's normalising shift and the digit
// corrections take all their paths: (a b + r) / b must give back a and r.
TEST(UInt128, PortableFormsUndoEachOtherAndMatchTheCompilers)
{
    std::mt19937_64 rng(0x128);
    // The shift of 0 to 63 spreads the operands over all bit lengths; unshifted random words would
    // mostly be close to 64 bits long. Inverting one in eight turns leading zeros into leading
    // ones.
    auto operand = [&] {
        std::uint64_t v = rng() >> (rng() % 64);
        return (rng() % 8 == 0) ? ~v : v;
    };
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        std::uint64_t a = operand(), b = operand() | 1;
        std::uint64_t r = rng() % b;
        UInt128 p = animation::portable_multiply(a, b);
        // r < b gives a b + r < (a + 1) b <= 2^64 b, so the high word is below b and the quotient
        // fits 64 bits. The odd b also rules out a division by zero.
        animation::QuotientRemainder qr = animation::portable_divide(add(p, r), b);
        if (qr.quotient != a || qr.remainder != r) {
            ++mismatches;
            ADD_FAILURE() << std::hex << a << " * " << b << " + " << r << " gave back " << qr.quotient << ", " << qr.remainder;
        }
        std::uint64_t normalised = b | top;
        UInt128 n_below { rng() % normalised, rng() };
        if (animation::divide(n_below, normalised, animation::reciprocal(normalised)) != animation::portable_divide(n_below, normalised)) {
            ++mismatches;
            ADD_FAILURE() << std::hex << n_below.high << ':' << n_below.low << " / " << normalised << " by its reciprocal";
        }
#if defined(__SIZEOF_INT128__)
        if (p != animation::native_multiply(a, b)) {
            ++mismatches;
            ADD_FAILURE() << std::hex << a << " * " << b;
        }
        UInt128 n { rng() % b, rng() };
        if (animation::portable_divide(n, b) != animation::native_divide(n, b)) {
            ++mismatches;
            ADD_FAILURE() << std::hex << n.high << ':' << n.low << " / " << b;
        }
#endif
    }
    EXPECT_EQ(mismatches, 0);
}

// Worked out by hand, so that every processor checks them, x87 or not.
TEST(Extended, KnownValues)
{
    struct Case {
        char const* name;
        std::function<Extended()> value;
        Extended expected;
    };
    // Results round to nearest, ties to even. 1 / 3 is 0.0101... in binary: the 64 bits from the
    // first one are 0xAAAAAAAAAAAAAAAA and the rest is more than half, so the last digit becomes
    // B. 2^-1074, subnormal as a double, is a normal number here. Below a power of two the spacing
    // halves, hence 1 - 2^-64 is exact and 1 - 2^-65 is a tie.
    Case const cases[] {
        { "int 1", [] { return Extended(1); }, positive(bias, top) },
        { "int INT32_MIN", [] { return Extended(std::numeric_limits<std::int32_t>::min()); }, fields(true, bias + 31, top) },
        { "int INT32_MAX", [] { return Extended(std::numeric_limits<std::int32_t>::max()); }, positive(bias + 30, 0xFFFFFFFE00000000) },
        { "int 0", [] { return Extended(0); }, Extended() },
        { "double -0", [] { return Extended(-0.0); }, fields(true, 0, 0) },
        { "double 2.45", [] { return Extended(2.45); }, positive(0x4000, 0x9CCCCCCCCCCCD000) },
        { "smallest subnormal double", [] { return Extended(std::numeric_limits<double>::denorm_min()); }, positive(bias - 1074, top) },
        { "float 500", [] { return Extended(500.0f); }, positive(bias + 8, 0xFA00000000000000) },
        { "1 / 3", [] { return Extended(1) / Extended(3); }, positive(bias - 2, 0xAAAAAAAAAAAAAAAB) },
        { "-2 / 3", [] { return Extended(-2) / Extended(3); }, fields(true, bias - 1, 0xAAAAAAAAAAAAAAAB) },
        { "0 / -3", [] { return Extended(0) / Extended(-3); }, fields(true, 0, 0) },
        // 3 * 2^62 + 1.5 and + 4.5: ties, to the even neighbour.
        { "(2^63 + 1) * 1.5", [] { return positive(bias + 63, top + 1) * Extended(1.5); }, positive(bias + 63, 0xC000000000000002) },
        { "(2^63 + 3) * 1.5", [] { return positive(bias + 63, top + 3) * Extended(1.5); }, positive(bias + 63, 0xC000000000000004) },
        { "-0 * 5", [] { return Extended(-0.0) * Extended(5); }, fields(true, 0, 0) },
        { "2^63 + 0.5", [] { return positive(bias + 63, top) + Extended(0.5); }, positive(bias + 63, top) },
        { "(2^63 + 1) + 0.5", [] { return positive(bias + 63, top + 1) + Extended(0.5); }, positive(bias + 63, top + 2) },
        { "2^64 - 0.5", [] { return positive(bias + 64, top) - Extended(0.5); }, positive(bias + 64, top) },
        { "1 - 2^-64", [] { return Extended(1) - positive(bias - 64, top); }, positive(bias - 1, ~std::uint64_t(0)) },
        { "1 - 2^-65", [] { return Extended(1) - positive(bias - 65, top); }, positive(bias, top) },
        // Just below half an ulp under 1: only the bit that falls off the end tells it from a tie.
        { "1 - (2^-65 + 2^-128)", [] { return Extended(1) - positive(bias - 65, top + 1); }, positive(bias - 1, ~std::uint64_t(0)) },
        { "1 - 2^-200", [] { return Extended(1) - positive(bias - 200, top); }, positive(bias, top) },
        { "2.45 - 2.45", [] { return Extended(2.45) - Extended(2.45); }, Extended() },
        { "-2.45 + 2.45", [] { return Extended(-2.45) + Extended(2.45); }, Extended() },
        { "-0 - 0", [] { return Extended(-0.0) - Extended(0); }, fields(true, 0, 0) },
        { "-0 + -0", [] { return Extended(-0.0) + Extended(-0.0); }, fields(true, 0, 0) },
        { "0 + -0", [] { return Extended(0) + Extended(-0.0); }, Extended() },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value(), c.expected);
    }
}

TEST(Extended, KnownRoundings)
{
    double const denorm_min = std::numeric_limits<double>::denorm_min();
    double const infinity = std::numeric_limits<double>::infinity();
    // The 53 one bits of the largest double moved to the top of a 64-bit mantissa:
    // 0xFFFFFFFFFFFFF800. The eleven bits below them have no place in a normal double, so 1 << 10
    // is half a unit in its last place.
    std::uint64_t const double_max = ((std::uint64_t(1) << 53) - 1) << 11;
    struct ToDouble {
        char const* name;
        Extended value;
        double expected;
    };
    // 1 + 3 * 2^-53 sets bits 11 and 10: the dropped part is exactly half and the last kept bit is
    // odd, so it carries into bit 12, which is 1 + 2^-51. Subnormal doubles keep fewer bits: (2^53
    // - 1) * 2^-1075 lies halfway between the largest subnormal and 2^-1022, and the even one,
    // 2^-1022, is taken.
    ToDouble const to_double[] {
        { "1 + 2^-53: a tie, down to even", positive(bias, top + (1 << 10)), 1.0 },
        { "1 + 3 * 2^-53: a tie, up to even", positive(bias, top + (3 << 10)), 1.0 + std::ldexp(1.0, -51) },
        { "just above a tie", positive(bias, top + (1 << 10) + 1), 1.0 + std::ldexp(1.0, -52) },
        { "-1 - 2^-53", fields(true, bias, top + (1 << 10)), -1.0 },
        { "half the smallest subnormal", positive(bias - 1075, top), 0.0 },
        { "three quarters of it", positive(bias - 1075, top + (top >> 1)), denorm_min },
        { "1.5 times it: a tie, up to even", positive(bias - 1074, top + (top >> 1)), 2 * denorm_min },
        { "far below it", fields(true, bias - 1200, top), -0.0 },
        { "up from the largest subnormal to the smallest normal", positive(bias - 1023, double_max), std::numeric_limits<double>::min() },
        { "the largest double", positive(bias + 1023, double_max), std::numeric_limits<double>::max() },
        { "half an ulp above it: a tie, up to infinity", positive(bias + 1023, double_max + (1 << 10)), infinity },
        { "2^1024", fields(true, bias + 1024, top), -infinity },
    };
    for (ToDouble const& c : to_double) {
        SCOPED_TRACE(c.name);
        // Bits and not values are compared, because -0.0 == 0.0 would let a lost sign pass.
        EXPECT_EQ(test_support::bits_of(c.value.to_double()), test_support::bits_of(c.expected));
    }

    constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();
    struct ToInteger {
        char const* name;
        Extended value;
        std::int64_t expected;
    };
    // With exponent bias + 62 the lowest mantissa bit is worth one half. ~0 there is 2^63 - 0.5,
    // and ~0 - 2 is 2^63 - 1.5, a tie that goes to the even 2^63 - 2. The range counts after
    // rounding: 2^63 - 0.5 is out, while its negative becomes -2^63, which fits and happens to
    // equal the out-of-range result.
    ToInteger const to_integer[] {
        { "2^63 - 0.5: a tie, up to 2^63, out of range", positive(bias + 62, ~std::uint64_t(0)), indefinite },
        { "-2^63 + 0.5: a tie, down to -2^63", fields(true, bias + 62, ~std::uint64_t(0)), indefinite },
        { "2^63 - 1.5: a tie, down to even", positive(bias + 62, ~std::uint64_t(0) - 2), std::int64_t(top - 2) },
        { "2^63", positive(bias + 63, top), indefinite },
        { "2^62 - 0.25", positive(bias + 61, ~std::uint64_t(0)), std::int64_t(1) << 62 },
        { "0.5 exactly", positive(bias - 1, top), 0 },
        { "just above 0.5", positive(bias - 1, top + 1), 1 },
        { "just below 0.5", fields(true, bias - 2, ~std::uint64_t(0)), 0 },
        { "1e30", Extended(1e30), indefinite },
    };
    for (ToInteger const& c : to_integer) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.round_to_int64(), c.expected);
    }
}

TEST(Extended, RefusesWhatLeavesZeroAndTheNormalNumbers)
{
    Extended const largest = positive(Extended::max_biased_exponent, ~std::uint64_t(0));
    Extended const smallest = positive(1, top);
    struct Case {
        char const* name;
        std::function<Extended()> operation;
    };
    // The sum that rounds up to overflow adds exactly half a last-place unit to a mantissa of 64
    // ones; the tie goes to the even neighbour, a power of two past the largest exponent. The
    // difference below the normal range is one last-place unit of the smallest number. The refused
    // encodings have a zero exponent with a nonzero mantissa, a nonzero exponent without the top
    // bit, or exponent 0x7FFF.
    Case const cases[] {
        { "infinity", [] { return Extended(std::numeric_limits<double>::infinity()); } },
        { "NaN", [] { return Extended(std::numeric_limits<float>::quiet_NaN()); } },
        { "1 / 0", [] { return Extended(1) / Extended(0); } },
        { "0 / -0", [] { return Extended(0) / Extended(-0.0); } },
        { "overflowing product", [&] { return largest * Extended(2); } },
        { "overflowing sum", [&] { return largest + largest; } },
        { "rounding up to overflow", [&] { return largest + positive(Extended::max_biased_exponent - 64, top); } },
        { "quotient below the normal range", [&] { return smallest / Extended(3); } },
        { "difference below the normal range", [&] { return positive(1, top + 1) - smallest; } },
        { "denormal encoding", [] { return positive(0, 1); } },
        { "pseudo-denormal encoding", [] { return positive(0, top); } },
        { "unnormal encoding", [] { return positive(5, 1); } },
        { "infinity encoding", [] { return positive(0x7FFF, top); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.operation(), std::domain_error);
    }
    // Nothing that stays in range is refused.
    EXPECT_EQ(largest * Extended(0), Extended());
    EXPECT_EQ(largest - largest, Extended());
    EXPECT_EQ(smallest * Extended(1), smallest);
}

// What follows holds the portable arithmetic against the x87 instructions: long double on
// x86 is that format, its operations those instructions.

class AgainstX87 : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. TearDown still runs and passes, since
    // nothing has been counted.
    void SetUp() override
    {
        if (!test_support::have_x87)
            GTEST_SKIP() << "long double is not the x87 extended format here";
    }

    // Reports the first few mismatches only; the count is checked at the end.
    void check(std::string const& what, Extended got, long double x87)
    {
        Extended expected = test_support::from_x87(x87);
        if (got != expected && ++m_mismatches <= 10)
            ADD_FAILURE() << what << ": got " << testing::PrintToString(got) << ", the x87 gives " << testing::PrintToString(expected);
    }
    void check(std::string const& what, std::uint64_t got, std::uint64_t x87)
    {
        if (got != x87 && ++m_mismatches <= 10)
            ADD_FAILURE() << what << std::hex << ": got 0x" << got << ", the x87 gives 0x" << x87;
    }
    void TearDown() override { EXPECT_EQ(m_mismatches, 0); }

    // A random operand with patterns that rounding cares about: runs of zeros or ones at the
    // bottom of the mantissa.
    Extended random_extended(int exponent_range)
    {
        // Setting top keeps the number normal, as from_fields refuses a nonzero mantissa without
        // it. run stays below 64, where the shifts are defined, and run = 0 gives an empty mask
        // that changes nothing.
        std::uint64_t mantissa = m_rng() | top;
        unsigned run = unsigned(m_rng() % 64);
        switch (m_rng() % 4) {
        case 0:
            mantissa &= ~((std::uint64_t(1) << run) - 1);
            break;
        case 1:
            mantissa |= (std::uint64_t(1) << run) - 1;
            break;
        default:
            break;
        }
        std::int32_t exponent = bias + std::int32_t(m_rng() % std::uint64_t(2 * exponent_range + 1)) - exponent_range;
        return fields((m_rng() & 1) != 0, exponent, mantissa);
    }

    // A finite double of any exponent, subnormals and zeros among them.
    double random_double()
    {
        for (;;) {
            double d = animation::bit_cast_to<double>(m_rng());
            if (std::isfinite(d))
                return d;
        }
    }

    // b must not be zero when the quotient is wanted, because a / b would throw where the x87
    // gives an infinity or a NaN. Results must be zero or stay in the normal range for the same
    // reason.
    void check_operations(std::string const& name, Extended a, Extended b, bool with_quotient = true)
    {
        long double x = test_support::to_x87(a), y = test_support::to_x87(b);
        check(name + " *", a * b, x * y);
        check(name + " +", a + b, x + y);
        check(name + " -", a - b, x - y);
        if (with_quotient)
            check(name + " /", a / b, x / y);
    }

    // GoogleTest builds a new fixture for each test, so every test starts from the same seed and a
    // zero count, whatever ran before it.
    std::mt19937_64 m_rng { 0x87 };
    int m_mismatches { 0 };
};

TEST_F(AgainstX87, ConversionsFromIntegersFloatsAndDoubles)
{
    for (std::int32_t v : { 0, 1, -1, 2, 3, 100, 1000, -201, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max() })
        check("int " + std::to_string(v), Extended(v), static_cast<long double>(v));
    for (int i = 0; i < 20000; ++i) {
        auto v = std::int32_t(std::uint32_t(m_rng() >> (m_rng() % 64)));
        check("int " + std::to_string(v), Extended(v), static_cast<long double>(v));
        float f = animation::bit_cast_to<float>(std::uint32_t(m_rng()));
        if (std::isfinite(f))
            check("float " + std::to_string(f), Extended(f), static_cast<long double>(f));
        double d = random_double();
        check("double " + std::to_string(d), Extended(d), static_cast<long double>(d));
    }
}

TEST_F(AgainstX87, RandomOperands)
{
    for (int i = 0; i < 50000; ++i) {
        // Any two numbers; then one near the other's exponent, where sums carry and
        // differences cancel; then the doubles the run works on.
        check_operations("any", random_extended(4000), random_extended(4000));

        Extended a = random_extended(1000);
        std::int32_t shift = std::int32_t(m_rng() % (m_rng() % 2 ? 4 : 140));
        // Changing just the lower part of a's mantissa leaves the upper bits equal, so with equal
        // exponents the difference can lose many leading bits. The exclusive or may clear the top
        // bit, which the next line puts back.
        std::uint64_t mantissa = m_rng() % 2 ? a.mantissa() ^ (m_rng() >> (m_rng() % 64)) : m_rng();
        Extended b = fields((m_rng() & 1) != 0, a.biased_exponent() - shift, mantissa | top);
        check_operations("near", a, b);
        check_operations("near, reversed", b, a);

        double x = std::ldexp(double(std::int32_t(m_rng() % 20001) - 10000), int(m_rng() % 5));
        double y = double(std::int32_t(m_rng() % 100000) + 1) / 100;
        check_operations("doubles", Extended(x), Extended(y));
    }
}

TEST_F(AgainstX87, TiesAndNearTies)
{
    int product_ties = 0, near_tie_quotients = 0;
    for (int i = 0; i < 20000; ++i) {
        // 33-bit mantissas: a 65- or 66-bit product, of which one or two bits are dropped.
        std::uint64_t const low_31 = (std::uint64_t(1) << 31) - 1;
        Extended a = positive(bias + std::int32_t(m_rng() % 20), (m_rng() | top) & ~low_31);
        Extended b = fields((m_rng() & 1) != 0, bias - std::int32_t(m_rng() % 20), (m_rng() | top) & ~low_31);
        UInt128 p = animation::portable_multiply(a.mantissa(), b.mantissa());
        // Two mantissas of at least 2^63 multiply to at least 2^126, so the leading one is bit 127
        // or bit 126. In the second case the result also takes the highest bit of the low word,
        // and the shift removes it. What is left equals top when the discarded part is exactly
        // half.
        std::uint64_t dropped = (p.high & top) != 0 ? p.low : p.low << 1;
        product_ties += dropped == top ? 1 : 0;
        check("product", a * b, test_support::to_x87(a) * test_support::to_x87(b));

        // b's bits end just below a's last one with a single 1: an exact half.
        int shift = 2 + int(m_rng() % 62);
        // For shift = 2, small has exponent -2, so its bit 2 lines up with the last bit of a
        // number in [1, 2). Bits 0 and 1 are cleared and bit 1 is set, which is worth half of that
        // last bit.
        std::uint64_t low_bits = (std::uint64_t(1) << shift) - 1;
        std::uint64_t half_below = ((m_rng() | top) & ~low_bits) | (std::uint64_t(1) << (shift - 1));
        Extended small = positive(bias - shift, half_below);
        // This is below 1.5 and small is below 0.5, so the sum stays under 2. The base for the
        // difference is at least 1.5, so that result stays above 1. With the exponent unchanged,
        // the half remains a half.
        Extended sum_base = positive(bias, top | (m_rng() >> 2));         // no carry
        Extended difference_base = positive(bias, top | (top >> 1) | m_rng()); // no cancellation
        check("sum", sum_base + small, test_support::to_x87(sum_base) + test_support::to_x87(small));
        check("difference", difference_base - small, test_support::to_x87(difference_base) - test_support::to_x87(small));
        Extended exactly_half = positive(bias - 64, top);
        check("sum with a half", sum_base + exactly_half, test_support::to_x87(sum_base) + test_support::to_x87(exactly_half));
        check("difference with a half", difference_base - exactly_half, test_support::to_x87(difference_base) - test_support::to_x87(exactly_half));

        // A power of two less about half its ulp below: the bits shifted out of the 128 decide.
        Extended power = fields((m_rng() & 1) != 0, bias + std::int32_t(m_rng() % 100) - 50, top);
        // Below 2^e the numbers are 2^(e - 64) apart. At an exponent gap of 65, a_little = top is
        // exactly half of that and rounds back to the power, while top + 1 is more than half and
        // gives the next number down.
        std::uint64_t a_little = m_rng() % 2 ? top + m_rng() % 4 : m_rng() | top;
        Extended less = fields(power.negative(), power.biased_exponent() - 63 - std::int32_t(m_rng() % 5), a_little);
        check("power of two less a little", power - less, test_support::to_x87(power) - test_support::to_x87(less));

        // Quotients cannot tie when both operands have 64 bits; these fall one unit of the
        // remainder either side of half: n = b q + r with r = (b -+ 1) / 2, b odd.
        std::uint64_t divisor = m_rng() | top | 1;
        // The square of an odd number is 1 modulo 8, so the divisor is its own inverse in the
        // lowest 3 bits. Each step doubles the correct bits: 6, 12, 24, 48, 96, past 64 within the
        // loop. An even divisor would have no inverse, hence the | 1.
        std::uint64_t inverse = divisor; // modulo 2^64, by Newton's iteration
        for (int k = 0; k < 6; ++k)
            inverse *= 2 - divisor * inverse;
        std::uint64_t remainder = (divisor >> 1) + (m_rng() & 1);
        // Chosen so that divisor * quotient is -remainder modulo 2^64. Adding the remainder then
        // clears the low word, and n.high alone serves as a 64-bit dividend.
        std::uint64_t quotient = (0 - remainder) * inverse;
        UInt128 n = add(animation::portable_multiply(divisor, quotient), remainder);
        // The top bit makes n.high a valid mantissa. It also means n >= 2^127, so with a divisor
        // below 2^64 the quotient has a full 64 bits, and remainder / divisor is the part that
        // rounding decides on.
        if (n.low == 0 && (n.high & top) != 0) {
            Extended dividend = positive(bias, n.high), d = positive(bias, divisor);
            check("near-tie quotient", dividend / d, test_support::to_x87(dividend) / test_support::to_x87(d));
            ++near_tie_quotients;
        }
    }
    EXPECT_GT(product_ties, 1000);
    EXPECT_GT(near_tie_quotients, 1000);
}

TEST_F(AgainstX87, RoundingToDoubleAndToIntegers)
{
    for (int i = 0; i < 50000; ++i) {
        // Across the double range, subnormals and overflow included, and as ties.
        Extended any = random_extended(1100);
        check("to double", test_support::bits_of(any.to_double()), test_support::bits_of(static_cast<double>(test_support::to_x87(any))));
        std::int32_t unbiased = std::int32_t(m_rng() % 2200) - 1100;
        // Normal doubles drop the low 11 of 64 bits, and below 2^-1022 each exponent costs one
        // more. At -1074 drop is 63: the top bit stays and bit 62 makes it 1.5 times the smallest
        // subnormal. From -1075 down drop reaches 64, where the shift would be undefined, so those
        // rounds are skipped.
        int drop = unbiased >= -1022 ? 11 : 11 + (-1022 - unbiased);
        if (drop < 64) {
            std::uint64_t mantissa = ((m_rng() | top) & ~((std::uint64_t(1) << drop) - 1)) | (std::uint64_t(1) << (drop - 1));
            Extended tie = fields((m_rng() & 1) != 0, bias + unbiased, mantissa);
            check("tie to double", test_support::bits_of(tie.to_double()), test_support::bits_of(static_cast<double>(test_support::to_x87(tie))));
        }

        // Around and beyond the 64-bit range, and k + 1/2 for any k.
        Extended integer = random_extended(70);
        check("to integer", std::uint64_t(integer.round_to_int64()), std::uint64_t(std::llrint(test_support::to_x87(integer))));
        std::uint64_t odd = ((m_rng() >> (m_rng() % 64)) << 1) | 1;
        int lead = std::countl_zero(odd);
        // The value is odd / 2. For odd = 5, lead is 61, the mantissa 5 << 61 and the exponent 1,
        // which is 2.5 and rounds to 2.
        Extended half_way = fields((m_rng() & 1) != 0, bias + 63 - lead - 1, odd << lead);
        check("tie to integer", std::uint64_t(half_way.round_to_int64()), std::uint64_t(std::llrint(test_support::to_x87(half_way))));
    }
}

}
