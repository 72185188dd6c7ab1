#include "FrameCanvas.h"

#include "detail/Raster.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace gfx {

using namespace detail;

namespace {

// Writing an area costs about this many pixels' worth of work per row on top of its pixels,
// so two damaged areas are written as the box around both when that box costs no more.
constexpr std::int64_t row_cost = 32;
// How many of the damaged areas noted last a new one may be merged with.
constexpr std::size_t recent_damage = 6;

std::int64_t write_cost(IntRect const& r)
{
    return std::int64_t(r.height()) * (r.width() + row_cost);
}

}

// What one call drew, in the target's pixels: every line_to, draw and stretch_draw notes one
// shape, even when it draws nothing, and a rectangle one for a box of one colour and five for
// its edges and its inside, so that the same calls of two frames are mostly the shapes of the
// same index. (Where they are not, as when a rectangle's outline comes and goes, the shapes
// after it are compared with others: more is damaged, but nothing is missed.)
struct FrameCanvas::Shape {
    enum class Kind : std::uint8_t { Fill, Line, Picture };

    IntRect bounds; // empty when the call drew nothing
    Kind kind { Kind::Fill };
    Pixel color { 0 };        // of a fill or a line
    std::uint32_t detail { 0 }; // a line's or a picture's index in the frame
};

struct FrameCanvas::PictureShape {
    TBitmap picture;
    bool stretched { false };
    // Drawn: the target pixel of the picture's top left. Stretched: x1 and y1 of the call,
    // and the signed size of the destination.
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int64_t width { 0 };
    std::int64_t height { 0 };
    std::size_t columns { 0 }; // stretched: where the source columns of its bounds start
};

namespace {

struct LineShape {
    // The call's ends, which decide every pixel.
    std::int32_t x0, y0, x1, y1;
    OctantLine line;
    StepRange steps;
    std::ptrdiff_t runs { -1 }; // where its rows' runs start, once made
};

}

namespace {

// A list only ever appended to and cleared, its storage kept: a frame notes a shape per call,
// and appending is cheap enough to go inline.
template <typename T>
class Appended {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T const* data() const { return m_items.data(); }
    T& operator[](std::size_t i) { return m_items[i]; }
    T const& operator[](std::size_t i) const { return m_items[i]; }
    void clear() { m_size = 0; }
    void push_back(T const& item)
    {
        if (m_size == m_items.size()) [[unlikely]]
            grow();
        m_items[m_size++] = item;
    }

private:
    [[gnu::noinline]] void grow() { m_items.resize(std::max<std::size_t>(64, 2 * m_items.size())); }

    std::vector<T> m_items;
    std::size_t m_size { 0 };
};

}

struct FrameCanvas::Frame {
    Appended<Shape> shapes;
    std::vector<LineShape> lines;
    std::vector<PictureShape> pictures;
    std::vector<std::int32_t> columns;
    // For every row of a line's bounds, the pixels of the line in it.
    std::vector<Run> runs;
    // The box of each group of consecutive shapes, which a call's shapes mostly are: an area
    // is looked for only among the shapes of the groups whose box it meets.
    std::vector<IntRect> groups;

    static constexpr std::size_t group_size = 8;

    void make_groups()
    {
        groups.assign((shapes.size() + group_size - 1) / group_size, IntRect {});
        for (std::size_t k = 0; k < shapes.size(); ++k)
            groups[k / group_size] = unite(groups[k / group_size], shapes[k].bounds);
    }

    void clear()
    {
        groups.clear();
        shapes.clear();
        lines.clear();
        pictures.clear();
        columns.clear();
        runs.clear();
    }
};

FrameCanvas::FrameCanvas(PixelView target)
    : m_target(target)
    , m_frame(std::make_unique<Frame>())
    , m_previous(std::make_unique<Frame>())
{
}

FrameCanvas::~FrameCanvas() = default;

void FrameCanvas::retarget(PixelView target)
{
    m_target = target;
    m_known = false;
}

void FrameCanvas::move_to(std::int32_t x, std::int32_t y)
{
    m_x = x;
    m_y = y;
}

void FrameCanvas::add_fill(IntRect const& area, Pixel color)
{
    m_frame->shapes.push_back({ area, Shape::Kind::Fill, color, 0 });
}

