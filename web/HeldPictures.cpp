/*
 * Keeps picture files as byte vectors in a map by name: hold makes room the caller fills through
 * the returned pointer, and load later decodes from it.
 */
#include "HeldPictures.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <cerrno>
#include <new>
#include <utility>

namespace web {

HeldPictures::HeldPictures(Report report)
    : m_report(std::move(report))
{
}

std::uint8_t* HeldPictures::hold(std::string const& name, std::size_t size)
{
    forget(name);
    try {
        std::vector<std::uint8_t>& bytes = m_files[name];
        bytes.resize(size);
        // Valid until this name is held again or forgotten; changes to other names do not move it.
        return bytes.data();
    } catch (std::bad_alloc const&) {
        // The entry exists before resize throws; left empty, load would decode it instead of
        // reporting CannotOpen.
        forget(name);
        return nullptr;
    }
}

void HeldPictures::forget(std::string const& name)
{
    m_files.erase(name);
}

void HeldPictures::load(gfx::TBitmap& picture, std::string_view file_name) const
{
    try {
        auto file = m_files.find(file_name);
        if (file == m_files.end())
            throw gfx::BitmapError(gfx::ErrorCause::CannotOpen, file_name, ENOENT);
        picture = gfx::TBitmap::decode(file->second);
    } catch (std::exception const& error) {
        m_report(gfx::describe_load_failure(file_name, error));
        throw;
    }
}

}
