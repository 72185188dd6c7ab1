#pragma once

#include "BufferedSurface.h"
#include "Input.h"
#include "Geometry.h"
#include "Result.h"
#include "TextMetrics.h"

#include <graphics/Canvas.h>
#include <graphics/Color.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class InputQueue;
class TWinControl;

// What one platform provides for the program's windows; each executable links one. Nothing
// here may block except InputSource::wait, which a front end that cannot wait (a browser)
// does not implement: it pushes each input as it comes, with TApplication::dispatch, instead.

enum class Placement {
    Exact,    // the client area at its rectangle to the pixel, also under a window manager
    Suggested // where the program would like it; the platform may choose another place
};

class NativeWindow;

struct WindowDescription {
    IntRect rect;                     // the client area, in the parent's pixels
    gfx::Color background;            // what the platform erases exposed parts to
    NativeWindow* parent { nullptr }; // null: a top-level window
    // A top-level window's title; a button's label, which the button draws itself but a
    // platform that reads windows out to a person may name it by.
    std::string caption;
    // What a reader of the screen says for the window beyond its caption (a message box's
    // message, which the box draws itself); empty for most.
    std::string text;
    Placement placement { Placement::Exact };
    NativeWindow* modal_owner { nullptr }; // a modal dialog of that window
};

// A window of the platform, made from a description; it goes with this object. Its inputs
// are addressed to the control it was made for.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // Puts the window on the screen; `on_top` raises it over the program's other windows. A
    // top-level window's control is then sent a ShownInput once it is there.
    virtual void show(bool on_top) = 0;
    virtual void hide() = 0;
    // Gives it the keyboard focus; harmless if it cannot have it now. The control learns of
    // the focus coming and going by FocusInputs, not from this call.
    virtual void activate() = 0;
    // Asks for the client area's top-left at (left, top) of the screen again.
    virtual void move_to(int left, int top) = 0;
    // Shows `pixels` on the window with their top-left at (left, top).
    virtual void present(gfx::PixelView pixels, int left, int top) = 0;
};

// A font at one size: its metrics as the original platform measures them, and text drawn
// into pixels (antialiased over what is there).
class TextRenderer {
public:
    virtual ~TextRenderer() = default;

    virtual LineMetrics metrics() const = 0;
    virtual int text_width(std::string const& utf8) const = 0;
    // `utf8` in `color` with its baseline's left end at (x, baseline_y) of `target`; clipped
    // to it.
    virtual void draw(gfx::PixelView target, int x, int baseline_y, std::string const& utf8, gfx::Color color) const = 0;

    int ascent() const { return metrics().ascent; }
    int text_height() const { return metrics().height(); }
};

// The pixel images a form's canvas draws into (one or two of the client area's size) and
// their presentation on the window: a FrameSink whose puts the platform may read later.
class FrameImages : public FrameSink {
public:
    virtual ~FrameImages() = default;

    virtual std::vector<gfx::PixelView> buffers() const = 0;
    // Returns once the platform has shown every put so far and read all their pixels.
    virtual void sync() = 0;
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // A window for `target`, whose inputs it then delivers until the window goes.
    virtual Result<std::unique_ptr<NativeWindow>> create_window(WindowDescription const&, TWinControl& target) = 0;
    // The images of a canvas of `size` on `window`, erased by the caller.
    virtual Result<std::unique_ptr<FrameImages>> create_frame_images(NativeWindow& window, Size size) = 0;
    // The program's face (the form's font stands in for) at `pixel_size` pixels.
    virtual Result<std::unique_ptr<TextRenderer>> open_font(int pixel_size) = 0;
    // The screen's pixels per inch for text, which font sizes and layouts follow.
    virtual double text_dpi() const = 0;
    virtual Size screen_size() const = 0;
    // Sends what was shown so far without waiting: the click handler may keep the program
    // from coming back for a while.
    virtual void flush() = 0;
};

// Where a front end that can wait takes its inputs from, for TApplication::run.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Waits for the platform's next event, then pushes into `queue` the inputs it means for
    // the program's windows, with those of every event the platform already has (so that
    // the repeats that piled up during a run are there to fold). It may push none.
    virtual void wait(InputQueue& queue) = 0;
};

}
