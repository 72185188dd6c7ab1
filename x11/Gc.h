#pragma once

#include "XHeaders.h"

namespace x11 {

// Owns a graphics context. Graphics exposures are off: nothing the program draws copies
// from a window, so it never needs them.
class Gc {
public:
    Gc(Display* display, Drawable drawable)
        : m_display(display)
    {
        XGCValues values {};
        values.graphics_exposures = False;
        m_gc = XCreateGC(display, drawable, GCGraphicsExposures, &values);
    }
    ~Gc() { XFreeGC(m_display, m_gc); }
    Gc(Gc const&) = delete;
    Gc& operator=(Gc const&) = delete;

    GC get() const { return m_gc; }
    operator GC() const { return m_gc; }

    void set_foreground(unsigned long pixel) const { XSetForeground(m_display, m_gc, pixel); }

private:
    Display* m_display;
    GC m_gc;
};

}