void FrameCanvas::line_to(std::int32_t x, std::int32_t y)
{
    i64 const x0 = m_x, y0 = m_y;
    m_x = x;
    m_y = y;
    Pixel const pen = m_pen.to_pixel();
    if ((x == x0) != (y == y0)) {
        // A level or upright line is the box from the current position up to the end pixel
        // it leaves out, as Canvas fills it.
        i64 left = x < x0 ? i64(x) + 1 : x0, right = x > x0 ? i64(x) : x0 + 1;
        i64 top = y < y0 ? i64(y) + 1 : y0, bottom = y > y0 ? i64(y) : y0 + 1;
        add_fill(clip(left, top, right, bottom, width(), height()), pen);
        return;
    }
    std::optional<StepRange> steps;
    OctantLine line {};
    if (x != x0) {
        line = octant_line(x0, y0, i64(x) - x0, i64(y) - y0);
        steps = visible_steps(line, width(), height());
    }
    if (!steps) {
        add_fill({}, pen);
        return;
    }
    // Its pixels lie in the box of the first and the last visible one.
    auto pixel = [&](i64 k) {
        i64 q = divide_twice_product(u64(k), u64(line.m), line.bias, line.n).quotient;
        i64 major = line.major0 + line.major_step * k, minor = line.minor0 + line.minor_step * q;
        i64 px = line.x_major ? major : minor, py = line.x_major ? minor : major;
        return IntRect { std::int32_t(px), std::int32_t(py), std::int32_t(px + 1), std::int32_t(py + 1) };
    };
    IntRect bounds = unite(pixel(steps->first), pixel(steps->first + steps->count - 1));
    m_frame->lines.push_back({ std::int32_t(x0), std::int32_t(y0), x, y, line, *steps, -1 });
    m_frame->shapes.push_back({ bounds, Shape::Kind::Line, pen, std::uint32_t(m_frame->lines.size() - 1) });
}

// The outline runs along the inside of the half-open box and the brush fills what is left,
// as on Canvas.
void FrameCanvas::rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    i64 left = std::min(x1, x2), right = std::max(x1, x2);
    i64 top = std::min(y1, y2), bottom = std::max(y1, y2);
    i64 w = right - left, h = bottom - top;
    Pixel const pen = m_pen.to_pixel(), brush = m_brush.to_pixel();
    int const W = width(), H = height();
    if (w == 0 || h == 0 || (w == 1 && h == 1)) {
        // Nothing, as on the original platform.
        add_fill({}, pen);
    } else if (w <= 2 || h <= 2 || pen == brush) {
        add_fill(clip(left, top, right, bottom, W, H), w <= 2 || h <= 2 ? pen : brush);
    } else {
        add_fill(clip(left, top, right, top + 1, W, H), pen);
        add_fill(clip(left, bottom - 1, right, bottom, W, H), pen);
        add_fill(clip(left, top + 1, left + 1, bottom - 1, W, H), pen);
        add_fill(clip(right - 1, top + 1, right, bottom - 1, W, H), pen);
        add_fill(clip(left + 1, top + 1, right - 1, bottom - 1, W, H), brush);
    }
}

void FrameCanvas::draw(std::int32_t x, std::int32_t y, TBitmap const& picture)
{
    IntRect area;
    if (!picture.empty())
        area = clip(x, y, i64(x) + picture.width(), i64(y) + picture.height(), width(), height());
    if (area.is_empty()) {
        add_fill({}, 0);
        return;
    }
    m_frame->pictures.push_back({ picture, false, x, y, 0, 0, 0 });
    m_frame->shapes.push_back({ area, Shape::Kind::Picture, 0, std::uint32_t(m_frame->pictures.size() - 1) });
}

// A negative size mirrors: the destination then covers x1 + w + 1 .. x1 and is the plain
// copy flipped about x1 (likewise rows about y1).
void FrameCanvas::stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TBitmap const& picture)
{
    i64 w = i64(x2) - x1, h = i64(y2) - y1;
    IntRect area;
    i64 dest_w = std::llabs(w), dest_h = std::llabs(h);
    if (!picture.empty() && w != 0 && h != 0) {
        i64 left = w > 0 ? x1 : i64(x1) - dest_w + 1;
        i64 top = h > 0 ? y1 : i64(y1) - dest_h + 1;
        area = clip(left, top, left + dest_w, top + dest_h, width(), height());
    }
    if (area.is_empty()) {
        add_fill({}, 0);
        return;
    }
    Frame& frame = *m_frame;
    std::size_t const first = frame.columns.size();
    for (int c = area.left; c < area.right; ++c) {
        i64 k = w > 0 ? c - i64(x1) : i64(x1) - c;
        frame.columns.push_back(source_column(k, picture.width(), dest_w));
    }
    frame.pictures.push_back({ picture, true, x1, y1, w, h, first });
    frame.shapes.push_back({ area, Shape::Kind::Picture, 0, std::uint32_t(frame.pictures.size() - 1) });
}

