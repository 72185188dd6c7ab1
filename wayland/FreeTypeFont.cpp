/*
 * Turns UTF-8 text into blended pixels with a face picked by fontconfig and rasterised by
 * FreeType. Opening collects the match's settings into load flags and a render mode, then the
 * constructor works out the line metrics from the face at its final size. Measuring and drawing
 * decode the text the same way and ask for one glyph per code point, which is rendered on first
 * use and kept as long as the font lives. That cache is filled from const methods without a lock,
 * and FreeType loads into the face's one glyph slot, so a font serves one thread at a time.
 */
#include "FreeTypeFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace wayland {

namespace {

// The next code point of `text` from `at`; a byte that starts no sequence stands for itself.
char32_t next_code_point(std::string const& text, std::size_t& at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text counts as a single byte too, so nothing past the
    // end is read and `at` moves forward on every call.
    if (length == 1 || at + std::size_t(length) > text.size()) {
        ++at;
        return lead;
    }
    // The mask keeps the lead's payload bits: for C3 A9 the length is 2, 0x7F >> 2 leaves 3, and
    // the next byte makes it (3 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + std::size_t(i)) & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        code = (code << 6) | (byte(at + std::size_t(i)) & 0x3F);
    }
    at += std::size_t(length);
    return code;
}

// x * y / 255 rounded as the render extension's 8-bit arithmetic does.
unsigned multiply(unsigned x, unsigned y)
{
    // For 200 and 128, t is 25728, and (100 + 25728) >> 8 gives 100, with no division.
    unsigned t = x * y + 0x80;
    return ((t >> 8) + t) >> 8;
}

}

struct FreeTypeFont::Face {
    FT_Library library { nullptr };
    FT_Face face { nullptr };
    FT_Int32 load_flags { FT_LOAD_DEFAULT };
    FT_Render_Mode render_mode { FT_RENDER_MODE_NORMAL };

    ~Face()
    {
        // The face goes first, as FT_Done_FreeType frees the library's faces with it. Either may
        // be null when open gave up halfway.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

ui::Result<std::unique_ptr<FreeTypeFont>> FreeTypeFont::open(char const* family, int pixel_size)
{
    ui::Error const none { std::string("cannot open the font ") + family };
    if (!FcInit())
        return none;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, double(pixel_size));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return none;

    auto face = std::make_unique<Face>();
    FcChar8* file = nullptr;
    int index = 0;
    // These values hold where the match lacks the property: a failed get leaves its variable
    // alone.
    FcBool antialias = FcTrue, hinting = FcTrue, autohint = FcFalse;
    int hint_style = FC_HINT_FULL;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetBool(match, FC_ANTIALIAS, 0, &antialias);
    FcPatternGetBool(match, FC_HINTING, 0, &hinting);
    FcPatternGetBool(match, FC_AUTOHINT, 0, &autohint);
    FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hint_style);
    bool opened = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && FT_Init_FreeType(&face->library) == 0
        && FT_New_Face(face->library, reinterpret_cast<char const*>(file), index, &face->face) == 0;
    // `file` points into the match, so the match can go only after FreeType has opened the face.
    FcPatternDestroy(match);
    if (!opened || FT_Set_Pixel_Sizes(face->face, 0, FT_UInt(pixel_size)) != 0)
        return none;

    // Xft's choice of load flags for the same settings.
    if (!hinting || hint_style == FC_HINT_NONE)
        face->load_flags |= FT_LOAD_NO_HINTING;
    else if (hint_style == FC_HINT_SLIGHT || hint_style == FC_HINT_MEDIUM)
        face->load_flags |= FT_LOAD_TARGET_LIGHT;
    if (autohint)
        face->load_flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!antialias) {
        face->load_flags |= FT_LOAD_TARGET_MONO;
        face->render_mode = FT_RENDER_MODE_MONO;
    } else {
        face->load_flags |= FT_LOAD_NO_BITMAP;
    }
    return std::unique_ptr<FreeTypeFont>(new FreeTypeFont(std::move(face), pixel_size));
}

