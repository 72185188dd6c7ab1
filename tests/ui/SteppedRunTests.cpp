// The Play run as a click handler that runs whole, and as one stepped a frame at a time:
// the same pixels, the same box, the same input handled after it.
#include "Session.h"

#include <animation/PictureSource.h>
#include <animation/PlayRun.h>
#include <graphics/Error.h>
#include <ui/MessageBox.h>

#include <memory>

namespace {

// Fails its n-th load (0: none), as a picture file that goes missing during a run would.
class FailingSource final : public animation::PictureSource {
public:
    explicit FailingSource(int failing_load)
        : m_failing_load(failing_load)
    {
    }

    void load(gfx::TBitmap& picture, std::string_view file_name) const override
    {
        if (++m_loads == m_failing_load)
            throw gfx::BitmapError(gfx::ErrorCause::CannotOpen, file_name);
        m_pictures.load(picture, file_name);
    }

private:
    animation::PictureFolder m_pictures { VARNHOLM_ASSETS_DIR };
    int m_failing_load;
    mutable int m_loads { 0 };
};

struct Outcome {
    std::vector<gfx::Pixel> pixels;
    bool box;
    ui::IntRect box_rect;
    int clicks;
};

// Plays with Enter, then sends Enter again at once: during the run when it is stepped, after
// it when it runs whole, which is when the desktop's queue would hand it over.
Outcome play(bool stepped, int failing_load)
{
    fake::Session session;
    FailingSource pictures(failing_load);
    std::shared_ptr<animation::PlayRun> run;
    session.form->on_click = [&] {
        if (session.form->clicks > 1)
            return;
        if (!stepped) {
            animation::play(session.form->canvas(), pictures, [] {});
            return;
        }
        run = std::make_shared<animation::PlayRun>(session.form->canvas(), pictures, [] {});
        session.application.start_stepped([run] {
            if (run->step())
                return false;
            if (run->failure())
                std::rethrow_exception(run->failure());
            return true;
        });
    };
    session.application.dispatch(*session.form, fake::press(ui::Key::Enter));
    session.application.dispatch(*session.form, fake::release(ui::Key::Enter));
    session.application.dispatch(*session.form, fake::press(ui::Key::Enter));
    for (int i = 0; i < 1000 && session.application.stepping(); ++i)
        session.application.step();

    Outcome outcome;
    gfx::PixelView canvas = session.form->canvas().pixels();
    for (int y = 0; y < canvas.height; ++y)
        outcome.pixels.insert(outcome.pixels.end(), canvas.row(y), canvas.row(y) + canvas.width);
    ui::MessageBox* box = session.application.modal();
    outcome.box = box != nullptr;
    outcome.box_rect = box ? session.window_of(*box).description.rect : ui::IntRect {};
    outcome.clicks = session.form->clicks;
    return outcome;
}

TEST(SteppedRun, DrawsAndFailsAsTheWholeRunDoes)
{
    struct Case {
        char const* name;
        int failing_load;
        bool box;
        int clicks; // the second Enter clicks, unless the box took it
    };
    Case const cases[] = {
        { "the whole run", 0, false, 2 },
        { "the statue failing in frame 0", 1, true, 1 },
        { "the statue failing in frame 300", 301, true, 1 },
        { "the model view failing in its first frame", 502, true, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome whole = play(false, c.failing_load);
        Outcome stepped = play(true, c.failing_load);
        EXPECT_EQ(whole.box, c.box);
        EXPECT_EQ(whole.clicks, c.clicks);
        EXPECT_EQ(stepped.box, whole.box);
        EXPECT_EQ(stepped.box_rect, whole.box_rect);
        EXPECT_EQ(stepped.clicks, whole.clicks);
        EXPECT_TRUE(stepped.pixels == whole.pixels) << "the canvases differ";
        EXPECT_NE(whole.pixels.front(), ui::clBtnFace.to_pixel()) << "the run drew";
    }
}

}
