/*
 * Joins picture names to a folder and loads bitmaps from there, with a wrapper that reports a
 * failed load using the same path rule.
 */
#include "PictureSource.h"

#include <graphics/Error.h>

#include <utility>

namespace animation {

// Later members read m_folder, since the parameter is already moved from. Joining an empty name
// adds the separator: "pics" gives "pics/".
PictureFolder::PictureFolder(std::filesystem::path folder, gfx::TBitmap::Decoding decoding)
    : m_folder(std::move(folder))
    , m_here(m_folder == ".")
    , m_prefix(m_here ? std::string() : (m_folder / "").string())
    , m_decoding(decoding)
{
}

std::string PictureFolder::path_of(std::string_view file_name) const
{
    if (m_here)
        return std::string(file_name);
    // A name from the root replaces the folder, as joining paths does.
    if (!file_name.empty() && file_name.front() == '/')
        return std::string(file_name);
    return m_prefix + std::string(file_name);
}

std::string PictureFolder::full_path_of(std::string_view file_name) const
{
    std::string path = path_of(file_name);
    // With an error code, a failed lookup cannot throw and displace the load error being reported.
    std::error_code no_working_directory;
    std::filesystem::path full = std::filesystem::absolute(path, no_working_directory);
    return no_working_directory ? path : full.string();
}

void PictureFolder::load(gfx::TBitmap& picture, std::string_view file_name) const
{
    picture.load_from_file(path_of(file_name), m_decoding);
}

// Keeps only a reference, so the folder must outlive this object.
ReportedLoads::ReportedLoads(PictureFolder const& folder, Report report)
    : m_folder(folder)
    , m_report(std::move(report))
{
}

void ReportedLoads::load(gfx::TBitmap& picture, std::string_view file_name) const
{
    try {
        m_folder.load(picture, file_name);
    } catch (std::exception const& error) {
        m_report(gfx::describe_load_failure(m_folder.full_path_of(file_name), error));
        // Rethrows the original object, so its dynamic type survives for callers.
        throw;
    }
}

}
