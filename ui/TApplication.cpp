/*
 * Delivers queued inputs one at a time: deliver applies the modal rule, run_handler calls the
 * control and turns an escaping exception into a message box, and dismissed boxes are removed
 * afterwards. A handler may leave a step function behind; while it is set the queue stands still,
 * until step sees it finish or throw. A failure or terminate stops the loops, and run then returns
 * the first failure, if there was one.
 */
#include "TApplication.h"

#include "ApplicationTitle.h"
#include "MessageBox.h"
#include "MessageText.h"
#include "TForm.h"

#include <graphics/Error.h>

#include <algorithm>

namespace ui {

TApplication::TApplication(std::string const& argv0)
{
    std::string executable = running_executable(argv0);
    m_title = application_title(executable);
    m_executable_name = executable_base_name(executable);
}

TApplication::~TApplication()
{
    // Boxes go before the forms, since each was created with a pointer to the main form, and both
    // go while the input queue still exists.
    m_boxes.clear();
    m_forms.clear();
}

void TApplication::initialize(std::unique_ptr<FrontEnd> front_end)
{
    m_front_end = std::move(front_end);
}

void TApplication::add_form(std::unique_ptr<TForm> form)
{
    if (!m_main_form)
        m_main_form = form.get();
    m_forms.push_back(std::move(form));
}

Result<void> TApplication::run(InputSource& source)
{
    if (m_main_form) {
        m_main_form->show();
        while (handle_inputs()) {
            if (stepping())
                step_to_end();
            else
                source.wait(m_inputs);
        }
    }
    if (m_failure)
        return *m_failure;
    return {};
}

void TApplication::fail(Error error)
{
    if (!m_failure)
        m_failure = std::move(error);
    m_terminated = true;
}

MessageBox* TApplication::modal() const
{
    return m_boxes.empty() ? nullptr : m_boxes.back().get();
}

bool TApplication::blocked_by_modal(TWinControl& target, Input const& input) const
{
    MessageBox* box = modal();
    // Only the top box takes user input: with two boxes up, a key press for the lower one is
    // dropped like one for the form.
    if (!box || &target.top_level() == box)
        return false;
    return is_user_input(input);
}

bool TApplication::dispatch(TWinControl& target, Input const& input)
{
    if (m_terminated)
        return false;
    m_inputs.push(target, input);
    return handle_inputs();
}

bool TApplication::handle_inputs()
{
    if (m_handling)
        return !m_terminated;
    m_handling = true;
    while (!m_stepped && !m_terminated) {
        std::optional<Event> event = m_inputs.take();
        if (!event)
            break;
        deliver(*event->target, event->input);
    }
    m_handling = false;
    return !m_terminated;
}

void TApplication::deliver(TWinControl& target, Input const& input)
{
    if (!blocked_by_modal(target, input))
        run_handler([&] { target.handle_input(input); });
    close_dismissed_boxes();
}

// The platform's dispatch: what the handler drew goes out first, also when an error ends it.
void TApplication::run_handler(std::function<void()> const& handler)
{
    try {
        handler();
    } catch (std::exception const& error) {
        // The failed handler may have set a step function or be one itself; dropping it lets the
        // queue move again, so the error's box can get its inputs.
        m_stepped = nullptr;
        end_of_dispatch();
        if (auto shown = show_exception(error); !shown)
            fail(shown.error());
        return;
    }
    // With steps still to run the dispatch is not over; the last step comes through here with
    // m_stepped cleared and ends it.
    if (!m_stepped)
        end_of_dispatch();
}

void TApplication::end_of_dispatch()
{
    for (auto& form : m_forms)
        form->end_of_dispatch();
    for (auto& box : m_boxes)
        box->end_of_dispatch();
}

void TApplication::start_stepped(std::function<bool()> step)
{
    m_stepped = std::move(step);
}

bool TApplication::step()
{
    if (m_stepped && !m_terminated) {
        run_handler([this] {
            if (m_stepped())
                m_stepped = nullptr;
        });
        close_dismissed_boxes();
        if (!m_stepped)
            handle_inputs();
    }
    return !m_terminated;
}

void TApplication::step_to_end()
{
    while (stepping() && step()) {
    }
}

Result<void> TApplication::show_exception(std::exception const& error)
{
    auto created = MessageBox::create(*this, m_title, message_box_text(gfx::error_message(error)), m_main_form);
    if (!created)
        return created.error();
    m_boxes.push_back(std::move(*created));
    m_boxes.back()->show();
    return {};
}

void TApplication::close_dismissed_boxes()
{
    // Works from the top down: a box closed beneath one still up stays in the list until that one
    // is gone.
    while (!m_boxes.empty() && m_boxes.back()->closed()) {
        // Keeps the box alive outside the list: modal no longer finds it during activate, yet
        // forget still gets a live object.
        std::unique_ptr<MessageBox> box = std::move(m_boxes.back());
        m_boxes.pop_back();
        if (m_main_form && m_boxes.empty())
            m_main_form->activate();
        m_inputs.forget(*box);
    }
}

}
