#pragma once

#include "Bitmap.h"
#include "Canvas.h"
#include "Color.h"
#include "IntRect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx {

// Draws with the pixel rules of Canvas, pixel for pixel, a frame at a time, for a target that
// is read only between frames. The calls of a frame are only noted; finish_frame() then
// writes the frame in one pass, each pixel once, and only where it may differ from the frame
// before: where a call of this frame covers other pixels or another colour than the same
// call of that frame did, and wherever a picture lies, as a picture's file may change from
// one frame to the next. A frame that draws what the one before drew, with a picture moved
// and an edge grown, writes little more than the picture. Pictures are drawn straight from
// the rows their files store where they keep them (TBitmap::Decoding::WhenDrawn), and only
// their visible part. Relies on nothing else writing to the target.
class FrameCanvas {
public:
    explicit FrameCanvas(PixelView target);
    ~FrameCanvas();
    FrameCanvas(FrameCanvas const&) = delete;
    FrameCanvas& operator=(FrameCanvas const&) = delete;

    int width() const { return m_target.width; }
    int height() const { return m_target.height; }
    PixelView target() const { return m_target; }
    // Draws into `target` from now on, with the same pen, brush and current position; nothing
    // is known of its pixels, so the next frame is written whole. Calls not yet finished go
    // to the new target.
    void retarget(PixelView target);

    void set_pen_color(Color c) { m_pen = c; }
    void set_brush_color(Color c) { m_brush = c; }
    Color pen_color() const { return m_pen; }
    Color brush_color() const { return m_brush; }

    void move_to(std::int32_t x, std::int32_t y);
    void line_to(std::int32_t x, std::int32_t y);
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // The picture is held until the frame is finished.
    void draw(std::int32_t x, std::int32_t y, TBitmap const& picture);
    void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TBitmap const& picture);

    // Writes the frame drawn since the last finish: afterwards the target holds what a Canvas
    // given all the calls so far would hold. A frame of no calls changes nothing.
    void finish_frame();

    // Pixels written by the frames finished so far.
    std::int64_t pixels_written() const { return m_written; }

private:
    struct Frame;
    struct Shape;
    struct PictureShape;
    struct Run {
        std::int32_t left;
        std::int32_t right;
    };
    // Columns of a row under one shape.
    struct Piece {
        std::int32_t left;
        std::int32_t right;
        Shape const* shape;
    };
    // The shapes of one frame over a part of the target: the fills and pictures that meet it
    // and the lines, those of the fills and pictures over all of a band of its rows, and what
    // of the band each of those shows, in column order.
    struct Cover {
        std::vector<std::uint32_t> meeting;
        std::vector<std::uint32_t> lines;
        std::vector<std::uint32_t> active;
        std::vector<Piece> pieces;
    };

    void add_fill(IntRect const& area, Pixel color);
    void add_damage(IntRect const& area);
    void find_damage();
    void render(IntRect const& area);
    void write_changes(int top, int bottom);
    void write_lines(IntRect const& area, int top, int bottom);
    void write(Shape const& shape, int left, int right, int top, int bottom);
    void write_picture(PictureShape const& picture, IntRect const& bounds, int left, int right, int top, int bottom);
    static void meet(Frame const& frame, IntRect const& area, Cover& cover, std::vector<int>& edges);
    static void take_active(Frame const& frame, int top, int bottom, Cover& cover);
    void cover_band(Frame const& frame, int left, int right, Cover& cover);
    // A line's run of pixels in each row of its bounds, made when first asked for.
    static Run const* line_runs(Frame& frame, Shape const& shape);
    static void make_runs(Frame& frame, Shape const& shape);

    PixelView m_target;
    std::unique_ptr<Frame> m_frame;    // being drawn
    std::unique_ptr<Frame> m_previous; // as written, its pictures let go
    bool m_known { false };            // whether the target holds m_previous
    Color m_pen { Color::rgb(0, 0, 0) };
    Color m_brush { Color::rgb(255, 255, 255) };
    std::int32_t m_x { 0 };
    std::int32_t m_y { 0 };
    std::int64_t m_written { 0 };

    // Kept from one frame to the next for their storage.
    std::vector<IntRect> m_damage;
    Cover m_now;
    Cover m_before;
    std::vector<int> m_edges;
    std::vector<Run> m_open;
    std::vector<Run> m_still_open;
    // A line of either frame that meets the area being written: its runs from row `top` on,
    // and for a line of this frame drawn by the same call as one of the frame before, with no
    // other line near and nothing drawn later over either, that one's runs.
    struct LineJob {
        std::uint32_t shape;
        int top;
        int bottom;
        Run const* runs; // of row top, and those after
        Run const* twin { nullptr };
        int twin_top { 0 };
        int twin_bottom { 0 };
        bool covered { false }; // a later fill or picture may hide some of it
    };
    void find_line_jobs(IntRect const& area);
    bool written_under(int left, int right) const;
    void restore(int left, int right, int y);
    void put_run(Pixel* row, int left, int right, Pixel color);

    std::vector<Run> m_band_writes; // the columns the band wrote, under its lines
    std::vector<Run> m_covers;      // the columns of what covers a line in the band
    std::vector<std::uint8_t> m_same; // whether each shape is the same call's as in the frame before
    std::vector<LineJob> m_old_lines;
    std::vector<LineJob> m_new_lines;
};

}
