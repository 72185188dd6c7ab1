// The form's canvas against a real server, in-process: after a flush the window shows
// exactly what the canvas drew, through shared memory and through plain requests.
#include <gtest/gtest.h>

#include "Deadline.h"
#include "TestClient.h"
#include "XvfbServer.h"

#include <animation/PlayRun.h>
#include <graphics/SystemColors.h>
#include <x11/TApplication.h>
#include <x11/TForm.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using namespace e2e;

constexpr x11::FormDescription description { 0, 0, 1032, 746, "Canvas test", gfx::clBtnFace, -11, 96, 13 };

class TestForm : public x11::TForm {
public:
    explicit TestForm(x11::TApplication& application)
        : x11::TForm(application, description)
    {
    }
};

struct Transport {
    char const* name;
    bool shared_memory;
    friend std::ostream& operator<<(std::ostream& out, Transport const& t) { return out << t.name; }
};

// A private server with a shown form of the application in this process. The application
// goes before the server: a server gone under a live connection ends the process.
class CanvasOnWindowTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        XvfbServer::Options options;
        options.shared_memory = GetParam().shared_memory;
        std::string why_not;
        auto server = XvfbServer::start(options, why_not);
        if (!server)
            GTEST_SKIP() << why_not;
        m_server.emplace(std::move(*server));
        auto client = TestClient::connect(m_server->display_name());
        ASSERT_TRUE(client);
        m_client.emplace(std::move(*client));
        m_application = std::make_unique<x11::TApplication>("canvas-test");
        auto initialized = m_application->initialize(m_server->display_name());
        ASSERT_TRUE(initialized) << initialized.error().message;
        auto created = m_application->create_form(m_form);
        ASSERT_TRUE(created) << created.error().message;
        m_form->show();
        ASSERT_TRUE(handle_events_until([&] { return m_client->find_window("Canvas test").has_value(); }));
        EXPECT_EQ(m_form->canvas().transport() == x11::WindowImage::Transport::SharedMemory, GetParam().shared_memory);
    }

    void TearDown() override { m_application.reset(); }

    template<typename Condition>
    bool handle_events_until(Condition&& condition)
    {
        Display* display = m_application->connection().display();
        return poll_until(
            [&] {
                XSync(display, False);
                while (XPending(display))
                    m_application->process_one_event();
                return condition();
            },
            10s);
    }

    // The number of pixels where the window differs from the canvas.
    long differing_pixels()
    {
        auto shown = m_client->capture(m_form->handle());
        if (!shown)
            return -1;
        gfx::PixelView drawn = m_form->canvas().pixels();
        EXPECT_EQ(shown->width(), drawn.width);
        EXPECT_EQ(shown->height(), drawn.height);
        long differing = 0;
        for (int y = 0; y < std::min(drawn.height, shown->height()); ++y)
            for (int x = 0; x < std::min(drawn.width, shown->width()); ++x)
                differing += shown->pixel(x, y) != drawn.row(y)[x];
        return differing;
    }

    std::optional<XvfbServer> m_server;
    std::optional<TestClient> m_client;
    std::unique_ptr<x11::TApplication> m_application;
    TestForm* m_form { nullptr };
};

TEST_P(CanvasOnWindowTest, WindowShowsEverythingDrawnOnceFlushed)
{
    x11::TCanvas& canvas = m_form->canvas();
    animation::PictureFolder const assets(VARNHOLM_ASSETS_DIR);
    for (int n : { 0, 40, 360, 500, 501, 650, 700 }) {
        SCOPED_TRACE("frame " + std::to_string(n));
        animation::draw_frame(canvas, assets, n);
        canvas.flush();
        EXPECT_EQ(differing_pixels(), 0);
    }
}

TEST_P(CanvasOnWindowTest, ResizedWindowGetsAnErasedCanvasThatKeepsPenBrushAndPosition)
{
    constexpr auto pen = gfx::Color::rgb(255, 0, 0);
    constexpr auto brush = gfx::Color::rgb(0, 0, 255);
    x11::TCanvas& canvas = m_form->canvas();
    canvas.set_pen_color(pen);
    canvas.set_brush_color(brush);
    canvas.move_to(10, 10);
    canvas.line_to(20, 10);
    canvas.flush();

    XResizeWindow(m_application->connection().display(), m_form->handle(), 600, 400);
    ASSERT_TRUE(handle_events_until([&] { return canvas.pixels().width == 600 && canvas.pixels().height == 400; }));
    gfx::PixelView pixels = canvas.pixels();
    long not_erased = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            not_erased += pixels.row(y)[x] != gfx::clBtnFace.to_pixel();
    EXPECT_EQ(not_erased, 0);

    canvas.line_to(590, 10);
    canvas.rectangle(100, 100, 300, 300);
    canvas.flush();
    EXPECT_EQ(differing_pixels(), 0);
    auto at = [&](int x, int y) { return gfx::Color::from_pixel(canvas.pixels().row(y)[x]); };
    EXPECT_EQ(at(21, 10), pen) << "the line goes on from where the last one ended";
    EXPECT_EQ(at(589, 10), pen);
    EXPECT_EQ(at(100, 100), pen);
    EXPECT_EQ(at(200, 200), brush);
}

INSTANTIATE_TEST_SUITE_P(Transports, CanvasOnWindowTest,
    ::testing::Values(Transport { "SharedMemory", true }, Transport { "PlainPutImage", false }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

}
