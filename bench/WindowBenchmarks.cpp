// The Play run on the window under Xvfb next to the same run headless, each with its frame
// pauses, on a quiet machine and with a CPU-bound neighbour on every core; and the time from
// starting the program to its window being shown. The window runs press Play in-process
// (TForm1::Button1Click, with its own pause, stepped to the end as the program's loop does)
// so that the figure is the run itself, not the polling of another process. Runs from any directory: it loads the default pictures from
// assets/.
#include <benchmark/benchmark.h>

#include "DefaultPictures.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <form/MainForm.h>
#include <ui/TApplication.h>
#include <x11/CanvasImages.h>
#include <x11/X11FrontEnd.h>
#include <x11/PlatformWindow.h>

#include <Deadline.h>
#include <ProgramProcess.h>
#include <TestClient.h>
#include <XvfbServer.h>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The client area the form's canvas covers.
constexpr int client_width = 1024;
constexpr int client_height = 719;

using bench_support::assets;
using bench_support::have_assets;

enum class Load { Quiet, Busy };

// Busy: one process spinning on every core this process may run on, for as long as this
// lives, so that the server and the program wait for a core after every sleep.
class Neighbours {
public:
    explicit Neighbours(Load load)
    {
        if (load == Load::Quiet)
            return;
        cpu_set_t cores;
        int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : int(sysconf(_SC_NPROCESSORS_ONLN));
        pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                // Gone with the benchmark, however it ends.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                for (unsigned n = 0;; ++n)
                    asm volatile("" : "+r"(n));
            }
            if (pid > 0)
                m_children.push_back(pid);
        }
    }
    ~Neighbours()
    {
        for (pid_t pid : m_children)
            kill(pid, SIGKILL);
        for (pid_t pid : m_children)
            waitpid(pid, nullptr, 0);
    }
    Neighbours(Neighbours const&) = delete;
    Neighbours& operator=(Neighbours const&) = delete;

private:
    std::vector<pid_t> m_children;
};

// The run without a window, with its pauses, as the renderer draws: clears held back, each
// frame finished before its pause.
struct HeadlessRun {
    gfx::PixelBuffer pixels { client_width, client_height };
    gfx::Canvas canvas { pixels.view(), gfx::Canvas::FillMode::HoldBackClears };
    animation::CanvasSurface surface { canvas };

    void play()
    {
        animation::play(surface, assets, [&] {
            canvas.flush();
            animation::frame_pause();
        });
        benchmark::DoNotOptimize(pixels.view().data);
    }
};

void BM_play_run_headless(benchmark::State& state, Load load)
{
    if (!have_assets(state))
        return;
    HeadlessRun run;
    Neighbours neighbours(load);
    for (auto _ : state)
        run.play();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * animation::frame_count, benchmark::Counter::kIsRate);
}

// A private server with the program's form shown on it, kept for all runs of one transport.
// The application goes before the server: a server gone under a live connection ends the
// process.
struct WindowSession {
    e2e::XvfbServer server;
    std::unique_ptr<ui::TApplication> application;
    x11::X11FrontEnd* front_end { nullptr };
    TForm1* form { nullptr };
};

WindowSession* window_session(bool shared_memory, benchmark::State& state)
{
    static std::map<bool, std::unique_ptr<WindowSession>> sessions;
    if (auto found = sessions.find(shared_memory); found != sessions.end())
        return found->second.get();

    e2e::XvfbServer::Options options;
    options.shared_memory = shared_memory;
    std::string why_not;
    auto server = e2e::XvfbServer::start(options, why_not);
    if (!server) {
        state.SkipWithError(why_not.c_str());
        return nullptr;
    }
    auto session = std::make_unique<WindowSession>(WindowSession { std::move(*server), nullptr, nullptr, nullptr });
    session->application = std::make_unique<ui::TApplication>("varnholm");
    auto front_end = x11::X11FrontEnd::open(session->server.display_name(), session->application->executable_name(),
        session->application->title());
    if (!front_end) {
        state.SkipWithError(front_end.error().message.c_str());
        return nullptr;
    }
    session->front_end = front_end->get();
    session->application->initialize(std::move(*front_end));
    if (auto created = session->application->create_form(session->form); !created) {
        state.SkipWithError(created.error().message.c_str());
        return nullptr;
    }
    session->form->set_pictures(assets);
    session->form->show();
    // Handle the map, the exposures and the focus before the first run.
    Display* display = session->front_end->connection().display();
    bool viewable = e2e::poll_until(
        [&] {
            XSync(display, False);
            session->front_end->events().take_pending(session->application->inputs());
            session->application->handle_inputs();
            XWindowAttributes attributes;
            return XGetWindowAttributes(display, x11::window_handle(*session->form), &attributes) && attributes.map_state == IsViewable;
        },
        10s);
    if (!viewable) {
        state.SkipWithError("the form was not shown");
        return nullptr;
    }
    return (sessions[shared_memory] = std::move(session)).get();
}

// Play pressed, and its run stepped to the end as the program's loop does.
void play(TForm1& form)
{
    form.Button1Click(form.Button1);
    form.application().step_to_end();
}

