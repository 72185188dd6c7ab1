/*
 * Measures a message, sizes a box around it, then creates and paints that box. The layout is
 * computed in the constructor, before the box has a window, and both the windows and the painting
 * take their rectangles from it. Windows and drawing tools are made afterwards in create_windows,
 * which can fail, and show maps the finished box. Dismissing the box merely sets a flag: the loop
 * in TApplication::show_exception watches closed() and destroys the box once it has left the loop.
 */
#include "MessageBox.h"

#include "StopIcon.h"
#include "SystemColors.h"
#include "TApplication.h"
#include "TextMetrics.h"

#include <X11/keysym.h>

#include <algorithm>

namespace x11 {

namespace {

// The box's layout at the 13-pixel text height of 96 dpi; other densities scale it.
constexpr int layout_text_height = 13;
constexpr int margin = 12;
constexpr int icon_size = 32;
constexpr int icon_text_gap = 12;
constexpr int ok_width = 75;
constexpr int ok_height = 23;
constexpr int minimum_width = 160;

// The result is never empty: empty text gives one empty line, and a trailing newline adds an empty
// line at the end, which makes the box taller.
std::vector<std::string> split_lines(std::string const& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

}

MessageBox::Layout MessageBox::layout(TApplication& application, std::vector<std::string> const& lines)
{
    Font const& font = application.message_font();
    int line_height = font.text_height();
    // At a text height of 26, twice the layout's 13, a margin of 12 becomes 24.
    auto scaled = [&](int value) { return scale_by(value, line_height, layout_text_height); };

    int text_width = 0;
    for (auto const& line : lines)
        text_width = std::max(text_width, font.text_width(line));
    int text_block = line_height * int(lines.size());

    Layout result {};
    result.icon = { scaled(margin), scaled(margin), scaled(icon_size), scaled(icon_size) };
    result.text_left = result.icon.left + result.icon.width + scaled(icon_text_gap);
    // Centres short text beside the icon: at 13-pixel text one line starts at 12 + (32 - 13) / 2 =
    // 21. Three lines are 39 tall, more than the icon, so max keeps them at its top, 12.
    result.text_top = result.icon.top + std::max(0, (result.icon.height - text_block) / 2);
    int content_bottom = std::max(result.icon.top + result.icon.height, result.text_top + text_block);

    // At 13-pixel text a 100-pixel line needs 56 + 100 + 12 = 168; a 50-pixel line needs only 118
    // and gets the minimum, 160.
    int width = std::max({ result.text_left + text_width + scaled(margin), scaled(ok_width) + 2 * scaled(margin),
        scaled(minimum_width) });
    result.ok = { (width - scaled(ok_width)) / 2, content_bottom + scaled(margin), scaled(ok_width), scaled(ok_height) };
    int height = result.ok.top + result.ok.height + scaled(margin);

    // Centred on the screen; a window manager may place a dialog over its owner instead.
    Connection const& connection = application.connection();
    int screen_width = DisplayWidth(connection.display(), connection.screen());
    int screen_height = DisplayHeight(connection.display(), connection.screen());
    result.box = { (screen_width - width) / 2, (screen_height - height) / 2, width, height };
    return result;
}

Result<std::unique_ptr<MessageBox>> MessageBox::create(TApplication& application, std::string const& caption,
    std::string const& text, Window owner)
{
    std::unique_ptr<MessageBox> box(new MessageBox(application, split_lines(text)));
    if (auto created = box->create_windows(caption, owner); !created)
        return created.error();
    return box;
}

// The initialisers run in the order the header declares the members: the layout needs m_lines,
// which has taken over the parameter's strings, and the icon is made at the layout's width.
MessageBox::MessageBox(TApplication& application, std::vector<std::string> lines)
    : TopLevelWindow(application)
    , m_lines(std::move(lines))
    , m_layout(layout(application, m_lines))
    , m_icon_pixels(stop_icon(m_layout.icon.width, clBtnFace.to_pixel()))
    , m_ok(*this, "OK")
{
    m_ok.OnClick = [this](TButton&) { close(); };
}

MessageBox::~MessageBox() = default;

Result<void> MessageBox::create_windows(std::string const& caption, Window owner)
{
    Connection const& connection = application().connection();
    create_top_level(m_layout.box, clBtnFace, caption, Placement::Suggested);
    if (owner != None)
        set_modal_dialog(connection, handle(), owner);
    m_gc.emplace(connection.display(), handle());

    auto text = XftTextDraw::create(connection, handle(), clWindowText);
    if (!text)
        return text.error();
    m_text.emplace(std::move(*text));

    int side = m_layout.icon.width;
    auto icon = BorrowedImage::create(connection, { m_icon_pixels.data(), side, side, side });
    if (!icon)
        return icon.error();
    m_icon = std::move(*icon);

    // The button's window is a child of this one, so it can be made only once handle() is set.
    return m_ok.create(application().message_font(), m_layout.ok);
}

void MessageBox::show()
{
    XMapRaised(application().connection().display(), handle());
}

void MessageBox::handle_event(XEvent const& event)
{
    switch (event.type) {
    case Expose:
        // A nonzero count announces more expose events to follow; the whole box is painted once,
        // at the last.
        if (event.xexpose.count == 0)
            paint();
        break;
    case KeyPress:
        if (XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape)
            close();
        else
            TopLevelWindow::handle_event(event);
        break;
    default:
        TopLevelWindow::handle_event(event);
        break;
    }
}

void MessageBox::paint()
{
    Display* display = application().connection().display();
    XPutImage(display, handle(), *m_gc, m_icon.get(), 0, 0, m_layout.icon.left, m_layout.icon.top,
        unsigned(m_layout.icon.width), unsigned(m_layout.icon.height));
    Font const& font = application().message_font();
    int y = m_layout.text_top + font.ascent();
    for (auto const& line : m_lines) {
        m_text->draw(font, m_layout.text_left, y, line);
        y += font.text_height();
    }
}

}