void FrameCanvas::add_damage(IntRect const& area)
{
    if (area.is_empty())
        return;
    // Merged with a damaged area noted shortly before, which is where the other parts of the
    // same call and of its neighbours go, when the box of both costs no more to write than the
    // two apart; the box may then take in another.
    IntRect merged = area;
    for (std::size_t i = m_damage.size(); i > 0 && i + recent_damage > m_damage.size();) {
        --i;
        IntRect const& other = m_damage[i];
        if (other.left > merged.right || other.right < merged.left || other.top > merged.bottom || other.bottom < merged.top)
            continue;
        IntRect box = unite(other, merged);
        if (write_cost(box) <= write_cost(other) + write_cost(merged)) {
            merged = box;
            m_damage.erase(m_damage.begin() + std::ptrdiff_t(i));
            i = m_damage.size();
        }
    }
    m_damage.push_back(merged);
}

// Where the frame may differ from the one before. A pixel outside every damaged area lies
// in the same shapes of both, of the same colours, and in no picture: its topmost shape is
// the same, and the target holds it already.
void FrameCanvas::find_damage()
{
    m_damage.clear();
    Frame const& now = *m_frame;
    Frame const& before = *m_previous;
    m_same.assign(now.shapes.size(), 0);
    if (!m_known) {
        add_damage({ 0, 0, width(), height() });
        return;
    }
    std::size_t const count = std::max(now.shapes.size(), before.shapes.size());
    for (std::size_t k = 0; k < count; ++k) {
        Shape const* a = k < now.shapes.size() ? &now.shapes[k] : nullptr;
        Shape const* b = k < before.shapes.size() ? &before.shapes[k] : nullptr;
        if (a && b && a->kind == b->kind && a->kind != Shape::Kind::Picture && a->color == b->color) {
            if (a->bounds == b->bounds) {
                bool same = a->kind == Shape::Kind::Fill;
                if (!same) {
                    LineShape const& p = now.lines[a->detail];
                    LineShape const& q = before.lines[b->detail];
                    same = p.x0 == q.x0 && p.y0 == q.y0 && p.x1 == q.x1 && p.y1 == q.y1;
                }
                if (same) {
                    m_same[k] = 1;
                    continue;
                }
            } else if (a->kind == Shape::Kind::Fill) {
                // Only the pixels one of the two covers and the other does not: the edges that
                // moved, mostly one or two, looked at as one area.
                IntRect box;
                subtract(a->bounds, b->bounds, [&](IntRect const& piece) { box = unite(box, piece); });
                subtract(b->bounds, a->bounds, [&](IntRect const& piece) { box = unite(box, piece); });
                add_damage(box);
                continue;
            }
        }
        if (a)
            add_damage(a->bounds);
        if (b)
            add_damage(b->bounds);
    }
}

void FrameCanvas::finish_frame()
{
    if (m_frame->shapes.empty())
        return;
    m_frame->make_groups();
    find_damage();
    for (IntRect const& area : m_damage)
        render(area);
    for (PictureShape& picture : m_frame->pictures)
        picture.picture = {};
    std::swap(m_frame, m_previous);
    m_frame->clear();
    m_known = true;
}

namespace {

bool meets(IntRect const& b, IntRect const& area)
{
    return (b.left < area.right) & (b.right > area.left) & (b.top < area.bottom) & (b.bottom > area.top);
}

}

void FrameCanvas::meet(Frame const& frame, IntRect const& area, Cover& cover, std::vector<int>& edges)
{
    cover.meeting.clear();
    cover.lines.clear();
    IntRect const a = area;
    Shape const* shapes = frame.shapes.data();
    std::size_t const count = frame.shapes.size();
    for (std::size_t g = 0; g < frame.groups.size(); ++g) {
        if (!meets(frame.groups[g], a))
            continue;
        auto const end = std::uint32_t(std::min(count, (g + 1) * Frame::group_size));
        for (auto k = std::uint32_t(g * Frame::group_size); k < end; ++k) {
            IntRect const b = shapes[k].bounds;
            if (!meets(b, a))
                continue;
            if (shapes[k].kind == Shape::Kind::Line) {
                cover.lines.push_back(k);
                continue;
            }
            cover.meeting.push_back(k);
            if (b.top > a.top)
                edges.push_back(b.top);
            if (b.bottom < a.bottom)
                edges.push_back(b.bottom);
        }
    }
}

