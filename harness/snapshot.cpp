// pathwick-snapshot VIEWER OUTPUT.png: runs the viewer in a virtual X server of
// its own, waits for its first frame, saves the window as a PNG and quits it
// with Escape. Exit status 0 only if all of that worked.
#include "harness/xharness.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s VIEWER OUTPUT.png\n", argv[0]);
        return 2;
    }
    XServer Server = StartXServer();
    if (Server.Display.empty()) {
        std::fprintf(stderr, "pathwick-snapshot: could not start Xvfb (is the xvfb package installed?)\n");
        return 1;
    }
    int ExitCode = 1;
    ChildProcess Viewer = StartChild(argv[1], {}, Server.Display);
    Display* Dpy = OpenDisplay(Server.Display);
    const Window Win = Dpy ? FindWindow(Dpy, "A Pathwick OpenGL Window", 20) : 0;
    if (Win) {
        // The first frame is in once the grey background shows at the centre.
        const Rgb Grey = {102, 102, 102};
        Image Frame;
        for (const double End = Now() + 20; Now() < End;) {
            Frame = GrabWindow(Dpy, Win);
            if (Frame.Width > 0 && Frame.At(Frame.Width / 2, Frame.Height / 2) == Grey)
                break;
        }
        if (WritePng(argv[2], Frame))
            ExitCode = 0;
        FocusWindow(Dpy, Win);
        PressKey(Dpy, "Escape");
        Sync(Dpy);
        WaitChild(Viewer, 5);
    }
    if (ExitCode != 0)
        std::fprintf(stderr, "pathwick-snapshot: the viewer showed no window%s\n%s", Win ? " frame" : "",
                     ChildOutput(Viewer).c_str());
    if (Dpy)
        CloseDisplay(Dpy);
    StopChild(Viewer);
    StopChild(Server.Process);
    return ExitCode;
}
