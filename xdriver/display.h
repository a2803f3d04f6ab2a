// A virtual X server and what a user does on it: find a window, focus it,
// press keys through XTEST, resize it, and read its pixels back; and the
// frames a window is given, as the X Damage extension reports them.
#pragma once

#include "xdriver/image.h"
#include "xdriver/keys.h"
#include "xdriver/process.h"

#include <functional>
#include <string>

// Xlib's own types, declared here so that users need not include Xlib, whose
// macros (None, Status, Bool) collide with ordinary C++ names.
typedef struct _XDisplay Display; // NOLINT(bugprone-reserved-identifier): Xlib's own name
typedef unsigned long Window;

struct XServer {
    ChildProcess Process;
    std::string Display; // ":N"
    std::string Failure; // why it did not start, in one line
};

// Starts Xvfb on the first free display number; empty Display if it failed.
XServer StartXServer(int ScreenWidth = 1280, int ScreenHeight = 1024);

// Connects to `Name`, with X errors ignored rather than fatal; null on failure.
Display* OpenDisplay(const std::string& Name);
void CloseDisplay(Display* Dpy);

// The mapped top-level window with this exact title, now; 0 if there is none.
Window FindWindow(Display* Dpy, const std::string& Title);

// The window's current title (WM_NAME).
std::string WindowTitle(Display* Dpy, Window Win);

// Gives the window the keyboard focus, as clicking into it would.
void FocusWindow(Display* Dpy, Window Win);

// Presses and releases the key, with Shift held around it if asked.
void PressKey(Display* Dpy, const Key& Pressed);

// Waits until the X server has handled every request sent so far.
void Sync(Display* Dpy);

// Where the window is on the screen and its client size, in pixels.
struct WindowGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
WindowGeometry GetGeometry(Display* Dpy, Window Win);

// Asks the X server for a new client size, as a window manager would.
void ResizeWindow(Display* Dpy, Window Win, int Width, int Height);

// The window's contents as the X server holds them now; empty if unreadable.
Image GrabWindow(Display* Dpy, Window Win);

struct PictureWait {
    bool Met = false;
    Image Last; // the last grab, met or not
};

// Grabs the window until `Done` has held for every grab over `SteadyFor`
// seconds (for one grab when 0), or `Seconds` pass.
PictureWait WaitForPicture(Display* Dpy, Window Win, const std::function<bool(const Image&)>& Done, double Seconds,
                           double SteadyFor = 0);

// The frames drawn into one window, counted from DAMAGE reports.
struct FrameWatch {
    unsigned long Damage = 0; // 0 if the server has no DAMAGE extension
    int EventBase = 0;
    Window Win = 0;
};

// Starts counting the frames drawn into `Win`.
FrameWatch WatchFrames(Display* Dpy, Window Win);

// Waits until the server has handled every request sent so far (the keys
// typed, say), then until `Count` more frames have been drawn into the
// window. False if the window was unmapped or destroyed, or `Seconds` passed.
bool WaitForFrames(Display* Dpy, const FrameWatch& Watch, int Count, double Seconds);
