/*
 * Checks the drawing calls and the pixels of the animation, for single frames and for a whole run
 * of 701 frames. Calls are recorded by a RecordingSurface and compared with expected ones, while
 * two tests paint on a canvas and sample pixels. PlayLog and StepLog run the same animation
 * through play and PlayRun::step and note at each pause how many calls were made, which lets a
 * recording be cut into frames. Frames 0 to 500 draw the statue and 501 to 700 the model view.
 * Calls after the last pause belong to a frame that did not finish.
 */
#include "support/BmpBuilder.h"
#include "support/TempDir.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <animation/RecordingSurface.h>
#include <graphics/Canvas.h>
#include <graphics/Error.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using animation::DrawPicture;
using animation::DrawRectangle;
using animation::LineTo;
using animation::MoveTo;
using animation::PictureFolder;
using animation::Recording;
using animation::SetBrushColor;
using animation::SetPenColor;
using animation::StretchDrawPicture;
using test_support::solid_bmp24;
using test_support::TempDir;

// The calls of one edge: colours set by value, then the move and the line.
Recording edge(gfx::Color c, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    // Both colours are set again for each edge, so an edge costs four calls. A building with four
    // edges and one rectangle makes 4 * 4 + 1 = 17.
    return { SetPenColor { c }, SetBrushColor { c }, MoveTo { x0, y0 }, LineTo { x1, y1 } };
}