// The form of a session on the transport asked for, or null with the benchmark skipped.
TForm1* form_on(bool shared_memory, benchmark::State& state)
{
    if (!have_assets(state))
        return nullptr;
    WindowSession* session = window_session(shared_memory, state);
    if (!session)
        return nullptr;
    TForm1& form = *session->form;
    auto const& images = static_cast<x11::CanvasImages const&>(form.canvas().images());
    bool uses_shared_memory = images.transport() == x11::WindowImage::Transport::SharedMemory;
    if (uses_shared_memory != shared_memory) {
        state.SkipWithError("the canvas did not pick the expected transport");
        return nullptr;
    }
    return &form;
}

void BM_play_run_on_window(benchmark::State& state, bool shared_memory, Load load)
{
    TForm1* found = form_on(shared_memory, state);
    if (!found)
        return;
    TForm1& form = *found;
    bool const uses_shared_memory = shared_memory;
    Neighbours neighbours(load);
    for (auto _ : state)
        play(form);
    state.SetLabel(uses_shared_memory ? "XShmPutImage" : "XPutImage");
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * animation::frame_count, benchmark::Counter::kIsRate);
}

// Each window run right after the headless run it is measured against, quiet then busy; the
// rates count frames per second of wall time, which is what a person watching sees.
BENCHMARK_CAPTURE(BM_play_run_headless, quiet, Load::Quiet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_play_run_on_window, shared_memory, true, Load::Quiet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_play_run_on_window, put_image, false, Load::Quiet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_play_run_headless, busy, Load::Busy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_play_run_on_window, shared_memory_busy, true, Load::Busy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_play_run_on_window, put_image_busy, false, Load::Busy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Times this thread was taken off its core while it could have run on.
long preemptions()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// A window run and a headless run in turns, so that both see the same load: "to_headless" is
// the window's wall time over the headless run's, the figure to watch. The "preempted"
// counters say how often a run lost its core; with neighbours, the window run loses it mostly
// to the server, which the kernel wakes on the core of the program that wrote to it.
void BM_window_to_headless(benchmark::State& state, bool shared_memory, Load load)
{
    TForm1* form = form_on(shared_memory, state);
    if (!form)
        return;
    HeadlessRun headless;
    Neighbours neighbours(load);
    using Clock = std::chrono::steady_clock;
    Clock::duration on_window {}, without {};
    long window_preempted = 0, headless_preempted = 0;
    for (auto _ : state) {
        long const before = preemptions();
        auto start = Clock::now();
        play(*form);
        auto middle = Clock::now();
        long const between = preemptions();
        headless.play();
        on_window += middle - start;
        without += Clock::now() - middle;
        window_preempted += between - before;
        headless_preempted += preemptions() - between;
    }
    auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations()); };
    state.SetLabel(shared_memory ? "XShmPutImage" : "XPutImage");
    state.counters["window_ms"] = ms(on_window);
    state.counters["headless_ms"] = ms(without);
    state.counters["to_headless"] = double(on_window.count()) / double(without.count());
    state.counters["window_preempted"] = benchmark::Counter(double(window_preempted), benchmark::Counter::kAvgIterations);
    state.counters["headless_preempted"] = benchmark::Counter(double(headless_preempted), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_window_to_headless, shared_memory, true, Load::Quiet)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK_CAPTURE(BM_window_to_headless, put_image, false, Load::Quiet)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK_CAPTURE(BM_window_to_headless, shared_memory_busy, true, Load::Busy)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK_CAPTURE(BM_window_to_headless, put_image_busy, false, Load::Busy)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// From fork to the server mapping the program's window (iteration time), and on to the
// Play button drawn in its focused look (the "to_button_drawn" counter).
void BM_start_to_window_shown(benchmark::State& state)
{
    static std::optional<e2e::XvfbServer> server;
    std::string why_not;
    if (!server) {
        auto started = e2e::XvfbServer::start(why_not);
        if (!started) {
            state.SkipWithError(why_not.c_str());
            return;
        }
        server.emplace(std::move(*started));
    }
    auto client = e2e::TestClient::connect(server->display_name());
    if (!client) {
        state.SkipWithError("cannot connect to Xvfb");
        return;
    }
    Display* display = client->display();
    XSelectInput(display, client->root(), SubstructureNotifyMask);
    XSync(display, False);

    double to_button_drawn = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        e2e::ProgramProcess program({ VARNHOLM_EXECUTABLE, VARNHOLM_ASSETS_DIR, server->display_name() });
        Window shown = None;
        auto deadline = start + 10s;
        while (shown == None && std::chrono::steady_clock::now() < deadline) {
            if (!XPending(display)) {
                pollfd p { ConnectionNumber(display), POLLIN, 0 };
                ::poll(&p, 1, 100);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == client->root())
                shown = event.xmap.window;
        }
        auto mapped = std::chrono::steady_clock::now();
        if (shown == None) {
            state.SkipWithError("the window did not appear within 10 s");
            return;
        }
        bool drawn = e2e::poll_until(
            [&] {
                auto children = client->children(shown);
                if (children.size() != 1)
                    return false;
                auto pixel = client->capture(children.front(), { 0, 0, 1, 1 });
                return pixel && pixel->pixel(0, 0) == 0;
            },
            10s, 1ms);
        auto painted = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(mapped - start).count());
        if (drawn)
            to_button_drawn += std::chrono::duration<double, std::milli>(painted - start).count();
        client->send_close_request(shown);
        program.wait_for_exit(10s);
    }
    state.counters["to_button_drawn_ms"] = benchmark::Counter(to_button_drawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_start_to_window_shown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}

BENCHMARK_MAIN();
