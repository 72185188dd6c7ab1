#pragma once

#include "XHeaders.h"

namespace x11 {

// Catches the X errors of the requests made while it lives, instead of Xlib's default
// handler ending the process: install a handler, make the calls, `XSync`, restore.
class ErrorTrap {
public:
    explicit ErrorTrap(Display*);
    ~ErrorTrap();
    ErrorTrap(ErrorTrap const&) = delete;
    ErrorTrap& operator=(ErrorTrap const&) = delete;

    // Waits for the server to handle the requests made so far; true if any of them failed.
    bool failed();

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*);
};

}