// The fills and pictures over all of the rows from top to bottom, which none of them starts
// or ends inside.
void FrameCanvas::take_active(Frame const& frame, int top, int bottom, Cover& cover)
{
    cover.active.clear();
    Shape const* shapes = frame.shapes.data();
    for (std::uint32_t k : cover.meeting) {
        IntRect const& b = shapes[k].bounds;
        if (b.top <= top && b.bottom >= bottom)
            cover.active.push_back(k);
    }
}

// Each pixel of `area` takes its colour from the last shape over it, or keeps what it holds.
// The area is cut into bands of rows where the same fills and pictures of this frame and of
// the one before are over it, and each band into pieces of one shape each. A piece is
// written unless the frame before had a fill of the same colour there, which the target
// still holds; the pixels of lines, which change from row to row, are seen to after that.
void FrameCanvas::render(IntRect const& area)
{
    m_edges.assign({ area.top, area.bottom });
    meet(*m_frame, area, m_now, m_edges);
    if (m_now.meeting.empty() && m_now.lines.empty())
        return;
    m_before.meeting.clear();
    m_before.lines.clear();
    if (m_known)
        meet(*m_previous, area, m_before, m_edges);
    std::sort(m_edges.begin(), m_edges.end());
    m_edges.erase(std::unique(m_edges.begin(), m_edges.end()), m_edges.end());
    bool const lines = !m_now.lines.empty() || !m_before.lines.empty();
    if (lines)
        find_line_jobs(area);
    for (std::size_t e = 0; e + 1 < m_edges.size(); ++e) {
        int const top = m_edges[e], bottom = m_edges[e + 1];
        take_active(*m_frame, top, bottom, m_now);
        take_active(*m_previous, top, bottom, m_before);
        cover_band(*m_frame, area.left, area.right, m_now);
        // Where the same unchanged fills are over the band in both frames, the band is as it
        // was but for its lines.
        bool const same = m_now.active == m_before.active
            && std::all_of(m_now.active.begin(), m_now.active.end(), [&](std::uint32_t k) { return m_same[k] != 0; });
        m_band_writes.clear();
        if (!same) {
            cover_band(*m_previous, area.left, area.right, m_before);
            write_changes(top, bottom);
        }
        if (lines)
            write_lines(area, top, bottom);
    }
}

// The pieces of the band from left to right under the shapes of cover.active, in column
// order: from the last shape down, each takes what of the band the shapes above it left open.
void FrameCanvas::cover_band(Frame const& frame, int left, int right, Cover& cover)
{
    std::size_t const n = cover.active.size();
    cover.pieces.clear();
    if (n == 0)
        return;
    // Cutting one span out of runs apart splits at most one of them in two.
    if (m_open.size() < n + 1) {
        m_open.resize(n + 1);
        m_still_open.resize(n + 1);
    }
    Run* open = m_open.data();
    Run* next = m_still_open.data();
    std::size_t open_count = 1;
    open[0] = { left, right };
    Shape const* shapes = frame.shapes.data();
    for (std::size_t i = n; i-- > 0 && open_count > 0;) {
        Shape const* shape = shapes + cover.active[i];
        int const span_left = shape->bounds.left, span_right = shape->bounds.right;
        std::size_t next_count = 0;
        for (std::size_t o = 0; o < open_count; ++o) {
            Run const run = open[o];
            int const from = std::max(run.left, span_left), to = std::min(run.right, span_right);
            if (from >= to) {
                next[next_count++] = run;
                continue;
            }
            cover.pieces.push_back({ from, to, shape });
            if (run.left < from)
                next[next_count++] = { run.left, from };
            if (to < run.right)
                next[next_count++] = { to, run.right };
        }
        std::swap(open, next);
        open_count = next_count;
    }
    // Few pieces: sorted in place.
    Piece* pieces = cover.pieces.data();
    for (std::size_t i = 1; i < cover.pieces.size(); ++i)
        for (std::size_t j = i; j > 0 && pieces[j - 1].left > pieces[j].left; --j)
            std::swap(pieces[j - 1], pieces[j]);
}

