/*
 * Presents a surface's content through a small pool of shared-memory buffers, each of which
 * remembers the areas it lacks. A show takes a released buffer or makes one, brings it up to date
 * through the caller's fill, notes the change as missed in the others, then attaches, damages and
 * commits. A buffer counts as held from its show until its release event is dispatched, which
 * happens here in free_buffer and wait_until_ready. A resize has to come before the first show:
 * the size starts at 0 x 0, which make_buffer refuses.
 */
#include "Buffers.h"

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace wayland {

namespace {

// Beyond this many held at once the compositor is waited for: more would only cost memory.
constexpr std::size_t max_buffers = 4;
// More areas missed than this and they are replaced by their bounds, which cover them.
constexpr std::size_t max_missed = 64;

}

struct SurfaceBuffers::Buffer {
    wl_buffer* buffer { nullptr };
    void* memory { nullptr };
    std::size_t bytes { 0 };
    gfx::PixelView pixels;
    bool held { false }; // attached, and not released since
    std::vector<gfx::IntRect> missed; // changes shown in other buffers since this one was
    bool whole_missed { true };

    ~Buffer()
    {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (memory)
            munmap(memory, bytes);
    }

    void miss(gfx::IntRect const& area)
    {
        if (whole_missed)
            return;
        missed.push_back(area);
        // The 65th area collapses the list to one rectangle, and the list grows again from there.
        // This bounds the memory of a buffer that stays held through many shows.
        if (missed.size() > max_missed) {
            gfx::IntRect bounds;
            for (gfx::IntRect const& a : missed)
                bounds = gfx::unite(bounds, a);
            missed.assign(1, bounds);
        }
    }

    static void release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->held = false; }
};

SurfaceBuffers::SurfaceBuffers(Display& display, wl_surface* surface)
    : m_display(display)
    , m_surface(surface)
{
}

SurfaceBuffers::~SurfaceBuffers() = default;

void SurfaceBuffers::resize(int width, int height)
{
    m_width = width;
    m_height = height;
    m_resized = true;
    // The compositor may still read them; destroying a buffer it holds is allowed, and it
    // keeps what it shows until the next commit.
    m_buffers.clear();
}

std::unique_ptr<SurfaceBuffers::Buffer> SurfaceBuffers::make_buffer()
{
    auto buffer = std::make_unique<Buffer>();
    std::size_t const stride = std::size_t(m_width) * sizeof(gfx::Pixel);
    buffer->bytes = stride * std::size_t(m_height);
    // wl_shm takes sizes as signed 32-bit numbers, hence the upper limit. At 4 bytes a pixel, 1920
    // x 1080 needs 8,294,400 bytes.
    if (m_width <= 0 || m_height <= 0 || buffer->bytes > std::size_t(INT32_MAX))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "a window buffer of that size");
    int fd = memfd_create("varnholm-buffer", MFD_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category());
    if (ftruncate(fd, off_t(buffer->bytes)) != 0) {
        // Kept first, since close may overwrite errno.
        int error = errno;
        close(fd);
        throw std::system_error(error, std::generic_category());
    }
    void* memory = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        int error = errno;
        close(fd);
        throw std::system_error(error, std::generic_category());
    }
    // From here the Buffer's destructor unmaps the memory.
    buffer->memory = memory;
    buffer->pixels = { static_cast<gfx::Pixel*>(memory), m_width, m_height, std::ptrdiff_t(m_width) };
    wl_shm_pool* pool = wl_shm_create_pool(m_display.buffer_shm(), fd, std::int32_t(buffer->bytes));
    buffer->buffer
        = wl_shm_pool_create_buffer(pool, 0, m_width, m_height, std::int32_t(stride), WL_SHM_FORMAT_XRGB8888);
    // The mapping and the wl_buffer both outlive the pool object and the descriptor, so neither is
    // kept.
    wl_shm_pool_destroy(pool);
    close(fd);
    static wl_buffer_listener const listener { Buffer::release };
    // The release event comes with this address, so a Buffer must not move. The vector holds
    // pointers for that reason: its growth moves them and not the Buffers.
    wl_buffer_add_listener(buffer->buffer, &listener, buffer.get());
    return buffer;
}

SurfaceBuffers::Buffer* SurfaceBuffers::free_buffer()
{
    // Runs the release events already queued, without waiting, so that the held flags are current.
    m_display.dispatch_buffers(false);
    for (auto& buffer : m_buffers)
        if (!buffer->held)
            return buffer.get();
    return nullptr;
}

bool SurfaceBuffers::ready()
{
    return m_buffers.size() < max_buffers || free_buffer();
}

void SurfaceBuffers::wait_until_ready()
{
    while (!ready())
        m_display.dispatch_buffers(true);
}

void SurfaceBuffers::show(std::span<gfx::IntRect const> areas, Fill const& fill)
{
    wait_until_ready();
    Buffer* buffer = free_buffer();
    // Nothing is released, but wait_until_ready has made sure that fewer than four exist, so one
    // more may be made.
    if (!buffer) {
        m_buffers.push_back(make_buffer());
        buffer = m_buffers.back().get();
    }
    gfx::IntRect const whole { 0, 0, m_width, m_height };
    if (buffer->whole_missed) {
        fill(buffer->pixels, whole);
    } else {
        // What it missed, then the change; where they overlap the content is written twice,
        // the same both times.
        for (gfx::IntRect const& area : buffer->missed)
            fill(buffer->pixels, gfx::intersection(area, whole));
        for (gfx::IntRect const& area : areas)
            fill(buffer->pixels, gfx::intersection(area, whole));
    }
    buffer->missed.clear();
    buffer->whole_missed = false;
    // Held buffers are told too: they will lack this change when they come back.
    for (auto& other : m_buffers)
        if (other.get() != buffer)
            for (gfx::IntRect const& area : areas)
                other->miss(area);

    wl_surface_attach(m_surface, buffer->buffer, 0, 0);
    // After a resize the whole surface is new, though `areas` may name only a part of it.
    if (m_resized) {
        wl_surface_damage_buffer(m_surface, 0, 0, m_width, m_height);
        m_resized = false;
    } else {
        for (gfx::IntRect const& area : areas)
            wl_surface_damage_buffer(m_surface, area.left, area.top, area.width(), area.height());
    }
    // Keeps free_buffer from handing it out while the compositor may be reading it.
    buffer->held = true;
    wl_surface_commit(m_surface);
    m_display.flush();
}

}
