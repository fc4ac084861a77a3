#include "tools/vst3_check/EditorCheck.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#include "pluginterfaces/gui/iplugview.h"
#pragma GCC diagnostic pop

#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
namespace Linux
{
    DEF_CLASS_IID (IRunLoop)
}
} // namespace Steinberg

namespace kavi::vst3check
{
namespace
{
    using clock = std::chrono::steady_clock;

    /** The host's frame around the editor and its run loop: the plug-in
        registers file descriptors and timers, and `run` services them on the
        calling thread, as a host's UI loop does. */
    class PlugFrame final : public IPlugFrame,
                            public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPlugFrame::iid))
            {
                addRef();
                *obj = static_cast<IPlugFrame*> (this);
                return kResultOk;
            }
            if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            {
                addRef();
                *obj = static_cast<Linux::IRunLoop*> (this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        KAVI_VST3_REFCOUNT

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            ++resizeRequests;
            if (view == nullptr || newSize == nullptr)
                return kInvalidArgument;
            return view->onSize (newSize);
        }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;
            handlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            for (auto it = handlers.begin(); it != handlers.end();)
                it = it->handler == handler ? handlers.erase (it) : it + 1;
            return kResultTrue;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
        {
            if (handler == nullptr || milliseconds == 0)
                return kInvalidArgument;
            timers.push_back ({ handler, std::chrono::milliseconds (milliseconds), clock::now() + std::chrono::milliseconds (milliseconds) });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            for (auto it = timers.begin(); it != timers.end();)
                it = it->handler == handler ? timers.erase (it) : it + 1;
            return kResultTrue;
        }

        /** Services the registered descriptors and timers for a while. */
        void run (std::chrono::milliseconds duration)
        {
            const auto end = clock::now() + duration;
            while (clock::now() < end)
            {
                std::vector<pollfd> fds;
                for (auto& h : handlers)
                    fds.push_back ({ h.fd, POLLIN, 0 });

                if (fds.empty())
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                else
                    ::poll (fds.data(), (nfds_t) fds.size(), 5);

                // A callback may change the registrations: each ready
                // descriptor is looked up again before its handler is called.
                for (auto& p : fds)
                {
                    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                        continue;
                    for (auto& h : std::vector<Handler> (handlers))
                        if (h.fd == p.fd && isRegistered (h))
                            h.handler->onFDIsSet (h.fd);
                }

                const auto now = clock::now();
                for (auto& t : std::vector<Timer> (timers))
                {
                    if (now < t.due || ! isRegistered (t.handler))
                        continue;
                    t.handler->onTimer();
                    for (auto& live : timers)
                        if (live.handler == t.handler)
                            live.due = now + live.interval;
                }
            }
        }

        bool isIdle() const { return handlers.empty() && timers.empty(); }
        int resizeRequests = 0;

    private:
        struct Handler
        {
            Linux::IEventHandler* handler;
            Linux::FileDescriptor fd;
        };
        struct Timer
        {
            Linux::ITimerHandler* handler;
            std::chrono::milliseconds interval;
            clock::time_point due;
        };

        bool isRegistered (const Handler& h) const
        {
            for (auto& live : handlers)
                if (live.handler == h.handler && live.fd == h.fd)
                    return true;
            return false;
        }
        bool isRegistered (Linux::ITimerHandler* handler) const
        {
            for (auto& live : timers)
                if (live.handler == handler)
                    return true;
            return false;
        }

        std::vector<Handler> handlers;
        std::vector<Timer> timers;
    };

    /** X protocol errors seen while the editor was shown. Like the toolkits
        hosts are built on, the checker's handler records them instead of
        ending the process (Xlib's default). */
    struct XErrors
    {
        static inline int count = 0;
        static inline std::string first;

        static int record (Display* display, XErrorEvent* event)
        {
            if (count++ == 0)
            {
                char text[128] = {};
                XGetErrorText (display, event->error_code, text, sizeof (text));
                first = std::string (text) + " in request " + std::to_string ((int) event->request_code);
            }
            return 0;
        }
    };

    /** The checker's own connection to the X server, opened before the
        plug-in is loaded and kept for the whole run. */
    Display* hostDisplay = nullptr;
    XErrorHandler previousHandler = nullptr;

    /** A mapped top-level X11 window that the editor is embedded in. */
    struct HostWindow
    {
        Display* display = hostDisplay;
        Window window = 0;

        HostWindow()
        {
            if (display == nullptr)
                return;
            const int screen = DefaultScreen (display);
            window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 1400, 1000, 0,
                                          BlackPixel (display, screen), BlackPixel (display, screen));
            XMapWindow (display, window);
            XFlush (display);
        }

        ~HostWindow()
        {
            if (display == nullptr)
                return;
            XDestroyWindow (display, window);
            XSync (display, False);
        }
    };
} // namespace

