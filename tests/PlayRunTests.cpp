#include "support/ScratchDir.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <graphics/Error.h>
#include <render/TraceSurface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The calls of one edge: colours set by value, then the move and the line.
std::vector<std::string> edge(char const* colour, int x0, int y0, int x1, int y1)
{
    std::string c = colour;
    return { "pen " + c, "brush " + c, "moveto " + std::to_string(x0) + " " + std::to_string(y0),
        "lineto " + std::to_string(x1) + " " + std::to_string(y1) };
}

void append(std::vector<std::string>& to, std::vector<std::string> const& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<std::string> const clear_calls { "pen 0 0 0", "brush 0 0 0", "rect 0 0 1024 768" };

struct Pictures : testing::Test {
    test_support::ScratchDir dir;
    void SetUp() override
    {
        dir.write(animation::statue_file_name, test_support::solid_bmp24(3, 2, 200, 10, 20));
        dir.write(animation::model_view_file_name, test_support::solid_bmp24(4, 3, 30, 40, 250));
    }
};

TEST_F(Pictures, OpeningFrameDrawsClearStatueThenSixBuildings)
{
    std::ostringstream out;
    render::TraceSurface surface(out);
    animation::draw_opening_frame(surface, 0, 1000.0);
    auto calls = lines_of(out.str());

    // At depth 1000 every coordinate is a tenth of its world value, centred on (520, 384).
    std::vector<std::string> expected = clear_calls;
    expected.push_back("draw 300 380 statue");
    char const* grey = "116 113 110";
    append(expected, edge(grey, 480, 584, 480, 184));
    append(expected, edge(grey, 480, 184, 560, 184));
    append(expected, edge(grey, 560, 184, 560, 584));
    append(expected, edge(grey, 560, 584, 480, 584));
    expected.push_back("rect 480 584 560 184");
    append(expected, edge(grey, 630, 554, 630, 169));
    append(expected, edge(grey, 630, 169, 710, 169));
    append(expected, edge(grey, 710, 169, 710, 554));
    append(expected, edge(grey, 710, 554, 630, 554));
    append(expected, edge(grey, 630, 554, 610, 534));
    append(expected, edge(grey, 610, 534, 610, 189));
    append(expected, edge(grey, 610, 189, 630, 169));
    expected.push_back("rect 630 554 710 169");

    ASSERT_EQ(calls.size(), 4u + 17u + 5u * 29u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + std::ptrdiff_t(expected.size())), expected);
    std::vector<std::string> rects;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(rects), [](auto const& l) { return l.rfind("rect", 0) == 0; });
    EXPECT_EQ(rects, (std::vector<std::string> { "rect 0 0 1024 768", "rect 480 584 560 184", "rect 630 554 710 169",
                         "rect 730 554 810 139", "rect 950 554 1030 139", "rect 200 354 280 89", "rect 30 584 110 89" }));
    for (std::size_t i = 4; i < calls.size(); ++i)
        if (calls[i].rfind("pen", 0) == 0 || calls[i].rfind("brush", 0) == 0) {
            EXPECT_NE(calls[i].find(grey), std::string::npos) << i << ": " << calls[i];
        }
}

TEST_F(Pictures, ApproachFrameDrawsFourBuildingsGreyBoxAndMirroredPicture)
{
    std::ostringstream out;
    render::TraceSurface surface(out);
    animation::draw_approach_frame(surface, 10.0);
    auto calls = lines_of(out.str());

    // At depth 10 every coordinate is ten times its world value.
    std::vector<std::string> expected = clear_calls;
    char const* grey = "128 128 128";
    append(expected, edge(grey, -3480, 20384, -3480, -19616));
    append(expected, edge(grey, -3480, -19616, 4520, -19616));
    append(expected, edge(grey, 4520, -19616, 4520, 20384));
    append(expected, edge(grey, 4520, 20384, -3480, 20384));
    expected.push_back("rect -3480 20384 4520 -19616");
    ASSERT_EQ(calls.size(), 3u + 17u + 3u * 29u + 2u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + std::ptrdiff_t(expected.size())), expected);

    std::vector<std::string> rects;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(rects), [](auto const& l) { return l.rfind("rect", 0) == 0; });
    EXPECT_EQ(rects, (std::vector<std::string> { "rect 0 0 1024 768", "rect -3480 20384 4520 -19616", "rect 11520 17384 19520 -21116",
                         "rect 21520 17384 29520 -24116", "rect -31480 -2616 -23480 -29116", "rect 1015 89 25 679" }));
    EXPECT_EQ(calls.back(), "stretch 1015 89 25 679 model");
    for (std::size_t i = 3; i < calls.size(); ++i)
        if (calls[i].rfind("pen", 0) == 0 || calls[i].rfind("brush", 0) == 0) {
            EXPECT_NE(calls[i].find(grey), std::string::npos) << i << ": " << calls[i];
        }
}

std::ostringstream* pause_log = nullptr;
void logged_pause()
{
    *pause_log << "pause\n";
}

struct PlayLog {
    std::ostringstream out;
    std::vector<std::string> frames; // the calls of each frame, up to its pause
    std::string trailing;            // calls after the last pause
    std::string error;

    void play()
    {
        render::TraceSurface surface(out);
        pause_log = &out;
        try {
            animation::play(surface, logged_pause);
        } catch (gfx::BitmapError const& e) {
            error = e.message();
        }
        pause_log = nullptr;
        std::string text = out.str();
        std::size_t start = 0;
        for (std::size_t at; (at = text.find("pause\n", start)) != std::string::npos; start = at + 6)
            frames.push_back(text.substr(start, at - start));
        trailing = text.substr(start);
    }
};

