#include "TWinControl.h"

#include "TApplication.h"

namespace ui {

TWinControl::TWinControl(TApplication& application)
    : m_application(application)
{
}

// A child's window goes with its parent's on some platforms; each control is destroyed
// before the control that contains it, so this never names a window that is gone.
TWinControl::~TWinControl() = default;

Result<void> TWinControl::create_window(WindowDescription const& description)
{
    auto window = m_application.front_end().create_window(description, *this);
    if (!window)
        return window.error();
    m_window = std::move(*window);
    return {};
}

ChildControl::ChildControl(TWinControl& parent)
    : TWinControl(parent.application())
    , m_parent(parent)
{
}

}
