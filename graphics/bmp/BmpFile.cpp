// File offsets in 64 bits also on 32-bit targets, for files past 2 GiB: first, before any
// system header.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include "BmpFile.h"

#include "BmpDecoder.h"
#include "BmpHeader.h"
#include "ColorTable.h"
#include "ReadBuffer.h"

#include <graphics/Error.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <span>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gfx::bmp {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { ::close(m_fd); }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads up to `count` bytes at `offset`; fewer only at the end of the file.
std::size_t read_at(int fd, std::uint8_t* out, std::size_t count, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, out + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw BitmapError(ErrorCause::ReadError, {}, errno);
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

// The pixel data after the headers: as much as the header asks for and the file holds.
std::span<std::uint8_t const> pixel_data(BmpHeader const& header, std::uint8_t const* file, std::uint64_t file_size)
{
    if (header.pixel_offset >= file_size)
        return {};
    return { file + header.pixel_offset, std::size_t(std::min(header.pixel_data_size(), file_size - header.pixel_offset)) };
}

// A file this small is read whole in one call, where the steps below take two.
constexpr std::uint64_t whole_read_limit = std::uint64_t(1) << 20;

// Reads the whole file at once into page-aligned memory, so that the pixels keep their offset
// within a page, and loads the picture from it. Nothing when the file does not read as fstat
// said or the memory is refused: the steps in load_bmp_file then load it, and fail, as they
// always do.
std::optional<TBitmap> load_whole(int fd, std::size_t file_size, TBitmap::Decoding decoding)
{
    ReadBuffer buffer;
    std::size_t got = 0;
    try {
        buffer = ReadBuffer::take(file_size);
        got = read_at(fd, buffer.data(), file_size, 0);
    } catch (std::bad_alloc const&) {
        return std::nullopt;
    } catch (BitmapError const&) {
        return std::nullopt;
    }
    if (got != file_size)
        return std::nullopt;
    std::span<std::uint8_t const> const file { buffer.data(), file_size };
    BmpHeader const header = parse_header(file);
    Palette const palette = read_color_table(file, header, file_size);
    std::span<std::uint8_t const> const data = pixel_data(header, buffer.data(), file_size);
    if (data.empty())
        return BmpDecoder::decode_pixels(header, palette, {});
    if (decoding == TBitmap::Decoding::WhenDrawn)
        return BmpDecoder::keep_pixels(header, palette, std::move(buffer), data);
    return BmpDecoder::decode_pixels(header, palette, data);
}

int open_read_only(std::string const& file_name)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    for (;;) {
        int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

}

TBitmap load_bmp_file(std::string const& file_name, TBitmap::Decoding decoding)
{
    int fd = open_read_only(file_name);
    if (fd < 0)
        throw BitmapError(ErrorCause::CannotOpen, file_name, errno);
    FileDescriptor file(fd);

    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        throw BitmapError(ErrorCause::CannotOpen, file_name, errno);
    // A folder opens read-only; reading it would fail with EISDIR, so say that.
    if (S_ISDIR(status.st_mode))
        throw BitmapError(ErrorCause::CannotOpen, file_name, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw BitmapError(ErrorCause::CannotOpen, file_name);
    std::uint64_t file_size = std::uint64_t(status.st_size);
    if (file_size == 0)
        return {};
    if (file_size <= whole_read_limit) {
        if (std::optional<TBitmap> picture = load_whole(file.get(), std::size_t(file_size), decoding))
            return std::move(*picture);
    }

    // The headers and the colour table first; they tell where the pixels lie.
    std::uint8_t head[max_head_bytes];
    std::size_t head_wanted = std::size_t(std::min<std::uint64_t>(file_size, sizeof head));
    std::size_t head_size = read_at(file.get(), head, head_wanted, 0);
    if (head_size < head_wanted)
        file_size = head_size; // the file ends here, whatever fstat said
    if (file_size == 0)
        return {};
    BmpHeader const header = parse_header({ head, head_size });
    Palette const palette = read_color_table({ head, head_size }, header, file_size);

    // Then only the pixel data, wherever it lies: a small picture far into a large file
    // costs what its pixels cost. It keeps its offset within a page (see ReadBuffer).
    std::size_t wanted = 0; // at most max_pixel_data_size, which fits
    if (header.pixel_offset < file_size)
        wanted = std::size_t(std::min(header.pixel_data_size(), file_size - header.pixel_offset));
    if (wanted == 0)
        return BmpDecoder::decode_pixels(header, palette, {});
    std::size_t lead = std::size_t(header.pixel_offset % ReadBuffer::page);
    ReadBuffer buffer = ReadBuffer::take(lead + wanted);
    std::uint8_t* data = buffer.data() + lead;
    std::size_t got = read_at(file.get(), data, wanted, header.pixel_offset);
    if (decoding == TBitmap::Decoding::WhenDrawn)
        return BmpDecoder::keep_pixels(header, palette, std::move(buffer), { data, got });
    return BmpDecoder::decode_pixels(header, palette, { data, got });
}

}
