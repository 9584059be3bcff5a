#include "engine/platform/Platform.h"

#include <SDL.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/automation/Automation.h"
#include "engine/automation/Transport.h"
#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"
#include "engine/input/EventSystem.h"
#include "engine/platform/PlatformTypes.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/services/Services.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Ui.h"

namespace engine::platform {

namespace {

constexpr Color kBackground{0.08f, 0.08f, 0.1f, 1};
/// The longest a window at rest sleeps without a frame, whatever is scheduled: per-frame work
/// that asks for no frame of its own still runs twice a second.
constexpr double kMaxIdleSleep = 0.5;

input::Key MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return input::Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return input::Key::Return;
        case SDLK_BACKSPACE:
            return input::Key::Backspace;
        case SDLK_DELETE:
            return input::Key::Delete;
        case SDLK_TAB:
            return input::Key::Tab;
        case SDLK_LEFT:
            return input::Key::Left;
        case SDLK_RIGHT:
            return input::Key::Right;
        case SDLK_UP:
            return input::Key::Up;
        case SDLK_DOWN:
            return input::Key::Down;
        case SDLK_HOME:
            return input::Key::Home;
        case SDLK_END:
            return input::Key::End;
        default:
            return input::Key::Unknown;
    }
}

input::PointerButton MapButton(Uint8 b) {
    if (b == SDL_BUTTON_RIGHT) return input::PointerButton::Right;
    if (b == SDL_BUTTON_MIDDLE) return input::PointerButton::Middle;
    return input::PointerButton::Left;
}

/// Without a display SDL falls back to its off-screen driver and the game would run in a window
/// nobody can see; only a driver asked for by name (SDL_VIDEODRIVER) is taken as meant.
bool HasDisplay() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

/// The window, its renderer and the SDL event pump.
class Window {
  public:
    ~Window() {
        renderer_.reset();
        if (window_) SDL_DestroyWindow(window_);
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open(const PlatformOptions& o, std::string& error) {
        TraceSpan video("window: video subsystem");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display: ") + SDL_GetError();
            return false;
        }
        video.End();
        videoUp_ = true;
        // Touch is handled as touch; SDL's synthetic mouse events would double every tap.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        const bool software =
            o.renderer == "software" || (o.renderer != "accelerated" && PreferSoftwareRenderer());
        // The software path copies frames into the window's framebuffer; SDL must not build
        // that framebuffer on OpenGL, or the GPU driver is loaded after all.
        if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        TraceSpan create("window: create");
        window_ =
            SDL_CreateWindow(o.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             o.windowWidth, o.windowHeight, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            error = std::string("window: ") + SDL_GetError();
            return false;
        }
        SDL_SetWindowMinimumSize(window_, 90, 160);
        create.End();
        TraceSpan renderer(software ? "window: software renderer" : "window: renderer");
        renderer_ = software ? render::Renderer::ForWindowSoftware(window_)
                             : render::Renderer::ForWindow(window_, /*vsync=*/true);
        if (!renderer_) {
            error = "no renderer for the window";
            return false;
        }
        SDL_StopTextInput();  // on only while an input field has focus
        Resize();
        renderer_->PrepareFirstFrame();
        return true;
    }

    void Resize() {
        renderer_->FitWindow();
        dirty_ = true;
        int w = renderer_->width(), h = renderer_->height();
        SDL_GetWindowSize(window_, &windowW_, &windowH_);
        Screen::Current().Resize(w, h);
    }

    /// Window coordinates (SDL's mouse space) to design units.
    Vec2 ToDesign(float x, float y) const {
        const Screen& s = Screen::Current();
        const float sx =
            windowW_ > 0 ? static_cast<float>(s.windowWidth) / static_cast<float>(windowW_) : 1;
        const float sy =
            windowH_ > 0 ? static_cast<float>(s.windowHeight) / static_cast<float>(windowH_) : 1;
        return s.WindowToDesign({x * sx, y * sy});
    }

