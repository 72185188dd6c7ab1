#include "PictureSource.h"

#include <utility>

namespace animation {

PictureFolder::PictureFolder(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

std::string PictureFolder::path_of(std::string_view file_name) const
{
    if (m_folder == ".")
        return std::string(file_name);
    return (m_folder / file_name).string();
}

void PictureFolder::load(gfx::TBitmap& picture, std::string_view file_name) const
{
    picture.load_from_file(path_of(file_name));
}

}
