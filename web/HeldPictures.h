#pragma once

#include <animation/PictureSource.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// The pictures the page gives the program, held as the bytes of their files in the program's
// memory: a load decodes them where they lie, with no file to open and read through the
// browser's side. A name the page holds no bytes for is a file that is not there. Each failed
// load is told to `report`, as the desktop tells it on standard error, before its error goes on.
class HeldPictures final : public animation::PictureSource {
public:
    using Report = std::function<void(std::string const& reason)>;

    explicit HeldPictures(Report report);

    // Room for the `size` bytes of the file called `name`, in place of what was held for it,
    // for the page to write before the next load. Null when there is no memory for them, and
    // nothing is then held for the name; also null, with an empty file held, for no bytes.
    std::uint8_t* hold(std::string const& name, std::size_t size);
    void forget(std::string const& name);

    // Throws gfx::BitmapError as TBitmap::load_from_file does for the same bytes in a file, and
    // CannotOpen for a name without bytes.
    void load(gfx::TBitmap& picture, std::string_view file_name) const override;

private:
    Report m_report;
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> m_files;
};

}