// The band's pieces where they differ from the frame before's.
void FrameCanvas::write_changes(int top, int bottom)
{
    // Neighbouring pieces of one shape are written together.
    Shape const* pending = nullptr;
    int pending_left = 0, pending_right = 0;
    auto put = [&](Shape const* shape, int from, int to) {
        if (pending == shape && pending_right == from) {
            pending_right = to;
            return;
        }
        if (pending) {
            write(*pending, pending_left, pending_right, top, bottom);
            m_band_writes.push_back({ pending_left, pending_right });
        }
        pending = shape;
        pending_left = from;
        pending_right = to;
    };
    auto same_colour = [](Shape const* a, Shape const* b) {
        return a->kind == Shape::Kind::Fill && b->kind == Shape::Kind::Fill && a->color == b->color;
    };
    std::vector<Piece> const& before = m_before.pieces;
    std::size_t j = 0;
    for (Piece const& piece : m_now.pieces) {
        int x = piece.left;
        while (x < piece.right) {
            while (j < before.size() && before[j].right <= x)
                ++j;
            if (j == before.size() || before[j].left >= piece.right) {
                put(piece.shape, x, piece.right);
                break;
            }
            if (before[j].left > x) {
                put(piece.shape, x, before[j].left);
                x = before[j].left;
                continue;
            }
            int const to = std::min(piece.right, before[j].right);
            if (!same_colour(piece.shape, before[j].shape))
                put(piece.shape, x, to);
            x = to;
        }
    }
    if (pending) {
        write(*pending, pending_left, pending_right, top, bottom);
        m_band_writes.push_back({ pending_left, pending_right });
    }
}

FrameCanvas::Run const* FrameCanvas::line_runs(Frame& frame, Shape const& shape)
{
    LineShape const& l = frame.lines[shape.detail];
    if (l.runs < 0)
        make_runs(frame, shape);
    return frame.runs.data() + l.runs;
}

// The lines of both frames that meet `area`. A line drawn by the same call in both frames,
// with no other line near it and nothing drawn later over it in either, needs nothing in a
// row where it has the same pixels in both, unless the band wrote under them.
void FrameCanvas::find_line_jobs(IntRect const& area)
{
    Frame& now = *m_frame;
    Frame& before = *m_previous;
    m_old_lines.clear();
    m_new_lines.clear();
    // Made first: making one frame's runs moves them.
    for (std::uint32_t k : m_before.lines)
        line_runs(before, before.shapes[k]);
    for (std::uint32_t k : m_now.lines)
        line_runs(now, now.shapes[k]);
    auto job = [&](Frame& frame, Cover const& cover, std::uint32_t k) {
        IntRect const& b = frame.shapes[k].bounds;
        Run const* const runs = line_runs(frame, frame.shapes[k]);
        // Only the rows whose runs meet the area's columns, which are one stretch of them: a
        // line's runs go one way, to the right or to the left, from row to row.
        int top = std::max(b.top, area.top), bottom = std::min(b.bottom, area.bottom);
        if (top < bottom) {
            Run const* const first = runs + (top - b.top);
            Run const* const last = runs + (bottom - b.top);
            bool const rightwards = first->left <= (last - 1)->left;
            auto const short_of = [&](Run const& run) { return rightwards ? run.right <= area.left : run.left >= area.right; };
            auto const meeting = [&](Run const& run) { return rightwards ? run.left < area.right : run.right > area.left; };
            Run const* const from = std::partition_point(first, last, short_of);
            Run const* const to = std::partition_point(from, last, meeting);
            top = b.top + int(from - runs);
            bottom = std::max(top, b.top + int(to - runs));
        }
        LineJob j { k, top, bottom, runs + (top - b.top) };
        for (std::uint32_t other : cover.meeting)
            j.covered = j.covered || (other > k && meets(frame.shapes[other].bounds, b));
        return j;
    };
    for (std::uint32_t k : m_before.lines)
        m_old_lines.push_back(job(before, m_before, k));
    for (std::uint32_t k : m_now.lines) {
        LineJob j = job(now, m_now, k);
        auto old = std::find_if(m_old_lines.begin(), m_old_lines.end(), [&](LineJob const& o) { return o.shape == k; });
        if (old != m_old_lines.end() && !j.covered && !old->covered && before.shapes[k].color == now.shapes[k].color) {
            IntRect const box = unite(now.shapes[k].bounds, before.shapes[k].bounds);
            bool near = false;
            for (std::uint32_t other : m_now.lines)
                near = near || (other != k && meets(now.shapes[other].bounds, box));
            for (std::uint32_t other : m_before.lines)
                near = near || (other != k && meets(before.shapes[other].bounds, box));
            if (!near) {
                j.twin = old->runs;
                j.twin_top = old->top;
                j.twin_bottom = old->bottom;
                old->twin = j.runs;
                old->twin_top = j.top;
                old->twin_bottom = j.bottom;
            }
        }
        m_new_lines.push_back(j);
    }
}

