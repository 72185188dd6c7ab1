#pragma once

#include "FrontEnd.h"
#include "InputQueue.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class MessageBox;
class TForm;
class TopLevelWindow;

// The application object: the title, the forms, the message boxes, the one queue of inputs
// and the dispatch of each to its control, with the modal rule and the report of an error
// escaping a handler. It never waits and never runs a loop of its own except `run`, which a
// front end that can wait for its inputs uses; any other front end pushes its inputs as they
// come and steps a stepped handler itself (see FrontEnd.h).
class TApplication {
public:
    // `argv0` is used for the title only if the system cannot name the executable.
    explicit TApplication(std::string const& argv0);
    ~TApplication();
    TApplication(TApplication const&) = delete;
    TApplication& operator=(TApplication const&) = delete;

    // The windows, images and fonts come from `front_end` from now on.
    void initialize(std::unique_ptr<FrontEnd> front_end);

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

    // Shows the main form, then handles the inputs `source` pushes until the application
    // terminates, each stepped handler stepped to its end before `source` is asked for more.
    // The error is what ended it, if a window could not be kept up (see `fail`).
    Result<void> run(InputSource& source);

    // The one queue of the program's inputs, which the front end pushes into.
    InputQueue& inputs() { return m_inputs; }
    // Handles the queued inputs in turn as the message loop would: kept from other windows
    // while a message box is up, an error escaping the handler shown in a box. A stepped
    // handler holds the rest in the queue until it ends. Called again from inside a handler,
    // it leaves them to the call under way. False once the application ended.
    bool handle_inputs();
    // Pushes `input` for `target` and handles the queue.
    bool dispatch(TWinControl& target, Input const& input);

    // A click handler that cannot finish inside its dispatch (the Play run, which a browser's
    // front end must leave between frames) hands the rest of its work here: `step` does a
    // part and says whether it is done. Until it is, every input waits in the queue; then
    // they are handled as if they had waited for the handler to return.
    void start_stepped(std::function<bool()> step);
    bool stepping() const { return bool(m_stepped); }
    // Runs one step of the stepped handler, and once it is done handles what waited; false
    // once the application ended.
    bool step();
    // Steps the stepped handler to its end without taking inputs meanwhile, as the original's
    // click ran: what a front end that can wait for its inputs does.
    void step_to_end();

    void terminate() { m_terminated = true; }
    // Ends the application because of `error`, which `run` returns; the first one counts.
    void fail(Error error);
    // What ended the application, if an error did.
    std::optional<Error> const& failure() const { return m_failure; }

    // Shows the error in a modal message box, which stays up until it is dismissed; the
    // error says why no box could be made.
    Result<void> show_exception(std::exception const&);
    // The box up now, if any.
    MessageBox* modal() const;

    FrontEnd& front_end() const { return *m_front_end; }
    std::string const& title() const { return m_title; }
    std::string const& executable_name() const { return m_executable_name; }
    TForm* main_form() const { return m_main_form; }

private:
    void add_form(std::unique_ptr<TForm>);
    void deliver(TWinControl&, Input const&);
    void run_handler(std::function<void()> const&);
    void end_of_dispatch();
    void close_dismissed_boxes();
    bool blocked_by_modal(TWinControl&, Input const&) const;

    std::string m_title;
    std::string m_executable_name;
    std::unique_ptr<FrontEnd> m_front_end;
    std::vector<std::unique_ptr<TForm>> m_forms;
    TForm* m_main_form { nullptr };
    std::vector<std::unique_ptr<MessageBox>> m_boxes; // the last one is up, the others under it
    InputQueue m_inputs;
    bool m_handling { false }; // inside handle_inputs
    std::function<bool()> m_stepped;
    bool m_terminated { false };
    std::optional<Error> m_failure;
};

}
