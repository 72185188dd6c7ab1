#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gfx::bmp {

// Little-endian reads from a byte span. A read that would go past the end touches nothing,
// yields zero and marks the reader short; the caller decides what a short read means.
class ByteReader {
public:
    explicit ByteReader(std::span<std::uint8_t const> bytes)
        : m_bytes(bytes)
    {
    }

    bool is_short() const { return m_short; }
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_bytes.size() - m_position; }

    std::uint8_t u8() { return std::uint8_t(read(1)); }
    std::uint16_t u16() { return std::uint16_t(read(2)); }
    std::uint32_t u32() { return std::uint32_t(read(4)); }
    std::int32_t i32() { return std::int32_t(u32()); }

    void skip(std::size_t count)
    {
        if (count > remaining()) {
            m_short = true;
            m_position = m_bytes.size();
            return;
        }
        m_position += count;
    }

    // The next `count` bytes as a reader of their own; marks this reader short (and the
    // result holds what there was) if fewer remain.
    ByteReader split(std::size_t count)
    {
        std::size_t available = count <= remaining() ? count : remaining();
        ByteReader part(m_bytes.subspan(m_position, available));
        skip(count);
        return part;
    }

private:
    std::uint64_t read(std::size_t count)
    {
        if (count > remaining()) {
            m_short = true;
            m_position = m_bytes.size();
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= std::uint64_t(m_bytes[m_position + i]) << (8 * i);
        m_position += count;
        return value;
    }

    std::span<std::uint8_t const> m_bytes;
    std::size_t m_position { 0 };
    bool m_short { false };
};

}
