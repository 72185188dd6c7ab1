// The program's form played as the desktop plays it, its run stepped to the end before the
// next input is read, and as the page does, a step at a time with inputs coming meanwhile:
// the same pixels, the same box, the frame it stopped at and the runs.
#include "FakeFrontEnd.h"

#include <form/MainForm.h>
#include <ui/TApplication.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

struct Played {
    std::vector<gfx::Pixel> pixels;
    bool box;
    int frame_drawn;
    int runs;
};

enum class Drive { ToTheEnd, AStepAtATime };

// Presses Enter on a started form playing from `folder`, and again during the run: after it
// when the run goes to its end at once, which is when the desktop's queue hands it over.
Played play(std::filesystem::path const& folder, Drive drive)
{
    fake::Log log;
    ui::TApplication application("test-program");
    application.initialize(std::make_unique<fake::FakeFrontEnd>(log));
    TForm1* form = nullptr;
    EXPECT_TRUE(application.create_form(form));
    form->set_pictures(animation::PictureFolder(folder));
    form->show();
    application.dispatch(*form, ui::ShownInput {});
    application.dispatch(*form, ui::FocusInput { true });
    ui::KeyInput press { ui::Key::Enter, true, 1 }, release { ui::Key::Enter, false, 1 };
    for (ui::KeyInput const& key : { press, release })
        application.dispatch(*form, key);
    EXPECT_TRUE(application.stepping());
    if (drive == Drive::ToTheEnd)
        application.step_to_end();
    // A step at a time, held until the run ends; then it plays again unless the box takes it.
    for (ui::KeyInput const& key : { press, release })
        application.dispatch(*form, key);
    if (drive == Drive::ToTheEnd)
        application.step_to_end();
    for (int i = 0; i < 5000 && application.stepping(); ++i)
        application.step();
    EXPECT_FALSE(application.stepping());
    Played played;
    gfx::PixelView canvas = form->canvas().pixels();
    for (int y = 0; y < canvas.height; ++y)
        played.pixels.insert(played.pixels.end(), canvas.row(y), canvas.row(y) + canvas.width);
    played.box = application.modal() != nullptr;
    played.frame_drawn = form->frame_drawn();
    played.runs = form->runs();
    return played;
}

TEST(MainForm, PlaysAndFailsAlikeStepByStepAndToTheEnd)
{
    std::filesystem::path const assets = VARNHOLM_ASSETS_DIR;
    std::filesystem::path const statue_only = std::filesystem::path(testing::TempDir()) / "main-form-statue-only";
    std::filesystem::create_directories(statue_only);
    std::filesystem::copy_file(assets / "VHstatueliberte3.bmp", statue_only / "VHstatueliberte3.bmp",
        std::filesystem::copy_options::overwrite_existing);

    struct Case {
        char const* name;
        std::filesystem::path folder;
        bool box;
        int frame_drawn;
        int runs; // the second Enter plays again, unless the box took it
    };
    Case const cases[] = {
        { "both pictures", assets, false, 700, 2 },
        { "the model view missing", statue_only, true, 501, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Played whole = play(c.folder, Drive::ToTheEnd);
        Played stepped = play(c.folder, Drive::AStepAtATime);
        for (Played const* played : { &whole, &stepped }) {
            SCOPED_TRACE(played == &whole ? "to the end" : "a step at a time");
            EXPECT_EQ(played->box, c.box);
            EXPECT_EQ(played->frame_drawn, c.frame_drawn);
            EXPECT_EQ(played->runs, c.runs);
        }
        EXPECT_TRUE(stepped.pixels == whole.pixels) << "the canvases differ";
    }
}

}
