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
    const Window Win = Dpy ? FindWindow(Dpy, ViewerCaption, 20) : 0;
    if (Win) {
        if (WritePng(argv[2], WaitForFirstFrame(Dpy, Win, 20)))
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