void append(Recording& to, Recording const& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

Recording head(Recording const& calls, std::size_t count)
{
    // The count is clamped to the length, so a recording that is too short is returned whole and
    // fails the comparison instead of being read past its end.
    return Recording(calls.begin(), calls.begin() + std::ptrdiff_t(std::min(count, calls.size())));
}

bool contains(Recording const& calls, Recording const& run)
{
    return std::search(calls.begin(), calls.end(), run.begin(), run.end()) != calls.end();
}

std::vector<DrawRectangle> rectangles(Recording const& calls)
{
    std::vector<DrawRectangle> found;
    for (auto const& call : calls)
        if (auto const* r = std::get_if<DrawRectangle>(&call))
            found.push_back(*r);
    return found;
}

// Every pen and brush colour set from call `from` on, as the numbers of the calls that set
// another colour than `c`.
std::vector<std::size_t> colours_other_than(gfx::Color c, Recording const& calls, std::size_t from)
{
    std::vector<std::size_t> wrong;
    // The numbers collected are positions in the full recording, so they can be looked up directly
    // in the calls even when the scan starts at 4.
    for (std::size_t i = from; i < calls.size(); ++i) {
        auto const* pen = std::get_if<SetPenColor>(&calls[i]);
        auto const* brush = std::get_if<SetBrushColor>(&calls[i]);
        if ((pen && pen->color != c) || (brush && brush->color != c))
            wrong.push_back(i);
    }
    return wrong;
}

constexpr DrawRectangle clear_rectangle { 0, 0, animation::drawing_area_width, animation::drawing_area_height };
Recording const clear_calls { SetPenColor { animation::black }, SetBrushColor { animation::black }, clear_rectangle };

// The statue is 3 x 2, the model view 4 x 3.
constexpr animation::PictureSize statue_size { 3, 2 };
// The sizes differ, so the size in a recorded picture call tells which file was loaded.
constexpr animation::PictureSize model_view_size { 4, 3 };

struct Pictures : testing::Test {
    TempDir dir;
    PictureFolder pictures { dir.path() };
    // The bytes are kept so that a test that damages a file can write the original back.
    test_support::Bytes const statue = solid_bmp24(3, 2, 200, 10, 20);
    test_support::Bytes const model_view = solid_bmp24(4, 3, 30, 40, 250);
    void SetUp() override
    {
        dir.write(animation::statue_file_name, statue);
        dir.write(animation::model_view_file_name, model_view);
    }
};

TEST_F(Pictures, OpeningFrameDrawsClearStatueThenSixBuildings)
{
    animation::RecordingSurface surface;
    animation::draw_opening_frame(surface, pictures, 0, 1000.0);
    Recording const& calls = surface.calls();

    // At depth 1000 every coordinate is a tenth of its world value, centred on (520, 384).
    Recording expected = clear_calls;
    expected.push_back(DrawPicture { 300, 380, statue_size });
    gfx::Color grey = animation::warm_grey;
    append(expected, edge(grey, 480, 584, 480, 184));
    append(expected, edge(grey, 480, 184, 560, 184));
    append(expected, edge(grey, 560, 184, 560, 584));
    append(expected, edge(grey, 560, 584, 480, 584));
    expected.push_back(DrawRectangle { 480, 584, 560, 184 });
    append(expected, edge(grey, 630, 554, 630, 169));
    append(expected, edge(grey, 630, 169, 710, 169));
    append(expected, edge(grey, 710, 169, 710, 554));
    append(expected, edge(grey, 710, 554, 630, 554));
    // Edges five to seven outline the side face left of the front: from (630, 554) to (610, 534),
    // up to (610, 189) and back to (630, 169). Seven edges and a rectangle make 7 * 4 + 1 = 29
    // calls.
    append(expected, edge(grey, 630, 554, 610, 534));
    append(expected, edge(grey, 610, 534, 610, 189));
    append(expected, edge(grey, 610, 189, 630, 169));
    expected.push_back(DrawRectangle { 630, 554, 710, 169 });

    // Clear and picture take 4 calls, building A 17 and the five others 29 each, 166 in total.
    // Only A and B are compared call by call; the rest are held by this count, their front faces
    // and their colours.
    ASSERT_EQ(calls.size(), 4u + 17u + 5u * 29u);
    EXPECT_EQ(head(calls, expected.size()), expected);
    EXPECT_EQ(rectangles(calls), (std::vector<DrawRectangle> { clear_rectangle, { 480, 584, 560, 184 }, { 630, 554, 710, 169 },
                                     { 730, 554, 810, 139 }, { 950, 554, 1030, 139 }, { 200, 354, 280, 89 }, { 30, 584, 110, 89 } }));
    // Starts at call 4 to pass over the clear, whose pen and brush are black, and the picture.
    EXPECT_EQ(colours_other_than(grey, calls, 4), std::vector<std::size_t> {});
}

TEST_F(Pictures, ApproachFrameDrawsFourBuildingsGreyBoxAndMirroredPicture)
{
    animation::RecordingSurface surface;
    animation::draw_approach_frame(surface, pictures, 10.0);
    Recording const& calls = surface.calls();

    // At depth 10 every coordinate is ten times its world value.
    Recording expected = clear_calls;
    gfx::Color grey = animation::mid_grey;
    // World x -400 lands at 520 - 4000 = -3480 and world y 2000 at 384 + 20000 = 20384, the same
    // corner that sits at (480, 584) at depth 1000.
    append(expected, edge(grey, -3480, 20384, -3480, -19616));
    append(expected, edge(grey, -3480, -19616, 4520, -19616));
    append(expected, edge(grey, 4520, -19616, 4520, 20384));
    append(expected, edge(grey, 4520, 20384, -3480, 20384));
    expected.push_back(DrawRectangle { -3480, 20384, 4520, -19616 });
    ASSERT_EQ(calls.size(), 3u + 17u + 3u * 29u + 2u);
    EXPECT_EQ(head(calls, expected.size()), expected);

    // The last rectangle is the grey box. It runs from x 1015 back to 25, the same corners the
    // picture is stretched over, and this reversed order is what mirrors the picture.
    EXPECT_EQ(rectangles(calls), (std::vector<DrawRectangle> { clear_rectangle, { -3480, 20384, 4520, -19616 }, { 11520, 17384, 19520, -21116 },
                                     { 21520, 17384, 29520, -24116 }, { -31480, -2616, -23480, -29116 }, { 1015, 89, 25, 679 } }));
    EXPECT_EQ(calls.back(), animation::SurfaceCall(StretchDrawPicture { 1015, 89, 25, 679, model_view_size }));
    EXPECT_EQ(colours_other_than(grey, calls, 3), std::vector<std::size_t> {});
}

// A run on a recording surface, cut into frames at its pauses.
struct PlayLog {
    Recording calls;
    std::vector<Recording> frames; // the calls of each frame, up to its pause
    Recording trailing;            // calls after the last pause
    std::string error;

    // `after_frame` is called in each pause with the number of the frame just drawn.
    void play(animation::PictureSource const& pictures, std::function<void(int)> const& after_frame = {})
    {
        animation::RecordingSurface surface;
        std::vector<std::size_t> pauses; // the number of calls made at each pause
        try {
            animation::play(surface, pictures, [&] {
                // The count is taken before after_frame runs, so the first pause passes on 1 - 1 =
                // 0, the number of the frame already drawn.
                pauses.push_back(surface.calls().size());
                if (after_frame)
                    after_frame(int(pauses.size()) - 1);
            });
        } catch (gfx::BitmapError const& e) {
            error = e.message();
        }
        calls = surface.calls();
        std::size_t start = 0;
        // Each frame is the half-open range from the previous pause to this one. With pauses at
        // 166 and 332, frame 0 holds calls 0 to 165 and frame 1 calls 166 to 331.
        for (std::size_t at : pauses) {
            frames.emplace_back(calls.begin() + std::ptrdiff_t(start), calls.begin() + std::ptrdiff_t(at));
            start = at;
        }
        // Empty after a complete run, because the last frame has a pause of its own.
        trailing.assign(calls.begin() + std::ptrdiff_t(start), calls.end());
    }
};

TEST_F(Pictures, RunDrawsEveryFrameOnceWithAPauseAfterEach)
{
    PlayLog run;
    run.play(pictures);
    EXPECT_EQ(run.error, "");
    ASSERT_EQ(run.frames.size(), 701u);
    EXPECT_EQ(run.trailing, Recording {});
    for (std::size_t n = 0; n < run.frames.size(); ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        Recording const& calls = run.frames[n];
        EXPECT_EQ(head(calls, 3), clear_calls);
        // Exactly one full clear per frame also shows that no pause was skipped, which would join
        // two frames into one.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), animation::SurfaceCall(clear_rectangle)), 1);
    }
    // In the frames sampled the statue stands at x = 300 - n: 300 in frame 0, 0 in frame 300 and
    // -200 in frame 500.
    EXPECT_TRUE(contains(run.frames[0], { DrawPicture { 300, 380, statue_size } }));
    EXPECT_TRUE(contains(run.frames[300], { DrawPicture { 0, 380, statue_size } }));
    EXPECT_TRUE(contains(run.frames[500], { DrawPicture { -200, 380, statue_size } }));
    // The first approach frame. The box and the picture share their corners and must follow each
    // other directly: 20 by 12 here, 990 by 590 in frame 700.
    EXPECT_TRUE(contains(run.frames[501], { DrawRectangle { 530, 378, 510, 390 }, StretchDrawPicture { 530, 378, 510, 390, model_view_size } }));
    EXPECT_TRUE(contains(run.frames[700], { StretchDrawPicture { 1015, 89, 25, 679, model_view_size } }));

    PlayLog again;
    again.play(pictures);
    EXPECT_EQ(again.calls, run.calls);
}

// Loads from a folder and notes every name asked for.
class LoggedPictures final : public animation::PictureSource {
public:
    explicit LoggedPictures(PictureFolder folder)
        : m_folder(std::move(folder))
    {
    }
    void load(gfx::TBitmap& picture, std::string_view file_name) const override
    {
        // Noted before the load, so a name whose load throws is in the list as well.
        m_names.emplace_back(file_name);
        m_folder.load(picture, file_name);
    }
    std::vector<std::string> const& names() const { return m_names; }

private:
    PictureFolder m_folder;
    mutable std::vector<std::string> m_names;
};

TEST_F(Pictures, EveryFrameLoadsItsPictureAnew)
{
    LoggedPictures logged(pictures);
    animation::RecordingSurface surface;
    animation::play(surface, logged, [] { });
    // One load per frame and no reuse between frames: the statue 501 times for frames 0 to 500,
    // then the model view 200 times.
    std::vector<std::string> expected(501, animation::statue_file_name);
    expected.insert(expected.end(), 200, animation::model_view_file_name);
    EXPECT_EQ(logged.names(), expected);
}

TEST(PlayRun, MissingStatueStopsTheFirstFrameAfterTheClear)
{
    TempDir dir;
    PictureFolder pictures(dir.path());
    PlayLog run;
    run.play(pictures);
    EXPECT_EQ(run.error, "Impossible d'ouvrir le fichier " + pictures.path_of(animation::statue_file_name));
    EXPECT_TRUE(run.frames.empty());
    // The statue is loaded after the clear, and the frame throws before its pause, so its three
    // calls end up in trailing rather than in frames.
    EXPECT_EQ(run.trailing, clear_calls);
}

TEST(PlayRun, MissingModelViewStopsTheFirstApproachFrameBeforeTheGreyBox)
{
    TempDir dir;
    dir.write(animation::statue_file_name, solid_bmp24(3, 2, 200, 10, 20));
    PictureFolder pictures(dir.path());
    PlayLog run;
    run.play(pictures);
    EXPECT_EQ(run.error, "Impossible d'ouvrir le fichier " + pictures.path_of(animation::model_view_file_name));
    EXPECT_EQ(run.frames.size(), 501u);
    Recording const& calls = run.trailing;
    // Frame 501 gets as far as 107 of its 109 calls: the load comes before the grey box, so both
    // the box and the picture are absent.
    EXPECT_EQ(calls.size(), 3u + 17u + 3u * 29u);
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(std::holds_alternative<DrawRectangle>(calls.back())) << calls.back(); // building E's face, the last call
    EXPECT_EQ(rectangles(calls).size(), 5u);
}

// The same run stepped a frame at a time, as a front end that gives control back between
// frames drives it, then stepped on past its end.
struct StepLog {
    Recording calls;
    std::vector<std::size_t> pauses; // the number of calls made at each pause
    int steps_going_on = 0;          // steps that returned true
    bool done = false;
    int next_frame = -1;
    std::string error;
    Recording after_end; // calls made by the steps after the one that ended the run
    std::size_t pauses_after_end = 0;

    void step(animation::PictureSource const& pictures)
    {
        animation::RecordingSurface surface;
        animation::PlayRun run(surface, pictures, [&] { pauses.push_back(surface.calls().size()); });
        // step returns true while frames remain. The step that draws the final frame, or the one
        // whose load fails, returns false and is not counted.
        while (run.step())
            ++steps_going_on;
        done = run.done();
        next_frame = run.next_frame();
        // step stores a failed load instead of throwing it, so the message behind the exception
        // pointer is reached by throwing it again here.
        if (run.failure()) {
            try {
                std::rethrow_exception(run.failure());
            } catch (gfx::BitmapError const& e) {
                error = e.message();
            }
        }
        // Copied before the extra steps, so its size marks where the run ended and anything the
        // later steps draw lies beyond it.
        calls = surface.calls();
        std::size_t pauses_at_end = pauses.size();
        for (int n = 0; n < 3; ++n)
            EXPECT_FALSE(run.step()) << "a step after the end says frames remain";
        after_end.assign(surface.calls().begin() + std::ptrdiff_t(calls.size()), surface.calls().end());
        pauses_after_end = pauses.size() - pauses_at_end;
        EXPECT_TRUE(run.done());
        EXPECT_EQ(run.next_frame(), next_frame);
    }
};

TEST(PlayRun, SteppedRunDrawsPausesAndStopsAsPlayDoes)
{
    test_support::Bytes const statue = solid_bmp24(3, 2, 200, 10, 20);
    test_support::Bytes const model_view = solid_bmp24(4, 3, 30, 40, 250);
    struct Case {
        char const* name;
        bool with_statue;
        bool with_model_view;
        int steps_going_on; // the last step, the one that ends the run, returns false
        int next_frame;     // once done: 701, or the frame whose load failed
        char const* missing; // the file named by the error, or nothing
    };
    // With both pictures 701 steps draw a frame and the last returns false, hence 700. Without a
    // model view, frames 0 to 500 return true, which is 501 steps, and the next one fails in frame
    // 501.
    Case const cases[] = {
        { "both pictures", true, true, 700, 701, nullptr },
        { "no statue: fails in frame 0", false, true, 0, 0, animation::statue_file_name },
        { "no model view: fails in the first approach frame", true, false, 501, 501, animation::model_view_file_name },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.with_statue)
            dir.write(animation::statue_file_name, statue);
        if (c.with_model_view)
            dir.write(animation::model_view_file_name, model_view);
        PictureFolder pictures(dir.path());

        PlayLog played;
        played.play(pictures);
        StepLog stepped;
        stepped.step(pictures);

        EXPECT_EQ(stepped.steps_going_on, c.steps_going_on);
        EXPECT_TRUE(stepped.done);
        EXPECT_EQ(stepped.next_frame, c.next_frame);
        EXPECT_EQ(stepped.pauses.size(), std::size_t(c.next_frame)) << "a pause after each whole frame and no other";
        EXPECT_EQ(stepped.error, c.missing ? "Impossible d'ouvrir le fichier " + pictures.path_of(c.missing) : "");
        EXPECT_EQ(stepped.error, played.error);
        EXPECT_EQ(stepped.calls, played.calls);
        ASSERT_EQ(stepped.pauses.size(), played.frames.size());
        // Running total of calls: the pause after frame n must stand at the sum of the lengths of
        // frames 0 to n. This compares the frame boundaries and not just the calls.
        std::size_t at = 0;
        for (std::size_t n = 0; n < played.frames.size(); ++n) {
            at += played.frames[n].size();
            ASSERT_EQ(stepped.pauses[n], at) << "the pause after frame " << n;
        }
        EXPECT_EQ(stepped.after_end, Recording {}) << "a step after the end drew";
        EXPECT_EQ(stepped.pauses_after_end, 0u) << "a step after the end paused";
    }
}