bool FrameCanvas::written_under(int left, int right) const
{
    for (Run const& written : m_band_writes)
        if (written.left < right && written.right > left)
            return true;
    return false;
}

// What this frame has without its lines, from left to right in row y of the band.
void FrameCanvas::restore(int left, int right, int y)
{
    Pixel* row = m_target.row(y);
    for (Piece const& piece : m_now.pieces) {
        int const l = std::max(left, piece.left), r = std::min(right, piece.right);
        if (l >= r)
            continue;
        if (piece.shape->kind == Shape::Kind::Picture) {
            write(*piece.shape, l, r, y, y + 1);
            continue;
        }
        put_run(row, l, r, piece.shape->color);
    }
}

// The pixels of a line in a row, mostly one or two: a loop, where fill_rows costs a call.
void FrameCanvas::put_run(Pixel* row, int left, int right, Pixel color)
{
    m_written += right - left;
    for (int x = left; x < right; ++x)
        row[x] = color;
}

// The rows of the band where lines are, or were. Where the frame before had a line the target
// holds its colour, which what this frame has there without its lines replaces; this frame's
// lines then go over it in drawing order, where no later fill or picture covers them. A line
// and its twin are taken together: where they have the same pixels and the band wrote nothing
// under them, nothing changes, and elsewhere only the old line's pixels that the new one does
// not take are put back.
void FrameCanvas::write_lines(IntRect const& area, int top, int bottom)
{
    Frame const& now = *m_frame;
    auto clipped = [&](Run const& run) { return Run { std::max(run.left, area.left), std::min(run.right, area.right) }; };
    for (LineJob const& job : m_old_lines) {
        if (job.twin)
            continue;
        for (int y = std::max(top, job.top), end = std::min(bottom, job.bottom); y < end; ++y) {
            Run const old = clipped(job.runs[y - job.top]);
            if (old.left < old.right)
                restore(old.left, old.right, y);
        }
    }
    for (LineJob const& job : m_new_lines) {
        Shape const& line = now.shapes[job.shape];
        Pixel const color = line.color;
        if (job.twin) {
            // Neither is hidden by anything drawn later, so each row is the two runs alone.
            for (int y = std::max(top, std::min(job.top, job.twin_top)), end = std::min(bottom, std::max(job.bottom, job.twin_bottom)); y < end; ++y) {
                Run const now_run = y >= job.top && y < job.bottom ? clipped(job.runs[y - job.top]) : Run { 0, 0 };
                Run const old_run = y >= job.twin_top && y < job.twin_bottom ? clipped(job.twin[y - job.twin_top]) : Run { 0, 0 };
                bool const has_now = now_run.left < now_run.right, has_old = old_run.left < old_run.right;
                bool const under = (has_now && written_under(now_run.left, now_run.right)) || (has_old && written_under(old_run.left, old_run.right));
                if (!under && has_now == has_old && (!has_now || (now_run.left == old_run.left && now_run.right == old_run.right)))
                    continue;
                if (has_old) {
                    if (!has_now || old_run.left < now_run.left)
                        restore(old_run.left, has_now ? std::min(old_run.right, now_run.left) : old_run.right, y);
                    if (has_now && old_run.right > now_run.right)
                        restore(std::max(old_run.left, now_run.right), old_run.right, y);
                }
                if (has_now)
                    put_run(m_target.row(y), now_run.left, now_run.right, color);
            }
            continue;
        }
        int const first = std::max(top, job.top), end = std::min(bottom, job.bottom);
        if (first >= end)
            continue;
        // The columns of the fills and pictures drawn later over the band and the line's bounds.
        m_covers.clear();
        if (job.covered) {
            IntRect const& bounds = line.bounds;
            for (std::uint32_t j : m_now.active) {
                IntRect const& b = now.shapes[j].bounds;
                if (j > job.shape && b.left < bounds.right && b.right > bounds.left)
                    m_covers.push_back({ b.left, b.right });
            }
        }
        for (int y = first; y < end; ++y) {
            Run const run = clipped(job.runs[y - job.top]);
            if (run.left >= run.right)
                continue;
            if (m_covers.empty()) {
                put_run(m_target.row(y), run.left, run.right, color);
                continue;
            }
            if (m_covers.size() == 1) {
                Run const b = m_covers[0];
                if (run.left < b.left)
                    write(line, run.left, std::min(run.right, b.left), y, y + 1);
                if (run.right > b.right)
                    write(line, std::max(run.left, b.right), run.right, y, y + 1);
                continue;
            }
            m_open.assign(1, run);
            for (Run const& b : m_covers) {
                m_still_open.clear();
                for (Run const& open : m_open) {
                    if (open.left < b.left)
                        m_still_open.push_back({ open.left, std::min(open.right, b.left) });
                    if (open.right > b.right)
                        m_still_open.push_back({ std::max(open.left, b.right), open.right });
                }
                m_open.swap(m_still_open);
            }
            for (Run const& open : m_open)
                if (open.left < open.right)
                    write(line, open.left, open.right, y, y + 1);
        }
    }
}