    void Pump(App& app) {
        auto& events = input::EventSystem::Current();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    app.Quit();
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            Resize();
                            break;
                        case SDL_WINDOWEVENT_EXPOSED:
                            dirty_ = true;
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED:
                            app.SetPaused(true);
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED:
                            app.SetPaused(false);
                            break;
                        case SDL_WINDOWEVENT_LEAVE:
                            events.InjectPointerLeave();
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    events.InjectPointerMove(
                        ToDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (e.button.which == SDL_TOUCH_MOUSEID) break;
                    const Vec2 p =
                        ToDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    if (e.type == SDL_MOUSEBUTTONDOWN) {
                        events.InjectPointerMove(p);
                        events.InjectPointerDown(p, MapButton(e.button.button));
                    } else {
                        events.InjectPointerUp(p, MapButton(e.button.button));
                    }
                    break;
                }
                case SDL_MOUSEWHEEL: {
                    if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
                    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
                    events.InjectScroll(ToDesign(static_cast<float>(mx), static_cast<float>(my)),
                                        {dx, dy});
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    // One pointer: the first finger down until it lifts.
                    if (e.type == SDL_FINGERDOWN && finger_ == kNoFinger)
                        finger_ = e.tfinger.fingerId;
                    if (e.tfinger.fingerId != finger_) break;
                    const Vec2 p = ToDesign(e.tfinger.x * static_cast<float>(windowW_),
                                            e.tfinger.y * static_cast<float>(windowH_));
                    if (e.type == SDL_FINGERDOWN) {
                        events.InjectPointerMove(p);
                        events.InjectPointerDown(p);
                    } else if (e.type == SDL_FINGERMOTION) {
                        events.InjectPointerMove(p);
                    } else {
                        events.InjectPointerUp(p);
                        finger_ = kNoFinger;
                    }
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const input::Key key = MapKey(e.key.keysym.sym);
                    if (key == input::Key::Unknown) break;
                    if (e.type == SDL_KEYDOWN && e.key.repeat && key == input::Key::Escape) break;
                    events.InjectKey(key, e.type == SDL_KEYDOWN);
                    break;
                }
                case SDL_TEXTINPUT:
                    events.InjectText(e.text.text);
                    break;
                case SDL_TEXTEDITING:
                    events.InjectComposition(e.edit.text, e.edit.start);
                    break;
                default:
                    break;
            }
        }
        SyncTextInput(events);
    }

    /// Text input (and the IME) is on only while the selected object takes text.
    void SyncTextInput(input::EventSystem& events) {
        const bool want = events.wantsTextInput();
        if (want && !textInput_) {
            const ui::Rect r = events.textInputRect();
            const Screen& s = Screen::Current();
            const Vec2 tl = s.DesignToWindow({r.xMin(), r.yMax()});
            SDL_Rect rect{static_cast<int>(tl.x), static_cast<int>(tl.y),
                          static_cast<int>(r.width * s.scale),
                          static_cast<int>(r.height * s.scale)};
            SDL_SetTextInputRect(&rect);
            SDL_StartTextInput();
        } else if (!want && textInput_) {
            SDL_StopTextInput();
        }
        textInput_ = want;
    }

    /// Draws what changed since the frame on screen: nothing when the screen stands still,
    /// only the changed area on the software path (an idle board then costs next to nothing).
    void Render(ui::DrawList& list) {
        const ui::Rect canvas{0, 0, Screen::kDesignWidth, Screen::kDesignHeight};
        const ui::FrameChange change = ui::CompareFrames(shown_, list, &canvas);
        changed_ = dirty_ || change.kind != ui::FrameChange::Kind::None;
        if (!changed_) {
            // Whatever differs lies off the canvas: the screen already shows this frame.
            std::swap(shown_, list);
            return;
        }
        const bool partial = !dirty_ && change.kind == ui::FrameChange::Kind::Area;
        const Screen& s = Screen::Current();
        renderer_->Draw(list, {s.viewport.x, s.viewport.y, s.scale}, kBackground,
                        partial ? change.areas : std::vector<ui::Rect>{});
        renderer_->Present();
        std::swap(shown_, list);
        dirty_ = false;
    }

    /// Whether the last frame showed anything new (something may be moving).
    bool changed() const { return changed_; }

    /// A renderer that waits for the display at each present holds every frame to its rate;
    /// frames run back to back only without that wait.
    void SetVSync(bool on) {
        if (on == vsync_) return;
        vsync_ = on;
        renderer_->SetVSync(on);
    }

    /// Sleeps while the application has nothing to do: until its next timed work, input, or
    /// work posted from another thread, and at most `maxSeconds`. Nothing happens when the
    /// next frame is due within a frame's time or the screen just changed (an animation driven
    /// by per-frame updates keeps its frame rate). Returns the seconds slept.
    double SleepWhileIdle(App& app, double maxSeconds, double framePeriod) {
        if (changed_) return 0;
        const double idle = std::min(app.IdleFor(), maxSeconds);
        if (idle < 1.5 * framePeriod) return 0;
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(idle * 1000)));
        const double slept = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                             static_cast<double>(SDL_GetPerformanceFrequency());
        app.Slept(slept);
        return slept;
    }

  private:
    static constexpr SDL_FingerID kNoFinger = -1;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<render::Renderer> renderer_;
    bool videoUp_ = false;
    bool textInput_ = false;
    int windowW_ = 0, windowH_ = 0;
    SDL_FingerID finger_ = kNoFinger;
    bool vsync_ = true;
    bool dirty_ = true;    // the window needs a whole frame whatever the lists say
    bool changed_ = true;  // the last frame drew something
    ui::DrawList shown_;   // what is on screen
};

