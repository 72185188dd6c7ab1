#pragma once

#include "Connection.h"
#include "Font.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace x11 {

class MessageBox;
class TForm;
class TWinControl;

// The application object: the connection, the title, the forms, and the message loop that
// dispatches events to them and reports an error escaping a handler in a message box.
class TApplication {
public:
    // `argv0` is used for the title only if the system cannot name the executable.
    explicit TApplication(std::string const& argv0);
    ~TApplication();
    TApplication(TApplication const&) = delete;
    TApplication& operator=(TApplication const&) = delete;

    // Connects to the X server (`display_name` empty: $DISPLAY) and opens the message font.
    Result<void> initialize(std::string const& display_name = {});

    // Creates a form and its windows; the first one created is the main form. `reference`
    // is set only when the form is made.
    template<typename Form>
    Result<void> create_form(Form*& reference)
    {
        auto form = std::make_unique<Form>(*this);
        if (auto created = form->create(); !created)
            return created;
        reference = form.get();
        add_form(std::move(form));
        return {};
    }

    // Shows the main form, then dispatches events until the application terminates. The
    // error is what ended it, if a window could not be kept up (see `fail`).
    Result<void> run();
    void terminate() { m_terminated = true; }
    bool terminated() const { return m_terminated; }
    // Ends the message loop because of `error`, which `run` returns; the first one counts.
    void fail(Error error);

    // Shows the error in a modal message box and returns once it is dismissed; the error
    // says why no box could be made.
    Result<void> show_exception(std::exception const&);

    // Dispatches one event as the message loop would; false when the application ended.
    bool process_one_event();

    Connection& connection() const { return *m_connection; }
    std::string const& title() const { return m_title; }
    std::string const& executable_name() const { return m_executable_name; }
    TForm* main_form() const { return m_main_form; }

    // The font of message boxes: the same face and size as the form's.
    Font const& message_font() const { return *m_message_font; }

    void register_control(TWinControl&);
    void unregister_control(TWinControl&);

private:
    void add_form(std::unique_ptr<TForm>);
    // The next event, with the auto-repeats of a pressed key waiting behind it folded in.
    XEvent next_event();
    void dispatch(XEvent const&);
    void end_of_dispatch();
    bool blocked_by_modal(TWinControl&, XEvent const&) const;

    std::string m_title;
    std::string m_executable_name;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Font> m_message_font;
    std::unordered_map<Window, TWinControl*> m_controls;
    std::vector<std::unique_ptr<TForm>> m_forms;
    TForm* m_main_form { nullptr };
    MessageBox* m_modal { nullptr };
    bool m_terminated { false };
    std::optional<Error> m_failure;
};

}
