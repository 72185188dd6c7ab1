// The page's entry points into the run, called from the page's script.
#include "PageRun.h"

#include <ui/ApplicationTitle.h>

#include <emscripten/emscripten.h>

#include <string>

namespace {

web::PageRun& page_run()
{
    static web::PageRun run;
    return run;
}

}

extern "C" {

EMSCRIPTEN_KEEPALIVE void varnholm_start() { page_run().start(); }

// PageRun::State: 1 while the run goes on, 2 after its last frame, 3 when a picture failed.
EMSCRIPTEN_KEEPALIVE int varnholm_step() { return int(page_run().step()); }

EMSCRIPTEN_KEEPALIVE int varnholm_next_frame() { return page_run().next_frame(); }

EMSCRIPTEN_KEEPALIVE char const* varnholm_failure_text() { return page_run().failure_text().c_str(); }

EMSCRIPTEN_KEEPALIVE std::uint8_t const* varnholm_client_rgba() { return page_run().client_rgba(); }

// The page's program is called "varnholm", as the desktop's executable is.
EMSCRIPTEN_KEEPALIVE char const* varnholm_application_title()
{
    static std::string const title = ui::application_title("varnholm");
    return title.c_str();
}

}
