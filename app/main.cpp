#include "DesktopIdentity.h"
#include "view2.h"

#include <x11/TApplication.h>

#include <cstdio>

namespace {

x11::Result<void> run_application(x11::TApplication& application)
{
    if (auto initialized = application.initialize(); !initialized)
        return initialized;
    if (auto created = application.create_form(Form1); !created)
        return created;
    identify_to_desktop(*Form1);
    return application.run();
}

}

int main(int, char* argv[])
{
    x11::TApplication application(argv[0] ? argv[0] : "varnholm");
    if (auto ran = run_application(application); !ran) {
        std::fprintf(stderr, "%s: %s\n", application.executable_name().c_str(), ran.error().message.c_str());
        return 1;
    }
    return 0;
}
