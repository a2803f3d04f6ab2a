// The start-up and tear-down of the viewer under test, written once.
#include "xdriver/session.h"

#include <sys/wait.h>

namespace {

std::string Ended(const ChildProcess& Viewer)
{
    const int Status = Viewer.WaitStatus;
    if (WIFEXITED(Status))
        return "; it exited with status " + std::to_string(WEXITSTATUS(Status));
    if (WIFSIGNALED(Status))
        return "; it was killed by signal " + std::to_string(WTERMSIG(Status));
    return "";
}

} // namespace

ViewerSession::ViewerSession(const std::string& ViewerPath, const SessionOptions& Options)
{
    DisplayName = Options.Display;
    if (DisplayName.empty()) {
        Server = StartXServer(Options.ScreenWidth, Options.ScreenHeight);
        DisplayName = Server.Display;
        if (DisplayName.empty()) {
            Failure = Server.Failure;
            return;
        }
    }
    Viewer = StartChild(ViewerPath, Options.Arguments, DisplayName);
    Dpy = OpenDisplay(DisplayName);
    if (!Dpy) {
        Failure = "could not connect to the X server " + DisplayName;
        return;
    }
    // Looked for every millisecond, since each one counts in a snapshot.
    const bool Shown = PollUntil(
        [&] {
            Win = FindWindow(Dpy, ViewerCaption);
            return Win != 0 || !Running(Viewer);
        },
        Options.Seconds, 0.001);
    if (!Shown || !Win) {
        Failure = std::string("the viewer showed no window titled \"") + ViewerCaption + "\"" + Ended(Viewer);
    } else {
        FocusWindow(Dpy, Win);
        Frames = WatchFrames(Dpy, Win);
        if (!Frames.Damage) {
            Failure = "the X server " + DisplayName + " has no DAMAGE extension";
        } else {
            // A frame may have gone by before we watched; the viewer draws
            // the next one at once.
            const double End = Now() + Options.Seconds;
            bool Drawn = false;
            while (!Drawn && WaitForFrames(Dpy, Frames, 1, End - Now())) {
                First = GrabWindow(Dpy, Win);
                Drawn = First.Width > 0 && First.At(First.Width / 2, First.Height / 2) == ViewerBackground;
            }
            if (!Drawn)
                Failure = First.Width ? "the viewer's frames do not show its grey background at the centre"
                                      : "the viewer drew no frame";
        }
    }
    const std::string Said = ChildOutput(Viewer);
    if (!Failure.empty() && !Said.empty())
        Failure += "; it said: " + Said;
}

ViewerSession::~ViewerSession()
{
    if (Dpy)
        CloseDisplay(Dpy);
    StopChild(Viewer);
    StopChild(Server.Process);
}

void ViewerSession::Type(const std::vector<Key>& Keys) const
{
    for (const Key& Pressed : Keys)
        PressKey(Dpy, Pressed);
    Sync(Dpy);
}

Image ViewerSession::PictureAfterKeys(double Seconds) const
{
    // The swap of Mesa's software renderer waits for the server's reply
    // after putting the frame, and the viewer's events come before that
    // reply; so the swap of the first frame reported after the keys returns
    // with all of them read. GLUT hands read events to the viewer once per
    // turn of its loop, in which it may draw twice (a pending redisplay,
    // then the idle callback), so the second frame after that one is the
    // first sure to show every key.
    if (!WaitForFrames(Dpy, Frames, 3, Seconds))
        return {};
    return GrabWindow(Dpy, Win);
}

PictureWait ViewerSession::WaitForPicture(const std::function<bool(const Image&)>& Done, double Seconds,
                                          double SteadyFor) const
{
    return ::WaitForPicture(Dpy, Win, Done, Seconds, SteadyFor);
}

int ViewerSession::Quit(double Seconds, const std::function<void()>& Meanwhile)
{
    PressKey(Dpy, {"Escape"});
    Sync(Dpy);
    if (Meanwhile)
        Meanwhile();
    return WaitChild(Viewer, Seconds);
}

std::string ViewerSession::Output() const { return ChildOutput(Viewer); }
