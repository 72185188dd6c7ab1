#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx::bmp {

// Memory that a file's pixel data is read into. The program loads the same pictures on every
// frame, and fresh memory each time costs more in page faults than the read itself, so a
// buffer given back is kept by its thread for the next load; larger pictures get memory of
// their own. Page-aligned, so that data placed at its offset within a page is copied by the
// kernel to the same offset as in the file: copies between buffers misaligned to each other
// ran several times slower.
class ReadBuffer {
public:
    static constexpr std::size_t page = 4096;

    ReadBuffer() = default;
    // At least `size` bytes. Throws std::bad_alloc.
    static ReadBuffer take(std::size_t size);
    ~ReadBuffer();
    ReadBuffer(ReadBuffer&& other) noexcept;
    ReadBuffer& operator=(ReadBuffer&& other) noexcept;
    ReadBuffer(ReadBuffer const&) = delete;
    ReadBuffer& operator=(ReadBuffer const&) = delete;

    std::uint8_t* data() const { return m_data; }

private:
    ReadBuffer(std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    void give_back();

    std::uint8_t* m_data { nullptr };
    std::size_t m_size { 0 };
};

}