void FrameCanvas::write(Shape const& shape, int left, int right, int top, int bottom)
{
    if (shape.kind != Shape::Kind::Picture && bottom - top == 1 && right - left <= 4) {
        put_run(m_target.row(top), left, right, shape.color);
        return;
    }
    m_written += std::int64_t(right - left) * (bottom - top);
    if (shape.kind == Shape::Kind::Picture) {
        write_picture(m_frame->pictures[shape.detail], shape.bounds, left, right, top, bottom);
        return;
    }
    fill_rows(m_target.row(top) + left, m_target.stride, bottom - top, std::size_t(right - left), shape.color);
}

void FrameCanvas::write_picture(PictureShape const& p, IntRect const& bounds, int left, int right, int top, int bottom)
{
    std::size_t const count = std::size_t(right - left);
    if (!p.stretched) {
        p.picture.copy_rows(int(top - i64(p.y)), bottom - top, int(left - i64(p.x)), count, m_target.row(top) + left, m_target.stride);
        return;
    }
    std::int32_t const* columns = m_frame->columns.data() + p.columns + (left - bounds.left);
    i64 const dest_h = std::llabs(p.height);
    i64 const source_h = p.picture.height();
    std::int32_t previous = -1;
    for (int r = top; r < bottom; ++r) {
        i64 k = p.height > 0 ? r - i64(p.y) : i64(p.y) - r;
        std::int32_t const from = source_row(k, source_h, dest_h);
        Pixel* out = m_target.row(r) + left;
        // Rows an enlargement repeats are copied from the one above.
        if (from == previous)
            std::memcpy(out, out - m_target.stride, count * sizeof(Pixel));
        else
            p.picture.sample_row(from, columns, count, out);
        previous = from;
    }
}

// The pixels of every row of a line's bounds, each row holding one run of them: its steps
// move one pixel along the major axis and at most one across.
void FrameCanvas::make_runs(Frame& frame, Shape const& shape)
{
    LineShape& l = frame.lines[shape.detail];
    l.runs = std::ptrdiff_t(frame.runs.size());
    frame.runs.resize(frame.runs.size() + std::size_t(shape.bounds.height()),
        Run { std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min() });
    // The steps and error term of Canvas's walk, from the first visible step.
    OctantLine const& line = l.line;
    Division const start = divide_twice_product(u64(l.steps.first), u64(line.m), line.bias, line.n);
    i64 q = start.quotient, error = start.remainder;
    i64 const two_n = 2 * line.n, two_m = 2 * line.m;
    for (i64 k = l.steps.first, last = l.steps.first + l.steps.count; k < last; ++k) {
        i64 major = line.major0 + line.major_step * k, minor = line.minor0 + line.minor_step * q;
        auto px = std::int32_t(line.x_major ? major : minor), py = std::int32_t(line.x_major ? minor : major);
        Run& run = frame.runs[std::size_t(l.runs + (py - shape.bounds.top))];
        run.left = std::min(run.left, px);
        run.right = std::max(run.right, px + 1);
        error += two_m;
        if (error >= two_n) {
            error -= two_n;
            ++q;
        }
    }
}

}
