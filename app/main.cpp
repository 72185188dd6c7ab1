/*
 * Parses the options, opens a front end, hands it to the application, creates the form and runs
 * the event loop. Wayland comes first when asked for or when the environment points to it; X11 is
 * the other choice and the fallback. Failures to start or run travel up as results and end in one
 * message and status 1.
 */
#include "CommandLine.h"
#include "DesktopIdentity.h"

#include <form/MainForm.h>
#include <ui/TApplication.h>
#include <wayland/WaylandFrontEnd.h>
#include <x11/X11FrontEnd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void set_up_form(ProgramOptions const& options)
{
    // Form1 is null until create_form has filled it, so both callers come here after that succeeds
    // and before run.
    Form1->set_pictures(animation::PictureFolder(options.picture_folder));
    // Whole nanoseconds, rounded down: 60 frames a second gives 16,666,666. Without --fps no
    // period is set.
    if (options.frames_per_second)
        Form1->set_frame_period(std::chrono::nanoseconds(std::chrono::seconds(1)) / *options.frames_per_second);
}

ui::Result<void> run_on_wayland(ui::TApplication& application, ProgramOptions const& options,
    std::unique_ptr<wayland::WaylandFrontEnd> front_end)
{
    // Taken before the move, which leaves front_end null, because run still needs the object.
    wayland::WaylandFrontEnd& w = *front_end;
    application.initialize(std::move(front_end));
    if (auto created = application.create_form(Form1); !created)
        return created;
    set_up_form(options);
    return application.run(w);
}

ui::Result<void> run_on_x11(ui::TApplication& application, ProgramOptions const& options,
    std::unique_ptr<x11::X11FrontEnd> front_end)
{
    x11::X11FrontEnd& x = *front_end;
    application.initialize(std::move(front_end));
    if (auto created = application.create_form(Form1); !created)
        return created;
    identify_to_desktop(x, *Form1);
    set_up_form(options);
    return application.run(x.events());
}

bool wayland_desktop()
{
    // A variable that is set but empty counts as unset.
    for (char const* variable : { "WAYLAND_DISPLAY", "WAYLAND_SOCKET" })
        if (char const* value = std::getenv(variable); value && *value)
            return true;
    return false;
}

ui::Result<void> run_application(ui::TApplication& application, ProgramOptions const& options)
{
    using Desktop = ProgramOptions::Desktop;
    std::string wayland_problem;
    if (options.desktop == Desktop::Wayland || (options.desktop == Desktop::Either && wayland_desktop())) {
        auto front_end = wayland::WaylandFrontEnd::open({}, application.executable_name(), desktop_entry_name);
        if (front_end)
            return run_on_wayland(application, options, std::move(*front_end));
        if (options.desktop == Desktop::Wayland)
            return front_end.error();
        // Reached only for Either: the reason is kept so that, if X11 fails too, the user sees
        // both.
        wayland_problem = front_end.error().message;
    }
    auto front_end = x11::X11FrontEnd::open(options.display, application.executable_name(), application.title(), options.scale);
    if (!front_end) {
        if (wayland_problem.empty())
            return front_end.error();
        return ui::Error { front_end.error().message + "; and " + wayland_problem };
    }
    return run_on_x11(application, options, std::move(*front_end));
}

}

int main(int argc, char* argv[])
{
    // argv[0] is null when the program is started with an empty argument list.
    ui::TApplication application(argv[0] ? argv[0] : "varnholm");
    auto options = parse_command_line(application.executable_name(), argc, argv);
    if (int const* status = std::get_if<int>(&options))
        return *status;
    if (auto ran = run_application(application, std::get<ProgramOptions>(options)); !ran) {
        std::fprintf(stderr, "%s: %s\n", application.executable_name().c_str(), ran.error().message.c_str());
        return 1;
    }
    return 0;
}
