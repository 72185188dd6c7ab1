/*
 * Turns the inputs the front end delivers to a framed window into calls on the window itself or on
 * its focused control, which is asked for anew at each input and may be null.
 */
#include "TopLevelWindow.h"

namespace ui {

TopLevelWindow::TopLevelWindow(TApplication& application)
    : TWinControl(application)
{
}

Result<void> TopLevelWindow::create_top_level(IntRect const& rect, gfx::Color background, std::string const& caption,
    Placement placement, TopLevelWindow const* modal_owner, std::string const& text)
{
    WindowDescription description;
    description.rect = rect;
    description.background = background;
    description.caption = caption;
    description.text = text;
    description.placement = placement;
    // Null for no owner, and also for an owner whose window is not made yet.
    description.modal_owner = modal_owner ? modal_owner->window() : nullptr;
    return create_window(description);
}

void TopLevelWindow::activate()
{
    if (window())
        window()->activate();
}

void TopLevelWindow::set_active(bool active)
{
    if (ChildControl* focused = focused_control())
        focused->set_focused(active);
}

void TopLevelWindow::handle_input(Input const& input)
{
    if (std::holds_alternative<ShownInput>(input)) {
        if (!m_shown) {
            // Set before the calls below, so that another ShownInput, even one arriving from
            // within them, does not run them again.
            m_shown = true;
            first_shown();
            activate();
        }
    } else if (auto const* focus = std::get_if<FocusInput>(&input)) {
        set_active(focus->gained);
    } else if (auto const* key = std::get_if<KeyInput>(&input)) {
        if (ChildControl* focused = focused_control())
            focused->key_input(*key);
    } else if (std::holds_alternative<CloseRequest>(input)) {
        close();
    }
}

}