FreeTypeFont::FreeTypeFont(std::unique_ptr<Face> face, int pixel_size)
    : m_face(std::move(face))
{
    FT_Face f = m_face->face;
    // The original measures with the OS/2 table's usWinAscent and usWinDescent.
    auto const* os2 = static_cast<TT_OS2 const*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // Version 0xFFFF marks a missing table. The fallback takes FreeType's 26.6 fixed-point
    // metrics, rounded to whole pixels; its descender is negative below the baseline, hence the
    // sign change.
    if (os2 && os2->version != 0xFFFF && f->units_per_EM > 0)
        m_metrics = ui::win_line_metrics(os2->usWinAscent, os2->usWinDescent, f->units_per_EM, pixel_size);
    else
        m_metrics = { int((f->size->metrics.ascender + 32) >> 6), int((-f->size->metrics.descender + 32) >> 6) };
}

FreeTypeFont::~FreeTypeFont() = default;

FreeTypeFont::Glyph const& FreeTypeFont::glyph(char32_t code) const
{
    auto found = m_glyphs.find(code);
    if (found != m_glyphs.end())
        return found->second;
    // The entry goes in before loading, so a code point that fails stays cached as an empty glyph
    // and is not tried again. References into a std::map survive later insertions, so callers may
    // hold the result.
    Glyph& g = m_glyphs[code];
    FT_Face f = m_face->face;
    if (FT_Load_Char(f, FT_ULong(code), m_face->load_flags) != 0)
        return g;
    // 26.6 fixed point to the nearest pixel: 7.5 is 480, and (480 + 32) >> 6 is 8. Set before
    // rendering, it still moves the pen if that fails.
    g.advance = int((f->glyph->advance.x + 32) >> 6);
    if (FT_Render_Glyph(f->glyph, m_face->render_mode) != 0)
        return g;
    FT_Bitmap const& bitmap = f->glyph->bitmap;
    g.left = f->glyph->bitmap_left;
    g.top = f->glyph->bitmap_top;
    g.width = int(bitmap.width);
    g.height = int(bitmap.rows);
    g.coverage.resize(std::size_t(g.width) * std::size_t(g.height));
    for (int y = 0; y < g.height; ++y) {
        // Rows are `pitch` bytes apart, which padding or one-bit pixels make different from the
        // width.
        unsigned char const* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        for (int x = 0; x < g.width; ++x) {
            // One-bit rows hold the leftmost pixel in the highest bit: x = 10 is byte 1, shifted
            // right by 5.
            unsigned char value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : row[x];
            g.coverage[std::size_t(y) * std::size_t(g.width) + std::size_t(x)] = value;
        }
    }
    return g;
}

int FreeTypeFont::text_width(std::string const& utf8) const
{
    int width = 0;
    for (std::size_t at = 0; at < utf8.size();)
        width += glyph(next_code_point(utf8, at)).advance;
    return width;
}

void FreeTypeFont::draw(gfx::PixelView target, int x, int baseline_y, std::string const& utf8, gfx::Color color) const
{
    unsigned const channels[3] = { color.red(), color.green(), color.blue() };
    int pen = x;
    for (std::size_t at = 0; at < utf8.size();) {
        Glyph const& g = glyph(next_code_point(utf8, at));
        int const left = pen + g.left, top = baseline_y - g.top;
        // Both loops clip to the target: with `top` at -3 the first three rows are skipped, and
        // the end stops at the target's height.
        for (int gy = std::max(0, -top); gy < g.height && top + gy < target.height; ++gy) {
            gfx::Pixel* row = target.row(top + gy);
            for (int gx = std::max(0, -left); gx < g.width && left + gx < target.width; ++gx) {
                unsigned const m = g.coverage[std::size_t(gy) * std::size_t(g.width) + std::size_t(gx)];
                if (m == 0)
                    continue;
                gfx::Pixel& p = row[left + gx];
                unsigned const under[3] = { gfx::pixel_red(p), gfx::pixel_green(p), gfx::pixel_blue(p) };
                unsigned out[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = std::min(255u, multiply(channels[c], m) + multiply(under[c], 255 - m));
                p = gfx::make_pixel(std::uint8_t(out[0]), std::uint8_t(out[1]), std::uint8_t(out[2]));
            }
        }
        pen += g.advance;
    }
}

}