void prepareHostDisplay()
{
    if (hostDisplay != nullptr)
        return;
    hostDisplay = XOpenDisplay (nullptr);
    if (hostDisplay == nullptr)
        return;
    previousHandler = XSetErrorHandler (&XErrors::record);

    // The atoms a desktop's window manager defines. A bare X server (a test
    // display) has none of them, and toolkits that look them up once, when
    // they start, would then send requests naming no atom.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                              "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
        XInternAtom (hostDisplay, name, False);
    XSync (hostDisplay, False);
}

void closeHostDisplay()
{
    if (hostDisplay == nullptr)
        return;
    XCloseDisplay (hostDisplay);
    hostDisplay = nullptr;
    XSetErrorHandler (previousHandler);
}

void checkEditor (Vst::IEditController& controller, const EditorReport& report)
{
    const auto open = [&] () -> Ref<IPlugView> { return Ref<IPlugView> (controller.createView (Vst::ViewType::kEditor)); };

    auto view = open();
    report ("editor.create", view ? "" : "createView(\"editor\") gave no view", false);
    if (! view)
        return;

    report ("editor.platform",
            view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue ? "" : "X11EmbedWindowID is not supported", false);

    ViewRect size {};
    const auto r = view->getSize (&size);
    std::string problem;
    if (r != kResultOk)
        problem = "getSize failed";
    else if (size.getWidth() < 820 || size.getHeight() < 700)
        problem = format ("the editor opens at %d x %d, below 820 x 700", size.getWidth(), size.getHeight());
    report ("editor.size", problem, false);
    report ("editor.size", format ("opens at %d x %d", size.getWidth(), size.getHeight()), true);

    {
        ViewRect tiny { 0, 0, 100, 100 };
        problem.clear();
        if (view->canResize() != kResultTrue)
            problem = "canResize is not true";
        else if (view->checkSizeConstraint (&tiny) != kResultTrue && (tiny.getWidth() < 820 || tiny.getHeight() < 700))
            problem = format ("a 100 x 100 request is not raised to the minimum (%d x %d)", tiny.getWidth(), tiny.getHeight());
        else if (tiny.getWidth() < 820 || tiny.getHeight() < 700)
            problem = format ("checkSizeConstraint allows %d x %d, below 820 x 700", tiny.getWidth(), tiny.getHeight());
        report ("editor.size_constraint", problem, false);
    }

    HostWindow window;
    if (window.display == nullptr)
    {
        report ("editor.attach", "skipped: no X display to embed the editor in", true);
        return;
    }

    for (int round = 0; round < 3; ++round)
    {
        if (round > 0)
        {
            view = open();
            if (! view)
            {
                report ("editor.reopen", "createView gave no view when opened again", false);
                return;
            }
        }

        auto frame = makeRef<PlugFrame>();
        view->setFrame (frame.get());
        const auto attached = view->attached (reinterpret_cast<void*> (window.window), kPlatformTypeX11EmbedWindowID);
        report (round == 0 ? "editor.attach" : "editor.reopen", attached == kResultTrue ? "" : "attached did not succeed", false);
        frame->run (std::chrono::milliseconds (round == 0 ? 1500 : 400));

        if (round == 0)
        {
            ViewRect wanted { 0, 0, 1100, 820 };
            problem.clear();
            if (view->onSize (&wanted) != kResultTrue)
                problem = "onSize of 1100 x 820 was refused";
            frame->run (std::chrono::milliseconds (300));
            ViewRect now {};
            if (problem.empty() && (view->getSize (&now) != kResultOk || now.getWidth() != 1100 || now.getHeight() != 820))
                problem = format ("after onSize the editor reports %d x %d", now.getWidth(), now.getHeight());
            report ("editor.resize", problem, false);
        }

        const auto removed = view->removed();
        frame->run (std::chrono::milliseconds (100));
        view->setFrame (nullptr);
        problem = removed == kResultOk || removed == kResultTrue ? "" : "removed did not succeed";
        if (problem.empty() && ! frame->isIdle())
            problem = "the editor left file descriptors or timers registered with the host's run loop";
        report (round == 0 ? "editor.remove" : "editor.reopen", problem, false);
        view.reset();
    }

    report ("editor.x_errors",
            XErrors::count == 0 ? std::string()
                                : std::to_string (XErrors::count) + " X error(s) while the editor was shown, the first: " + XErrors::first,
            false);
}
} // namespace kavi::vst3check
