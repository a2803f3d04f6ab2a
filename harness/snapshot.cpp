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
    const char* Failure = nullptr;
    ChildProcess Viewer = StartChild(argv[1], {}, Server.Display);
    Display* Dpy = OpenDisplay(Server.Display);
    const Window Win = Dpy ? FindWindow(Dpy, ViewerCaption, 20) : 0;
    if (!Win) {
        Failure = "the viewer showed no window";
    } else {
        const Image Frame = WaitForFirstFrame(Dpy, Win, 20);
        if (Frame.Width == 0 || !(Frame.At(Frame.Width / 2, Frame.Height / 2) == Rgb{102, 102, 102}))
            Failure = "the viewer drew no frame";
        else if (!WritePng(argv[2], Frame))
            Failure = "could not write the PNG";
        FocusWindow(Dpy, Win);
        PressKey(Dpy, "Escape");
        Sync(Dpy);
        WaitChild(Viewer, 5);
    }
    if (Failure)
        std::fprintf(stderr, "pathwick-snapshot: %s\n%s", Failure, ChildOutput(Viewer).c_str());
    if (Dpy)
        CloseDisplay(Dpy);
    StopChild(Viewer);
    StopChild(Server.Process);
    return Failure ? 1 : 0;
}
