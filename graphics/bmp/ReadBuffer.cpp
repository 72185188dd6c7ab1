#include "ReadBuffer.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace gfx::bmp {

namespace {

constexpr std::size_t max_kept_size = std::size_t(16) << 20;

// The buffer a thread keeps. `closed` outlives the memory: a picture that holds a buffer
// and is destroyed after its thread's kept buffer frees the buffer itself.
struct Kept {
    std::uint8_t* data { nullptr };
    std::size_t size { 0 };
    bool closed { false };
    ~Kept()
    {
        std::free(data);
        data = nullptr;
        size = 0;
        closed = true;
    }
};
thread_local Kept kept;

}

ReadBuffer ReadBuffer::take(std::size_t size)
{
    if (size <= max_kept_size && !kept.closed && kept.data) {
        if (kept.size >= size)
            return { std::exchange(kept.data, nullptr), std::exchange(kept.size, 0) };
        // Too small to keep once the larger one comes back.
        std::free(std::exchange(kept.data, nullptr));
        kept.size = 0;
    }
    std::size_t rounded = (size + page - 1) / page * page;
    void* p = std::aligned_alloc(page, rounded == 0 ? page : rounded);
    if (!p)
        throw std::bad_alloc();
    return { static_cast<std::uint8_t*>(p), rounded };
}

ReadBuffer::~ReadBuffer()
{
    give_back();
}

ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
{
}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept
{
    if (this != &other) {
        give_back();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

// The larger of the two buffers is kept: it serves every later load up to its size.
void ReadBuffer::give_back()
{
    if (!m_data)
        return;
    if (m_size <= max_kept_size && !kept.closed && m_size > kept.size) {
        std::free(kept.data);
        kept.data = std::exchange(m_data, nullptr);
        kept.size = std::exchange(m_size, 0);
        return;
    }
    std::free(std::exchange(m_data, nullptr));
    m_size = 0;
}

}