TEST_F(Pictures, RunDrawsEveryFrameOnceWithAPauseAfterEach)
{
    PlayLog run;
    run.play();
    EXPECT_EQ(run.error, "");
    ASSERT_EQ(run.frames.size(), 701u);
    EXPECT_EQ(run.trailing, "");
    for (std::size_t n = 0; n < run.frames.size(); ++n) {
        auto calls = lines_of(run.frames[n]);
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3), clear_calls) << "frame " << n;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "rect 0 0 1024 768"), 1) << "frame " << n;
    }
    EXPECT_NE(run.frames[0].find("draw 300 380 statue"), std::string::npos);
    EXPECT_NE(run.frames[300].find("draw 0 380 statue"), std::string::npos);
    EXPECT_NE(run.frames[500].find("draw -200 380 statue"), std::string::npos);
    EXPECT_NE(run.frames[501].find("rect 530 378 510 390\nstretch 530 378 510 390 model\n"), std::string::npos);
    EXPECT_NE(run.frames[700].find("stretch 1015 89 25 679 model"), std::string::npos);

    PlayLog again;
    again.play();
    EXPECT_EQ(again.out.str(), run.out.str());
}

TEST(PlayRun, MissingStatueStopsTheFirstFrameAfterTheClear)
{
    test_support::ScratchDir dir;
    PlayLog run;
    run.play();
    EXPECT_EQ(run.error, "Impossible d'ouvrir le fichier VHstatueliberte3.bmp");
    EXPECT_TRUE(run.frames.empty());
    EXPECT_EQ(lines_of(run.trailing), clear_calls);
}

TEST(PlayRun, MissingModelViewStopsTheFirstApproachFrameBeforeTheGreyBox)
{
    test_support::ScratchDir dir;
    dir.write(animation::statue_file_name, test_support::solid_bmp24(3, 2, 200, 10, 20));
    PlayLog run;
    run.play();
    EXPECT_EQ(run.error, "Impossible d'ouvrir le fichier vuetresbeaumodele2.bmp");
    EXPECT_EQ(run.frames.size(), 501u);
    auto calls = lines_of(run.trailing);
    EXPECT_EQ(calls.size(), 3u + 17u + 3u * 29u);
    EXPECT_EQ(calls.back().rfind("rect ", 0), 0u) << calls.back(); // building E's face, the last call
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto const& l) { return l.rfind("rect", 0) == 0; }), 5);
}

gfx::Pixel pixel(gfx::Color c)
{
    return c.to_pixel();
}

TEST_F(Pictures, FramesOnACanvas)
{
    gfx::PixelBuffer buffer(animation::drawing_area_width, animation::drawing_area_height, 0x123456);
    gfx::Canvas canvas(buffer.view());
    animation::CanvasSurface surface(canvas);

    animation::draw_opening_frame(surface, 0, 1000.0);
    EXPECT_EQ(buffer.pixel(0, 0), 0u);
    EXPECT_EQ(buffer.pixel(300, 380), gfx::make_pixel(200, 10, 20)); // the statue, 3 x 2 at (300, 380)
    EXPECT_EQ(buffer.pixel(302, 381), gfx::make_pixel(200, 10, 20));
    EXPECT_EQ(buffer.pixel(303, 381), 0u);
    EXPECT_EQ(buffer.pixel(480, 184), pixel(animation::warm_grey)); // A from (480, 184) to (560, 584), half-open
    EXPECT_EQ(buffer.pixel(559, 583), pixel(animation::warm_grey));
    EXPECT_EQ(buffer.pixel(560, 400), pixel(animation::warm_grey)); // its right edge line, outside the fill
    EXPECT_EQ(buffer.pixel(561, 400), 0u);
    EXPECT_EQ(buffer.pixel(1023, 300), pixel(animation::warm_grey)); // D runs on past the right edge
    EXPECT_EQ(buffer.pixel(620, 350), 0u);                           // inside B's side face: black
    EXPECT_EQ(buffer.pixel(610, 350), pixel(animation::warm_grey));   // its left edge

    animation::draw_approach_frame(surface, 10.0);
    EXPECT_EQ(buffer.pixel(25, 300), pixel(animation::mid_grey)); // the box's left column, beside the mirrored picture
    EXPECT_EQ(buffer.pixel(26, 89), gfx::make_pixel(30, 40, 250));
    EXPECT_EQ(buffer.pixel(1015, 678), gfx::make_pixel(30, 40, 250));
    EXPECT_EQ(buffer.pixel(1016, 300), pixel(animation::mid_grey)); // building B
    EXPECT_EQ(buffer.pixel(500, 88), pixel(animation::mid_grey));   // building A, above the picture
}

TEST(PlayRun, EmptyPicturesDrawNothingAndLeaveTheGreyBox)
{
    test_support::ScratchDir dir;
    dir.write(animation::statue_file_name, {});
    dir.write(animation::model_view_file_name, {});
    gfx::PixelBuffer buffer(animation::drawing_area_width, animation::drawing_area_height, 0x123456);
    gfx::Canvas canvas(buffer.view());
    animation::CanvasSurface surface(canvas);
    animation::draw_opening_frame(surface, 0, 1000.0);
    EXPECT_EQ(buffer.pixel(300, 380), 0u);
    animation::draw_approach_frame(surface, 10.0);
    for (auto [x, y] : { std::pair { 25, 89 }, { 520, 384 }, { 1014, 678 } })
        EXPECT_EQ(buffer.pixel(x, y), pixel(animation::mid_grey)) << x << "," << y;
}

}
