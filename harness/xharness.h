// Drives the real viewer from outside, as a user would: starts a virtual X
// server, launches pathwick on it, presses keys through XTEST and reads the
// window's pixels back from the server. Used by the window tests, the
// benchmarks and the headless run; it never reaches into the viewer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Xlib's own types, declared here so that users need not include Xlib, whose
// macros (None, Status, Bool) collide with ordinary C++ names.
typedef struct _XDisplay Display; // NOLINT(bugprone-reserved-identifier): Xlib's own name
typedef unsigned long Window;

// A child process whose standard output and error go to an in-memory file.
struct ChildProcess {
    pid_t Pid = -1;
    int OutputFd = -1; // what the child wrote to stdout and stderr
};

struct XServer {
    ChildProcess Process;
    std::string Display; // ":N"
};

struct Rgb {
    uint8_t R, G, B;
    bool operator==(const Rgb& Other) const { return R == Other.R && G == Other.G && B == Other.B; }
};

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<Rgb> Pixels; // row-major, top row first
    Rgb At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};

// Starts Xvfb on the first free display number; empty Display if it failed.
XServer StartXServer(int ScreenWidth = 1280, int ScreenHeight = 1024);

// Starts `Program` with `Arguments` on `Display`. Children die with the caller.
ChildProcess StartChild(const std::string& Program, const std::vector<std::string>& Arguments,
                        const std::string& Display);

// Waits up to `Seconds` for the child to end; its wait status, or -1 on time-out.
int WaitChild(ChildProcess& Child, double Seconds);

// Ends the child (SIGTERM, then SIGKILL) if it still runs, reaps it, and
// drops its output; read ChildOutput first.
void StopChild(ChildProcess& Child);

// Everything the child has written to its stdout and stderr so far.
std::string ChildOutput(const ChildProcess& Child);

// The viewer's window caption, to find it by.
constexpr const char* ViewerCaption = "A Pathwick OpenGL Window";

// Connects to `Name`, with X errors ignored rather than fatal; null on failure.
Display* OpenDisplay(const std::string& Name);

// The mapped top-level window with this exact title, waiting up to `Seconds`; 0 if none.
Window FindWindow(Display* Dpy, const std::string& Title, double Seconds);

// The window's current title (WM_NAME).
std::string WindowTitle(Display* Dpy, Window Win);

// Gives the window the keyboard focus, as clicking into it would.
void FocusWindow(Display* Dpy, Window Win);

// Presses and releases the key named `KeyName` as X names keys ("q",
// "Escape", "Left", "space"), with Shift held if asked.
void PressKey(Display* Dpy, const std::string& KeyName, bool Shift = false);

// Waits until the X server has handled every request sent so far.
void Sync(Display* Dpy);

void CloseDisplay(Display* Dpy);

// Where the window is on the screen and its client size, in pixels.
struct WindowGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
WindowGeometry GetGeometry(Display* Dpy, Window Win);

// Asks the X server for a new client size, as a window manager would.
void ResizeWindow(Display* Dpy, Window Win, int Width, int Height);

// The window's contents as the X server holds them now.
Image GrabWindow(Display* Dpy, Window Win);

// Grabs the window until `Done` holds for a grab or `Seconds` pass; the last grab.
Image WaitForPicture(Display* Dpy, Window Win, const std::function<bool(const Image&)>& Done, double Seconds);

// Grabs the window until its first frame is in (the grey background shows at
// the centre) or `Seconds` pass; the last grab.
Image WaitForFirstFrame(Display* Dpy, Window Win, double Seconds);

// Seconds on a monotonic clock.
double Now();

// Writes an 8-bit RGB PNG; false on failure.
bool WritePng(const std::string& Path, const Image& Picture);
