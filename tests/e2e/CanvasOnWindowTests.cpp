// The form's canvas against a real server, in-process: after a flush the window shows
// exactly what the canvas drew, through shared memory and through plain requests, also
// when a run sent its frames without waiting and then failed halfway through a frame.
#include <gtest/gtest.h>

#include "Deadline.h"
#include "TestClient.h"
#include "XvfbServer.h"

#include <animation/CanvasSurface.h>
#include <animation/PlayRun.h>
#include <graphics/Error.h>
#include <ui/SystemColors.h>
#include <ui/TApplication.h>
#include <ui/TForm.h>
#include <x11/CanvasImages.h>
#include <x11/X11FrontEnd.h>
#include <x11/PlatformWindow.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using namespace e2e;

constexpr ui::FormDescription description { 0, 0, 1032, 746, "Canvas test", ui::clBtnFace, -11, 96, 13 };

class TestForm : public ui::TForm {
public:
    explicit TestForm(ui::TApplication& application)
        : ui::TForm(application, description)
    {
    }
};

// Fails its n-th load, as a picture file that goes missing during a run would.
class FailingSource final : public animation::PictureSource {
public:
    FailingSource(animation::PictureSource const& pictures, int failing_load)
        : m_pictures(pictures)
        , m_failing_load(failing_load)
    {
    }

    void load(gfx::TBitmap& picture, std::string_view file_name) const override
    {
        if (++m_loads == m_failing_load)
            throw gfx::BitmapError(gfx::ErrorCause::CannotOpen, file_name);
        m_pictures.load(picture, file_name);
    }

private:
    animation::PictureSource const& m_pictures;
    int m_failing_load;
    mutable int m_loads { 0 };
};

long differing(gfx::PixelBuffer const& shown, gfx::PixelView expected)
{
    EXPECT_EQ(shown.width(), expected.width);
    EXPECT_EQ(shown.height(), expected.height);
    long count = 0;
    for (int y = 0; y < std::min(expected.height, shown.height()); ++y)
        for (int x = 0; x < std::min(expected.width, shown.width()); ++x)
            count += shown.pixel(x, y) != expected.row(y)[x];
    return count;
}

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
        m_application = std::make_unique<ui::TApplication>("canvas-test");
        auto front_end = x11::X11FrontEnd::open(m_server->display_name(), m_application->executable_name(), m_application->title());
        ASSERT_TRUE(front_end) << front_end.error().message;
        m_front_end = front_end->get();
        m_application->initialize(std::move(*front_end));
        auto created = m_application->create_form(m_form);
        ASSERT_TRUE(created) << created.error().message;
        m_form->show();
        ASSERT_TRUE(handle_events_until([&] { return m_client->find_window("Canvas test").has_value(); }));
        auto const& images = static_cast<x11::CanvasImages const&>(m_form->canvas().images());
        EXPECT_EQ(images.transport() == x11::WindowImage::Transport::SharedMemory, GetParam().shared_memory);
    }

    void TearDown() override { m_application.reset(); }

    template<typename Condition>
    bool handle_events_until(Condition&& condition)
    {
        Display* display = m_front_end->connection().display();
        return poll_until(
            [&] {
                XSync(display, False);
                m_front_end->events().take_pending(m_application->inputs());
                m_application->handle_inputs();
                return condition();
            },
            10s);
    }

    // The number of pixels where the window differs from `expected`.
    long window_differs_from(gfx::PixelView expected)
    {
        auto shown = m_client->capture(x11::window_handle(*m_form));
        return shown ? differing(*shown, expected) : -1;
    }

    // The number of pixels where the window differs from the canvas.
    long differing_pixels() { return window_differs_from(m_form->canvas().pixels()); }

    void resize_form(int width, int height)
    {
        ui::TCanvas& canvas = m_form->canvas();
        XResizeWindow(m_front_end->connection().display(), x11::window_handle(*m_form), unsigned(width), unsigned(height));
        ASSERT_TRUE(handle_events_until([&] { return canvas.pixels().width == width && canvas.pixels().height == height; }));
    }

    std::optional<XvfbServer> m_server;
    std::optional<TestClient> m_client;
    std::unique_ptr<ui::TApplication> m_application;
    x11::X11FrontEnd* m_front_end { nullptr };
    TestForm* m_form { nullptr };
};

TEST_P(CanvasOnWindowTest, WindowShowsEverythingDrawnOnceFlushed)
{
    ui::TCanvas& canvas = m_form->canvas();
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
    ui::TCanvas& canvas = m_form->canvas();
    canvas.set_pen_color(pen);
    canvas.set_brush_color(brush);
    canvas.move_to(10, 10);
    canvas.line_to(20, 10);
    canvas.flush();

    resize_form(600, 400);
    gfx::PixelView pixels = canvas.pixels();
    long not_erased = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            not_erased += pixels.row(y)[x] != ui::clBtnFace.to_pixel();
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

TEST_P(CanvasOnWindowTest, RunThatFailsMidFrameLeavesExactlyThatPartialFrame)
{
    struct Case {
        char const* name;
        int width, height;
        bool during_pause; // each frame sent by the canvas's thread while the program pauses
    };
    // Larger than the area every frame clears, what earlier frames drew outside it stays.
    // Each case has a size other than the last one's, and so a newly erased window.
    Case const cases[] = {
        { "the form's client area, sent in turn", 1024, 719, false },
        { "a larger client area, sent in turn", 1200, 900, false },
        { "the form's client area, sent during the pause", 1024, 719, true },
        { "a larger client area, sent during the pause", 1200, 900, true },
    };
    animation::PictureFolder const assets(VARNHOLM_ASSETS_DIR);
    // The 505th load is the model view of approach frame 4, after its buildings: the frame
    // before it showed the picture there, and two frames before it, a smaller one.
    constexpr int failing_load = animation::opening_frame_count + 4;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        resize_form(c.width, c.height);
        gfx::PixelBuffer expected(c.width, c.height, ui::clBtnFace.to_pixel());
        gfx::Canvas expected_canvas(expected.view());
        animation::CanvasSurface expected_surface(expected_canvas);
        FailingSource const expected_source(assets, failing_load);
        EXPECT_THROW(animation::play(expected_surface, expected_source, [] { }), gfx::BitmapError);

        ui::TCanvas& canvas = m_form->canvas();
        FailingSource const source(assets, failing_load);
        auto pause = [&] {
            if (c.during_pause)
                canvas.end_frame_during(animation::frame_pause);
            else
                canvas.end_frame();
        };
        // As the form plays it, then as the message loop ends the dispatch.
        EXPECT_THROW(animation::play(canvas, source, pause), gfx::BitmapError);
        canvas.release();
        EXPECT_EQ(window_differs_from(expected.view()), 0);
        EXPECT_EQ(differing(expected, canvas.pixels()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, CanvasOnWindowTest,
    ::testing::Values(Transport { "SharedMemory", true }, Transport { "PlainPutImage", false }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

}
