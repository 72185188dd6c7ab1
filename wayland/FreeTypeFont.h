#pragma once

#include <ui/FrontEnd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wayland {

// A font of the program's windows drawn with FreeType, with no server to draw text: the face
// fontconfig matches for the family, loaded and rendered with what fontconfig says for it
// (hinting, its style, antialiasing), each glyph's advance rounded to whole pixels, without
// kerning, and blended over the target with the rounding of the X render extension's OVER,
// so that text looks as the X front end's Xft draws it.
class FreeTypeFont final : public ui::TextRenderer {
public:
    // `family` at `pixel_size` pixels; an error when no font at all can be opened.
    static ui::Result<std::unique_ptr<FreeTypeFont>> open(char const* family, int pixel_size);
    ~FreeTypeFont() override;
    FreeTypeFont(FreeTypeFont const&) = delete;
    FreeTypeFont& operator=(FreeTypeFont const&) = delete;

    ui::LineMetrics metrics() const override { return m_metrics; }
    int text_width(std::string const& utf8) const override;
    void draw(gfx::PixelView target, int x, int baseline_y, std::string const& utf8, gfx::Color) const override;

private:
    struct Face;
    struct Glyph {
        int left { 0 }; // from the pen to the coverage's left, and up from the baseline to its top
        int top { 0 };
        int width { 0 };
        int height { 0 };
        int advance { 0 };
        std::vector<unsigned char> coverage; // 0 to 255, width x height
    };

    FreeTypeFont(std::unique_ptr<Face>, int pixel_size);
    Glyph const& glyph(char32_t) const;

    std::unique_ptr<Face> m_face;
    ui::LineMetrics m_metrics;
    mutable std::map<char32_t, Glyph> m_glyphs;
};

}
