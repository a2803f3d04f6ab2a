// One run of the viewer under test, from start to end: its own Xvfb (or one
// it is given), the viewer on it, its window found and focused, the first
// frame drawn; the destructor stops both, however the test ended.
#pragma once

#include "xdriver/display.h"

#include <string>
#include <vector>

// How the viewer is found on screen, and what its first frame shows first.
constexpr const char* ViewerCaption = "A Pathwick OpenGL Window";
constexpr Rgb ViewerBackground = {102, 102, 102};

struct SessionOptions {
    std::vector<std::string> Arguments; // given to the viewer
    int ScreenWidth = 1280, ScreenHeight = 1024;
    std::string Display; // an X server to use; empty: start one of our own
    double Seconds = 30; // for each step of the start-up
};

struct ViewerSession {
    ViewerSession(const std::string& Viewer, const SessionOptions& Options = {});
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    // Empty once the first frame is in; otherwise the step that failed, with
    // what the viewer printed.
    std::string Failure;
    XServer Server; // ours, if we started one
    std::string DisplayName;
    ChildProcess Viewer;
    Display* Dpy = nullptr;
    Window Win = 0;
    FrameWatch Frames; // the frames drawn into Win
    Image First;

    // Types the keys and waits until the X server has sent them on.
    void Type(const std::vector<Key>& Keys) const;

    // The window once the viewer has drawn a whole frame after every key
    // typed so far; an empty image if the window went away or `Seconds` passed.
    Image PictureAfterKeys(double Seconds = 15) const;

    PictureWait WaitForPicture(const std::function<bool(const Image&)>& Done, double Seconds = 15,
                               double SteadyFor = 0) const;

    // Presses Escape and runs `Meanwhile`, if given, while the viewer ends;
    // the viewer's wait status, or -1 if it still runs after `Seconds`.
    int Quit(double Seconds = 20, const std::function<void()>& Meanwhile = {});

    // What the viewer has written to its stdout and stderr.
    std::string Output() const;
};
