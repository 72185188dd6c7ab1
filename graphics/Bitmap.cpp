#include "Bitmap.h"

#include "Error.h"
#include "bmp/BmpDecoder.h"
#include "bmp/BmpFile.h"
#include "bmp/StoredRows.h"
#include "detail/Raster.h"

#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace gfx {

// The decoded pixels, set aside when the picture is made and, where the file's rows are
// kept, filled from them when first asked for.
struct TBitmap::Storage {
    mutable PixelStorage pixels;
    std::unique_ptr<bmp::StoredRows const> stored;
    mutable std::once_flag decoded;
};

TBitmap TBitmap::assemble(int width, int height, BmpFormat const& format, PixelStorage pixels, std::unique_ptr<bmp::StoredRows const> stored)
{
    auto storage = std::make_shared<Storage>();
    storage->pixels = std::move(pixels);
    storage->stored = std::move(stored);
    TBitmap picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_format = format;
    picture.m_storage = std::move(storage);
    return picture;
}

TBitmap TBitmap::from_pixels(int width, int height, std::vector<Pixel> pixels)
{
    // In 64 bits: a product that wrapped in a 32-bit size_t could match too few pixels.
    if (width < 0 || height < 0 || pixels.size() != std::uint64_t(width) * std::uint64_t(height))
        throw std::invalid_argument("TBitmap::from_pixels: size does not match the pixels");
    return assemble(width, height, {}, PixelStorage(pixels.begin(), pixels.end()), nullptr);
}

TBitmap TBitmap::decode(std::span<std::uint8_t const> file)
{
    try {
        return BmpDecoder::decode(file);
    } catch (std::bad_alloc const&) {
        throw BitmapError(ErrorCause::OutOfMemory);
    }
}

void TBitmap::load_from_file(std::string const& file_name, Decoding decoding)
{
    // Assigned only once the whole picture is loaded, so a failure leaves *this as it was.
    // A picture the header allows can still be more than the system will give: that is the
    // system refusing the bitmap, reported with its own text like any other load error.
    try {
        *this = bmp::load_bmp_file(file_name, decoding);
    } catch (std::bad_alloc const&) {
        throw BitmapError(ErrorCause::OutOfMemory);
    }
}

Pixel const* TBitmap::decoded() const
{
    Storage const& storage = *m_storage;
    if (storage.stored)
        std::call_once(storage.decoded, [&] { storage.stored->decode(storage.pixels.data()); });
    return storage.pixels.data();
}

std::span<Pixel const> TBitmap::pixels() const
{
    if (!m_storage)
        return {};
    return { decoded(), m_storage->pixels.size() };
}

bool TBitmap::keeps_stored_rows() const
{
    return m_storage && m_storage->stored;
}

void TBitmap::copy_rows(int y, int rows, int x, std::size_t count, Pixel* out, std::ptrdiff_t stride) const
{
    if (m_storage->stored) {
        m_storage->stored->copy_rows(y, rows, x, count, out, stride);
        return;
    }
    for (int r = 0; r < rows; ++r, out += stride)
        std::memcpy(out, row(y + r) + x, count * sizeof(Pixel));
}

void TBitmap::sample_row(int y, std::int32_t const* columns, std::size_t count, Pixel* out) const
{
    if (m_storage->stored)
        m_storage->stored->sample_row(y, columns, count, out);
    else
        detail::gather_row(out, row(y), columns, count);
}

}
