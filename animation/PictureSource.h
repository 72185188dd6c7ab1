#pragma once

#include <graphics/Bitmap.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace animation {

// Where the frames load their pictures from, by the file names the run gives.
class PictureSource {
public:
    virtual ~PictureSource() = default;

    // Loads the picture called `file_name` into `picture`; throws gfx::BitmapError as
    // TBitmap::load_from_file does, and leaves `picture` as it was then.
    virtual void load(gfx::TBitmap& picture, std::string_view file_name) const = 0;
};

// Picture files in a folder. The program's own is ".", which opens the bare name, so that it
// resolves against the working directory and an error names the file exactly as the
// program does. `decoding` is when the pictures it loads are decoded: a surface that draws
// pictures straight from their files' rows wants them kept as stored (see TBitmap).
class PictureFolder final : public PictureSource {
public:
    explicit PictureFolder(std::filesystem::path folder = ".", gfx::TBitmap::Decoding decoding = gfx::TBitmap::Decoding::AtLoad);

    std::filesystem::path const& folder() const { return m_folder; }
    gfx::TBitmap::Decoding decoding() const { return m_decoding; }

    // The name the file is opened by.
    std::string path_of(std::string_view file_name) const;
    // That name joined to the working directory, for telling a person where a file was
    // looked for; the name as opened if the working directory cannot be had.
    std::string full_path_of(std::string_view file_name) const;

    void load(gfx::TBitmap& picture, std::string_view file_name) const override;

private:
    std::filesystem::path m_folder;
    bool m_here; // the folder is "."
    // What a relative name is joined to, the separator included; made once, as a run looks up
    // its pictures every frame.
    std::string m_prefix;
    gfx::TBitmap::Decoding m_decoding;
};

// A folder's pictures, with each failed load told to `report` before the error goes on
// unchanged: one line for a person at a terminal, naming the full path of the file tried and
// why it failed.
class ReportedLoads final : public PictureSource {
public:
    using Report = std::function<void(std::string const& reason)>;

    ReportedLoads(PictureFolder const& folder, Report report);

    void load(gfx::TBitmap& picture, std::string_view file_name) const override;

private:
    PictureFolder const& m_folder;
    Report m_report;
};

}