TEST_F(Pictures, PictureReplacedBetweenFramesActsFromTheNextFrameAndTheRestoredOnePlaysWhole)
{
    PlayLog clean;
    clean.play(pictures);
    ASSERT_EQ(clean.frames.size(), 701u);

    // An opening frame stops after its clear, an approach frame after its four buildings.
    constexpr std::size_t opening_calls_before_picture = 3;
    constexpr std::size_t approach_calls_before_picture = 3 + 17 + 3 * 29;
    std::string const statue_path = pictures.path_of(animation::statue_file_name);
    std::string const model_view_path = pictures.path_of(animation::model_view_file_name);
    struct Case {
        char const* name;
        char const* file;
        int after_frame;
        // An empty value that is present truncates the file, which is a different case from
        // removing it: the first loads as an empty picture, the second fails to open.
        std::optional<test_support::Bytes> replacement; // nothing: the file is removed
        std::string error;                              // empty: the run goes on
        std::size_t calls_before_picture;
    };
    Case const cases[] = {
        { "statue without the BMP signature", animation::statue_file_name, 100, test_support::Bytes(60, 'X'),
            "Image bitmap incorrecte", opening_calls_before_picture },
        { "statue cut to 5 bytes", animation::statue_file_name, 100, test_support::Bytes { 'B', 'M', 0, 0, 0 },
            "Erreur de lecture du flux", opening_calls_before_picture },
        { "statue removed", animation::statue_file_name, 100, std::nullopt, "Impossible d'ouvrir le fichier " + statue_path,
            opening_calls_before_picture },
        { "statue emptied", animation::statue_file_name, 100, test_support::Bytes {}, "", opening_calls_before_picture },
        { "model view without the BMP signature", animation::model_view_file_name, 600, test_support::Bytes(60, 'X'),
            "Image bitmap incorrecte", approach_calls_before_picture },
        { "model view removed", animation::model_view_file_name, 600, std::nullopt,
            "Impossible d'ouvrir le fichier " + model_view_path, approach_calls_before_picture },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PlayLog run;
        // The change is made in the pause, after the frame was drawn. For after_frame 100, frames
        // 0 to 100 are untouched, so kept is 101 and frame 101 is the first to load the new file.
        run.play(pictures, [&](int frame) {
            if (frame != c.after_frame)
                return;
            if (c.replacement)
                dir.write(c.file, *c.replacement);
            else
                std::filesystem::remove(dir.path() / c.file);
        });
        EXPECT_EQ(run.error, c.error);
        std::size_t kept = std::size_t(c.after_frame) + 1;
        ASSERT_GE(run.frames.size(), kept);
        EXPECT_TRUE(std::equal(run.frames.begin(), run.frames.begin() + std::ptrdiff_t(kept), clean.frames.begin()))
            << "a frame before the replacement differs";
        if (c.error.empty()) {
            // An empty picture draws nothing, and every later frame loads it anew.
            EXPECT_EQ(run.frames.size(), 701u);
            // n is unsigned, so 300 - n wraps for n above 300; the cast to 32 bits brings back the
            // negative value, for example -100 for n = 400.
            for (std::size_t n = kept; n < 501; ++n)
                ASSERT_TRUE(contains(run.frames[n], { DrawPicture { std::int32_t(300 - n), 380, { 0, 0 } } })) << "frame " << n;
        } else {
            EXPECT_EQ(run.frames.size(), kept) << "the run went on past the frame whose picture failed";
            // kept is also the number of the frame that failed. What it drew equals the start of
            // the same frame in the undisturbed run, up to the point of loading.
            EXPECT_EQ(run.trailing, head(clean.frames[kept], c.calls_before_picture));
        }

        // The cases share one folder, so the good file must be back before the next case starts.
        // The string_view makes == compare characters, not pointers.
        dir.write(c.file, std::string_view(c.file) == animation::statue_file_name ? statue : model_view);
        PlayLog again;
        again.play(pictures);
        EXPECT_EQ(again.error, "");
        EXPECT_EQ(again.calls, clean.calls) << "the run after the picture was restored";
    }
}