/// Holds frames to the cap where vsync does not (software GL under Xvfb ignores it).
class FrameCap {
  public:
    explicit FrameCap(int fps) : period_(fps > 0 ? 1.0 / fps : 0) {}
    double period() const { return period_ > 0 ? period_ : 1.0 / 60; }
    /// After a pause of the loop: the next frame is not owed any catching up.
    void Restart() { next_ = 0; }
    /// Until the next frame is due. With `wakeOnEvent`, an event (input, or the wake event of
    /// a post from another thread) ends the wait early: the frame that handles it starts now.
    void Wait(bool wakeOnEvent = false) {
        if (period_ <= 0) return;
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
        double t = now();
        if (next_ == 0 || t - next_ > period_) next_ = t;  // first frame, or far behind: resync
        next_ += period_;
        if (wakeOnEvent) {
            // SDL waits in whole milliseconds; the rest is slept below.
            const int ms = static_cast<int>((next_ - t) * 1000);
            if (ms > 0 && SDL_WaitEventTimeout(nullptr, ms) == 1) {
                next_ = now();
                return;
            }
        }
        // Sleep, never spin: the thread's own sleep is good to a tenth of a millisecond, and a
        // spin through the last milliseconds of each frame cost half the game's CPU.
        while ((t = now()) < next_)
            std::this_thread::sleep_for(std::chrono::duration<double>(next_ - t));
    }

  private:
    double period_;
    double next_ = 0;
};

/// A terminal's interrupt, a kill's TERM and a closed terminal's HUP end the game the way
/// closing its window does: the loop stops, the quit message goes out, the save is written.
/// Only the handler's flag is touched inside the handler.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnQuitSignal(int sig) {
    g_signal.store(sig);
}

class QuitSignals {
  public:
    QuitSignals() {
        g_signal.store(0);
        struct sigaction sa {};
        sa.sa_handler = OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &sa, &old_[i]);
        // A reader that went away must not kill the game before it saves: the write fails
        // instead.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &oldPipe_);
    }
    ~QuitSignals() {
        for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &old_[i], nullptr);
        sigaction(SIGPIPE, &oldPipe_, nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
    static int received() { return g_signal.load(); }

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr size_t kCount = sizeof kSignals / sizeof kSignals[0];
    struct sigaction old_[kCount] {};
    struct sigaction oldPipe_ {};
};

/// Writes `text` to a file of mode 0600, replacing what was there, never through a link.
bool WritePrivateFile(const std::filesystem::path& file, const std::string& text) {
    ::unlink(file.c_str());
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

}  // namespace

