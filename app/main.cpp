#include "DesktopIdentity.h"
#include "view2.h"

#include <x11/TApplication.h>

#include <cstdio>
#include <exception>

int main(int, char* argv[])
{
    x11::TApplication application(argv[0] ? argv[0] : "varnholm");
    std::string error = application.initialize();
    if (error.empty()) {
        try {
            application.create_form(Form1);
            identify_to_desktop(*Form1);
        } catch (std::exception const& failure) {
            error = failure.what();
        }
    }
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", application.executable_name().c_str(), error.c_str());
        return 1;
    }
    application.run();
    return 0;
}
