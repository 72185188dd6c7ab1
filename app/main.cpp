#include "CommandLine.h"
#include "DesktopIdentity.h"
#include "view2.h"

#include <x11/TApplication.h>

#include <chrono>
#include <cstdio>

namespace {

x11::Result<void> run_application(x11::TApplication& application, ProgramOptions const& options)
{
    if (auto initialized = application.initialize(options.display); !initialized)
        return initialized;
    if (auto created = application.create_form(Form1); !created)
        return created;
    identify_to_desktop(*Form1);
    Form1->set_pictures(animation::PictureFolder(options.picture_folder));
    if (options.frames_per_second)
        Form1->set_frame_period(std::chrono::nanoseconds(std::chrono::seconds(1)) / *options.frames_per_second);
    return application.run();
}

}

int main(int argc, char* argv[])
{
    x11::TApplication application(argv[0] ? argv[0] : "varnholm");
    auto options = parse_command_line(application.executable_name(), argc, argv);
    if (int const* status = std::get_if<int>(&options))
        return *status;
    if (auto ran = run_application(application, std::get<ProgramOptions>(options)); !ran) {
        std::fprintf(stderr, "%s: %s\n", application.executable_name().c_str(), ran.error().message.c_str());
        return 1;
    }
    return 0;
}