gfx::Pixel pixel(gfx::Color c)
{
    return c.to_pixel();
}

TEST_F(Pictures, FramesOnACanvas)
{
    // The start colour is not black, so a pixel the clear missed would be noticed.
    gfx::PixelBuffer buffer(animation::drawing_area_width, animation::drawing_area_height, 0x123456);
    gfx::Canvas canvas(buffer.view());
    animation::CanvasSurface surface(canvas);

    animation::draw_opening_frame(surface, pictures, 0, 1000.0);
    EXPECT_EQ(buffer.pixel(0, 0), gfx::black_pixel);
    EXPECT_EQ(buffer.pixel(300, 380), gfx::make_pixel(200, 10, 20)); // the statue, 3 x 2 at (300, 380)
    EXPECT_EQ(buffer.pixel(302, 381), gfx::make_pixel(200, 10, 20));
    EXPECT_EQ(buffer.pixel(303, 381), gfx::black_pixel);
    EXPECT_EQ(buffer.pixel(480, 184), pixel(animation::warm_grey)); // A from (480, 184) to (560, 584), half-open
    EXPECT_EQ(buffer.pixel(559, 583), pixel(animation::warm_grey));
    EXPECT_EQ(buffer.pixel(560, 400), pixel(animation::warm_grey)); // its right edge line, outside the fill
    EXPECT_EQ(buffer.pixel(561, 400), gfx::black_pixel);
    EXPECT_EQ(buffer.pixel(1023, 300), pixel(animation::warm_grey)); // D runs on past the right edge
    EXPECT_EQ(buffer.pixel(620, 350), gfx::black_pixel);              // inside B's side face: black
    EXPECT_EQ(buffer.pixel(610, 350), pixel(animation::warm_grey));   // its left edge

    animation::draw_approach_frame(surface, pictures, 10.0);
    // Stretched from x 1015 back to 25, the picture covers columns 26 to 1015, one to the right of
    // the box's 25 to 1014. So column 25 stays grey and column 1015 belongs to the picture.
    EXPECT_EQ(buffer.pixel(25, 300), pixel(animation::mid_grey)); // the box's left column, beside the mirrored picture
    EXPECT_EQ(buffer.pixel(26, 89), gfx::make_pixel(30, 40, 250));
    EXPECT_EQ(buffer.pixel(1015, 678), gfx::make_pixel(30, 40, 250));
    EXPECT_EQ(buffer.pixel(1016, 300), pixel(animation::mid_grey)); // building B
    EXPECT_EQ(buffer.pixel(500, 88), pixel(animation::mid_grey));   // building A, above the picture
}

TEST(PlayRun, EmptyPicturesDrawNothingAndLeaveTheGreyBox)
{
    TempDir dir;
    // Zero bytes load as an empty picture, so neither frame throws.
    dir.write(animation::statue_file_name, {});
    dir.write(animation::model_view_file_name, {});
    PictureFolder pictures(dir.path());
    gfx::PixelBuffer buffer(animation::drawing_area_width, animation::drawing_area_height, 0x123456);
    gfx::Canvas canvas(buffer.view());
    animation::CanvasSurface surface(canvas);
    animation::draw_opening_frame(surface, pictures, 0, 1000.0);
    EXPECT_EQ(buffer.pixel(300, 380), gfx::black_pixel);
    animation::draw_approach_frame(surface, pictures, 10.0);
    // The box's first corner, its middle and its last pixel: from (25, 89) to (1015, 679)
    // half-open, the last is (1014, 678).
    for (auto [x, y] : { std::pair { 25, 89 }, { 520, 384 }, { 1014, 678 } })
        EXPECT_EQ(buffer.pixel(x, y), pixel(animation::mid_grey)) << x << "," << y;
}

}
