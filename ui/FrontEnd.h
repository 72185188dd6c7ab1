#pragma once

#include "FrameSink.h"
#include "Geometry.h"
#include "Input.h"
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

// What one platform provides for the program's windows; each executable links one. A front
// end only translates: its platform's windows, images and text for ui's, and its events for
// ui's inputs. Every rule about what an input does lives in ui.
//
// Inputs. The front end pushes each event that means an input, translated, in the order the
// platform gave them, and keeps none back: it drops, holds and folds nothing (the modal box,
// the inputs waiting during a run and the folding of a key's repeats are TApplication's and
// InputQueue's). A key's auto-repeat is pushed as a press marked `repeat`; a platform that
// leaves repeating to the client makes the repeats itself, from the platform's rate and delay,
// while it waits for events. A Play run is a stepped handler (TApplication::start_stepped),
// and a front end drives it in one of two ways:
// - One that can wait for events implements InputSource and leaves the loop to
//   TApplication::run, which calls `wait` only while no run is under way and steps each run to
//   its end without asking for inputs, as the original's click ran. Events that arrive
//   meanwhile wait in the platform's queue until the next `wait` takes them all.
// - One that must give control back (a browser) pushes each input with
//   TApplication::dispatch as it comes, never from inside a call ui made of it (it defers to
//   a task of its own), and while TApplication::stepping() calls TApplication::step once a
//   turn of its own loop, at the pace it likes.
//
// Threads. Everything here is called on the program's thread, the one that runs TApplication,
// and the front end calls ui only from there, with one exception: during a frame pause, the
// canvas's own thread may make the FrameSink calls of a FrameImages whose
// allows_sending_thread says so (put, has_read, wait_until_read, hold_picture and
// copy_picture). The program's thread then only pauses: from the pause's start until the
// sending thread has handed the frame back (BufferedSurface::end_frame_during) it calls
// nothing of the front end's and reads no events. The two never call a front end at once, so
// it needs no locks, but in those calls it may use only what they need (its connection, the
// images and their window): it must not call back into ui, push inputs or take events there.
// A front end whose platform cannot be called from another thread leaves allows_sending_thread
// false, and every frame ends on the program's thread.
//
// Waiting. Only InputSource::wait waits for the user. FrameImages::sync and
// FrameSink::wait_until_read wait for the platform to read pixels; nothing else blocks.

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
    // Shows `pixels` on the window with their top-left at (left, top), in device pixels.
    virtual void present(gfx::PixelView pixels, int left, int top) = 0;
    // Device pixels per window pixel, across and down: a whole number. Everything ui tells a
    // front end and hears from it is in window pixels (rectangles, pointer positions, exposed
    // areas, a canvas's images and their puts) but for `present`, which a control draws for
    // at this scale, with its text at the device's resolution. A window whose scale changes is
    // exposed whole.
    virtual int scale() const { return 1; }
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
