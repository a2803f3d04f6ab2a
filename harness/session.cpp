// The start-up and tear-down of the viewer under test, written once.
#include "harness/session.h"

#include <sys/wait.h>

namespace {

// Turns the recorded wait status into a clause for a failure message. A status that is neither an
// exit nor a death by signal adds nothing.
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

// Errors are reported through Failure, not thrown. The two early returns leave Win unset, so a
// caller must check Failure before typing or grabbing.
ViewerSession::ViewerSession(const std::string& ViewerPath, const SessionOptions& Options)
{
    DisplayName = Options.Display;
    if (DisplayName.empty()) {
        Server = StartXServer(Options.ScreenWidth, Options.ScreenHeight);
        DisplayName = Server.Display;
        if (DisplayName.empty()) {
            Failure = "could not start Xvfb (Debian package xvfb)";
            return;
        }
    }
    Viewer = StartChild(ViewerPath, Options.Arguments, DisplayName);
    Dpy = OpenDisplay(DisplayName);
    if (!Dpy) {
        Failure = "could not connect to the X server " + DisplayName;
        return;
    }
    const bool Shown = PollUntil(
        [&] {
            // Also stops when the viewer has ended, so an early exit is reported at once instead
            // of after the full Seconds. Shown can therefore be true while Win is still 0.
            Win = FindWindow(Dpy, ViewerCaption);
            return Win != 0 || !Running(Viewer);
        },
        Options.Seconds);
    if (!Shown || !Win) {
        Failure = std::string("the viewer showed no window titled \"") + ViewerCaption + "\"" + Ended(Viewer);
    } else {
        FocusWindow(Dpy, Win);
        // This is the member function, which uses Dpy and Win, so both must be set by now.
        const PictureWait Frame = WaitForPicture(
            [](const Image& P) { return P.At(P.Width / 2, P.Height / 2) == ViewerBackground; }, Options.Seconds);
        First = Frame.Last;
        if (!Frame.Met)
            Failure = First.Width ? "the viewer drew no frame" : "the viewer's window could not be read back";
    }
    // Must be read here, while the child's output still exists: StopChild drops it.
    const std::string Said = ChildOutput(Viewer);
    if (!Failure.empty() && !Said.empty())
        Failure += "; it said: " + Said;
}

ViewerSession::~ViewerSession()
{
    if (Dpy)
        CloseDisplay(Dpy);
    // The viewer goes before the X server it is connected to.
    StopChild(Viewer);
    StopChild(Server.Process);
}

void ViewerSession::Type(const std::vector<Key>& Keys) const
{
    for (const Key& Pressed : Keys)
        PressKey(Dpy, Pressed);
    // Waits for the X server only; the viewer may not have acted on the keys yet.
    Sync(Dpy);
}

PictureWait ViewerSession::WaitForPicture(const std::function<bool(const Image&)>& Done, double Seconds,
                                          double SteadyFor) const
{
    // The leading :: is needed, as the plain name would find this member instead of the free
    // function.
    return ::WaitForPicture(Dpy, Win, Done, Seconds, SteadyFor);
}

int ViewerSession::Quit(double Seconds)
{
    PressKey(Dpy, {"Escape"});
    Sync(Dpy);
    // On a time-out the viewer is left running for the destructor to stop.
    return WaitChild(Viewer, Seconds);
}

std::string ViewerSession::Output() const { return ChildOutput(Viewer); }
