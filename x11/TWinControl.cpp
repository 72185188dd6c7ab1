#include "TWinControl.h"

#include "TApplication.h"

namespace x11 {

TWinControl::TWinControl(TApplication& application)
    : m_application(application)
{
}

TWinControl::~TWinControl()
{
    if (m_window == None)
        return;
    m_application.unregister_control(*this);
    // A child's window goes with its parent's; each control is destroyed before the
    // control that contains it, so this never names a window that is gone.
    XDestroyWindow(m_application.connection().display(), m_window);
}

void TWinControl::set_handle(Window window)
{
    m_window = window;
    m_application.register_control(*this);
}

}
