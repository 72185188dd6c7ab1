// The form's canvas against a real server, in-process: after a flush the window shows
// exactly what the canvas drew, through shared memory and through plain requests.
#include <gtest/gtest.h>

#include "Deadline.h"
#include "TestClient.h"
#include "XvfbServer.h"

#include <animation/PlayRun.h>
#include <x11/SystemColors.h>
#include <x11/TApplication.h>
#include <x11/TForm.h>

#include <filesystem>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr x11::FormDescription description { 0, 0, 1032, 746, "Canvas test", x11::clBtnFace, -11, 96, 13 };

class TestForm : public x11::TForm {
public:
    explicit TestForm(x11::TApplication& application)
        : x11::TForm(application, description)
    {
    }
};

// The frames load their pictures by relative name.
class InAssets {
public:
    InAssets()
        : m_previous(fs::current_path())
    {
        fs::current_path(VARNHOLM_ASSETS_DIR);
    }
    ~InAssets() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

struct Transport {
    char const* name;
    bool shared_memory;
    friend std::ostream& operator<<(std::ostream& out, Transport const& t) { return out << t.name; }
};

class CanvasOnWindowTest : public ::testing::TestWithParam<Transport> { };

TEST_P(CanvasOnWindowTest, WindowShowsEverythingDrawnOnceFlushed)
{
    XvfbServer::Options options;
    options.shared_memory = GetParam().shared_memory;
    std::string why_not;
    auto server = XvfbServer::start(options, why_not);
    if (!server)
        GTEST_SKIP() << why_not;
    auto client = TestClient::connect(server->display_name());
    ASSERT_TRUE(client);
    {
        x11::TApplication application("canvas-test");
        auto initialized = application.initialize(server->display_name());
        ASSERT_TRUE(initialized) << initialized.error().message;
        TestForm* form = nullptr;
        auto created = application.create_form(form);
        ASSERT_TRUE(created) << created.error().message;
        form->show();
        Display* display = application.connection().display();
        ASSERT_TRUE(poll_until(
            [&] {
                XSync(display, False);
                while (XPending(display))
                    application.process_one_event();
                return client->find_window("Canvas test").has_value();
            },
            10s));

        x11::TCanvas& canvas = form->canvas();
        EXPECT_EQ(canvas.transport() == x11::WindowImage::Transport::SharedMemory, GetParam().shared_memory);
        InAssets here;
        for (int n : { 0, 40, 360, 500, 501, 650, 700 }) {
            SCOPED_TRACE("frame " + std::to_string(n));
            animation::draw_frame(canvas, n);
            canvas.flush();
            auto shown = client->capture(form->handle());
            ASSERT_TRUE(shown);
            gfx::PixelView drawn = canvas.pixels();
            ASSERT_EQ(shown->width(), drawn.width);
            ASSERT_EQ(shown->height(), drawn.height);
            long differing = 0;
            for (int y = 0; y < drawn.height; ++y)
                for (int x = 0; x < drawn.width; ++x)
                    differing += shown->pixel(x, y) != drawn.row(y)[x];
            EXPECT_EQ(differing, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, CanvasOnWindowTest,
    ::testing::Values(Transport { "SharedMemory", true }, Transport { "PlainPutImage", false }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

}