bool PreferSoftwareRenderer() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
    return true;
}

std::string RenderScreenshot(const std::string& file) {
    auto renderer = render::Renderer::Offscreen(static_cast<int>(Screen::kDesignWidth),
                                                static_cast<int>(Screen::kDesignHeight));
    if (!renderer) return "no off-screen renderer";
    ui::DrawList list;
    ui::BuildDrawList(list);
    renderer->Draw(list, {0, 0, 1}, kBackground);
    if (!renderer->SavePng(file)) return "couldn't write '" + file + "'";
    return {};
}

int RunGame(const PlatformOptions& o, const std::function<void(App&)>& setup) {
    // One malloc arena for every thread. glibc gives threads that meet the main one in malloc
    // arenas of their own, and memory freed there (the atlas readers' row buffers, the HTTP
    // and server threads' scratch) stays in them: about 2 MB of a 50 MB game. The game's
    // threads allocate little while it runs, so the shared arena's lock costs nothing seen.
    mallopt(M_ARENA_MAX, 1);
    // SDL asks libdbus for the session bus when its audio and video start. Without one, libdbus
    // autolaunches a bus: it forks while the pictures decode on worker threads, and a child that
    // inherits a lock one of them held never reaches exec, so start-up waits on its pipe for
    // ever. Where there is no session bus, none is made up: the connection fails at once.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); !bus || !*bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus", 1);
    QuitSignals signals;
    // SDL's own handlers would turn the signals into a window close only once video is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    AppConfig config;
    // Headless runs are reproducible: a virtual clock stepped by the fixed frame length.
    config.virtualClock = o.headless;
    config.fixedDelta = o.fixedDt > 0 ? o.fixedDt : 1.0 / 60.0;
    App app(config);
    app.startupTrace()->Record("until the application", StartupTrace::ProcessStart(),
                               StartupTrace::Clock::now());
    Console& console = app.console();

    Screen& screen = Screen::Current();
    screen.insetLeft = o.safeLeft;
    screen.insetTop = o.safeTop;
    screen.insetRight = o.safeRight;
    screen.insetBottom = o.safeBottom;
    screen.Resize(static_cast<int>(Screen::kDesignWidth), static_cast<int>(Screen::kDesignHeight));

    if (!o.headless && !HasDisplay()) {
        // Said before the audio device opens: its complaints would bury the reason.
        console.Error(
            "There is no display (neither DISPLAY nor WAYLAND_DISPLAY is set); use --headless");
        return 3;
    }
    if (!o.assets.empty()) resources::Resources::Current().SetRoot(o.assets);
    if (o.beforeWindow) {
        TraceSpan span("before the window");
        o.beforeWindow();
    }
    {
        TraceSpan span("audio device");
        audio::AudioSystem::Current().Open(/*silent=*/o.headless);
    }
    RegisterPlatformTypes(resources::TypeRegistry::Current());
    resources::InstallSceneFileLoader();
    ui::InstallUi(app);

    std::unique_ptr<Window> window;
    if (!o.headless) {
        TraceSpan span("window");
        window = std::make_unique<Window>();
        std::string error;
        if (!window->Open(o, error)) {
            console.Error("The window couldn't be opened (" + error + "); use --headless");
            return 3;
        }
        Window* w = window.get();
        app.AddSystem(FramePhase::Input, [w, &app] { w->Pump(app); });
        app.AddSystem(FramePhase::Render, [w, &app] {
            if (app.sceneSwitchedThisFrame()) return;  // its objects have not started
            ui::DrawList list;
            ui::BuildDrawList(list);
            w->Render(list);
        });
    }

    std::unique_ptr<automation::Transport> transport;
    std::unique_ptr<automation::Automation> automation;
    FrameCap cap(o.headless ? 0 : o.fpsCap);
    // Posts from other threads (HTTP answers, the ad SDK) wake a loop that sleeps.
    const Uint32 wakeEvent = window ? SDL_RegisterEvents(1) : static_cast<Uint32>(-1);
    if (wakeEvent != static_cast<Uint32>(-1)) {
        app.mainThread().SetWakeHook([wakeEvent] {
            SDL_Event e{};
            e.type = wakeEvent;
            SDL_PushEvent(&e);
        });
    }
    auto stepFrame = [&] {
        // The frame loop's edge: what escapes a frame goes to the unhandled-exception handlers
        // and the loop goes on; with none installed it ends the run as before.
        try {
            app.Step();
        } catch (...) {
            if (!app.ReportUnhandledException()) throw;
        }
        const bool backToBack = window && app.stepsBackToBack();
        if (window) window->SetVSync(!backToBack);
        if (backToBack && app.StepDue()) {
            cap.Restart();
            return;
        }
        cap.Wait(/*wakeOnEvent=*/backToBack);
    };
    if (!o.automation.empty()) {
        std::string error;
        transport = automation::Transport::Open(o.automation, error);
        if (!transport) {
            console.Error(error);
            return 2;
        }
        automation = std::make_unique<automation::Automation>(stepFrame, RenderScreenshot);
    }
    // A window at rest sleeps between the frames that have something to do; automation drives
    // frames itself and keeps the steady rate its commands expect.
    const bool sleepWhenIdle = window && !automation && o.sleepWhenIdle;

    if (setup) {
        TraceSpan span("setup");
        setup(app);
    }

    // The port's token: kept in a file only the player can read, for tools that start the game
    // in the background, and printed for whoever started it. The file is written first: a tool
    // that has read the printed line may look for the file at once.
    std::filesystem::path tokenFile;
    if (transport && !transport->token().empty()) {
        if (!Services::DataDir().empty()) {
            tokenFile = Services::DataDir() / "automation.token";
            if (!WritePrivateFile(tokenFile, transport->token() + "\n")) {
                console.Error("Cannot write " + tokenFile.string());
                tokenFile.clear();
            }
        }
        std::fprintf(stderr, "Automation token: %s\n", transport->token().c_str());
        if (o.onAutomationToken) o.onAutomationToken(transport->token());
    }

    if (!o.scene.empty()) {
        if (!app.scenes().Has(o.scene)) {
            console.Error("No scene named '" + o.scene + "'");
            return 2;
        }
        TraceSpan span("first scene " + o.scene);
        app.scenes().LoadScene(o.scene);
    }

    const uint64_t firstFrame = app.frameCount();
    auto limitReached = [&] {
        if (o.frames > 0 && app.frameCount() - firstFrame >= static_cast<uint64_t>(o.frames))
            return true;
        if (o.runSeconds > 0 && app.clock().unscaledTime() >= o.runSeconds - 1e-9) return true;
        return false;
    };
    while (!app.quitRequested() && !limitReached()) {
        if (int sig = QuitSignals::received()) {
            console.Log(std::string("Quitting on ") + sigabbrev_np(sig));
            break;
        }
        if (automation) {
            if (o.headless) {
                // Headless automation runs frames only when a command asks for them.
                auto line = transport->Next(0.5);
                if (!line) {
                    if (transport->closed()) break;
                    continue;
                }
                transport->Answer(automation->HandleLine(*line));
                continue;
            }
            while (auto line = transport->Next(0)) {
                transport->Answer(automation->HandleLine(*line));
                if (app.quitRequested()) break;
            }
            if (app.quitRequested()) break;
        }
        stepFrame();
        if (sleepWhenIdle && !app.quitRequested() &&
            window->SleepWhileIdle(app, kMaxIdleSleep, cap.period()) > 0)
            cap.Restart();
    }
    app.mainThread().SetWakeHook({});

    int code = app.exitCode();
    if (!o.screenshot.empty()) {
        std::string error = RenderScreenshot(o.screenshot);
        if (!error.empty()) {
            console.Error("Screenshot failed: " + error);
            code = 1;
        }
    }
    app.Quit();
    automation.reset();
    transport.reset();
    if (!tokenFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(tokenFile, ec);
    }
    window.reset();
    return code;
}

}  // namespace engine::platform
