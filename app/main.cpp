#include "CommandLine.h"
#include "DesktopIdentity.h"

#include <form/MainForm.h>
#include <ui/TApplication.h>
#include <x11/X11FrontEnd.h>

#include <chrono>
#include <cstdio>

namespace {

ui::Result<void> run_application(ui::TApplication& application, ProgramOptions const& options)
{
    auto front_end = x11::X11FrontEnd::open(options.display, application.executable_name(), application.title());
    if (!front_end)
        return front_end.error();
    x11::X11FrontEnd& x = **front_end;
    application.initialize(std::move(*front_end));
    if (auto created = application.create_form(Form1); !created)
        return created;
    identify_to_desktop(x, *Form1);
    Form1->set_pictures(animation::PictureFolder(options.picture_folder));
    if (options.frames_per_second)
        Form1->set_frame_period(std::chrono::nanoseconds(std::chrono::seconds(1)) / *options.frames_per_second);
    return application.run(x.events());
}

}

int main(int argc, char* argv[])
{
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
