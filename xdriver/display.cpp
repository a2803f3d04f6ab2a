// Xlib, XTEST, DAMAGE and Xvfb plumbing.
#include "xdriver/display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A window may vanish between two requests (it is the viewer's); report, don't exit.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

// The child gets the pipe's write end by number for -displayfd, and the call blocks on the read
// end until a number or end of file comes. Test Display for success: if the pipe can't be made,
// Failure is empty as well.
XServer StartXServer(int ScreenWidth, int ScreenHeight)
{
    XServer Server;
    int Ready[2];
    if (pipe(Ready) != 0)
        return Server;
    const std::string Screen = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
    Server.Process = StartChild(
        "Xvfb", {"-displayfd", std::to_string(Ready[1]), "-screen", "0", Screen, "-nolisten", "tcp", "-noreset"}, "",
        Ready[1]);
    // Our copy of the write end has to go before the read below; while it stayed open, an Xvfb
    // that exits without writing a number would never give end of file.
    close(Ready[1]);
    if (Server.Process.ExecError) {
        close(Ready[0]);
        Server.Failure = Server.Process.ExecError == ENOENT
            ? "Xvfb is not installed (apt-get install xvfb)"
            : std::string("could not run Xvfb: ") + std::strerror(Server.Process.ExecError);
        return Server;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string Number;
    char C;
    // Output of "99" and a newline makes Display ":99"; end of file or a read error also ends the
    // loop, with whatever has been read.
    while (read(Ready[0], &C, 1) == 1 && C != '\n')
        Number += C;
    close(Ready[0]);
    if (!Number.empty()) {
        Server.Display = ":" + Number;
    } else {
        // Failure holds one line, so only the output's first is kept; without a newline, find
        // gives npos and substr keeps it all.
        std::string Said = ChildOutput(Server.Process);
        Said = Said.substr(0, Said.find('\n'));
        Server.Failure = "Xvfb did not start" + (Said.empty() ? "" : ": " + Said);
        StopChild(Server.Process);
    }
    return Server;
}

Display* OpenDisplay(const std::string& Name)
{
    // Xlib keeps one error handler for the whole process, so this applies to every connection, not
    // just the one opened here.
    XSetErrorHandler(IgnoreXError);
    return XOpenDisplay(Name.c_str());
}

void CloseDisplay(Display* Dpy) { XCloseDisplay(Dpy); }

std::string WindowTitle(Display* Dpy, Window Win)
{
    char* Name = nullptr;
    std::string Title;
    // Xlib allocates the name, so it is copied and then freed. A window without a title, or
    // already gone, gives an empty string.
    if (XFetchName(Dpy, Win, &Name) && Name) {
        Title = Name;
        XFree(Name);
    }
    return Title;
}

Window FindWindow(Display* Dpy, const std::string& Title)
{
    Window Root, Parent, *Children = nullptr;
    unsigned Count = 0;
    Window Found = 0;
    // Only direct children of the root are searched. XQueryTree lists them from bottom to top, so
    // among windows with the same title the lowest viewable one is found.
    if (XQueryTree(Dpy, DefaultRootWindow(Dpy), &Root, &Parent, &Children, &Count)) {
        for (unsigned i = 0; i < Count && !Found; ++i) {
            XWindowAttributes Attributes;
            if (WindowTitle(Dpy, Children[i]) == Title && XGetWindowAttributes(Dpy, Children[i], &Attributes) &&
                Attributes.map_state == IsViewable)
                Found = Children[i];
        }
        XFree(Children);
    }
    return Found;
}

void FocusWindow(Display* Dpy, Window Win)
{
    XWindowAttributes Attributes;
    XGetWindowAttributes(Dpy, Win, &Attributes);
    // With None as the source window the pointer moves wherever it was, to a position counted from
    // the window's own corner.
    XWarpPointer(Dpy, None, Win, 0, 0, 0, 0, Attributes.width / 2, Attributes.height / 2);
    XSetInputFocus(Dpy, Win, RevertToPointerRoot, CurrentTime);
    // Returns only once the server has handled the focus change, so keys pressed afterwards go to
    // this window.
    XSync(Dpy, False);
}

// Name is an X keysym name, turned into the key code of the current keyboard mapping. The events
// may still be in Xlib's output buffer on return; Sync, or the XSync that begins WaitForFrames,
// sends them.
void PressKey(Display* Dpy, const Key& Pressed)
{
    const KeyCode ShiftCode = XKeysymToKeycode(Dpy, XK_Shift_L);
    const KeyCode Code = XKeysymToKeycode(Dpy, XStringToKeysym(Pressed.Name.c_str()));
    if (Pressed.Shift)
        XTestFakeKeyEvent(Dpy, ShiftCode, True, CurrentTime);
    XTestFakeKeyEvent(Dpy, Code, True, CurrentTime);
    XTestFakeKeyEvent(Dpy, Code, False, CurrentTime);
    if (Pressed.Shift)
        XTestFakeKeyEvent(Dpy, ShiftCode, False, CurrentTime);
}

void Sync(Display* Dpy) { XSync(Dpy, False); }

WindowGeometry GetGeometry(Display* Dpy, Window Win)
{
    WindowGeometry Geometry;
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(Dpy, Win, &Attributes))
        return Geometry;
    Window Child;
    // The attributes give a position relative to the parent window, so the window's own corner (0,
    // 0) is translated to root coordinates instead.
    XTranslateCoordinates(Dpy, Win, DefaultRootWindow(Dpy), 0, 0, &Geometry.X, &Geometry.Y, &Child);
    Geometry.Width = Attributes.width;
    Geometry.Height = Attributes.height;
    return Geometry;
}

void ResizeWindow(Display* Dpy, Window Win, int Width, int Height)
{
    XResizeWindow(Dpy, Win, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    XSync(Dpy, False);
}

// Size and pixels are filled in only after XGetImage has succeeded, so a Width of 0 marks every
// failure; WaitForPicture relies on that.
Image GrabWindow(Display* Dpy, Window Win)
{
    Image Picture;
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(Dpy, Win, &Attributes))
        return Picture;
    XImage* Raw = XGetImage(Dpy, Win, 0, 0, static_cast<unsigned>(Attributes.width),
                            static_cast<unsigned>(Attributes.height), AllPlanes, ZPixmap);
    if (!Raw)
        return Picture;
    Picture.Width = Attributes.width;
    Picture.Height = Attributes.height;
    Picture.Pixels.reserve(static_cast<size_t>(Picture.Width) * Picture.Height);
    // Each channel's mask gives where its 8 bits sit in the pixel.
    auto ShiftOf = [](unsigned long Mask) {
        // Counts the zero bits below the mask: 0xff0000 gives 16. The test for a zero mask keeps
        // the loop from running forever.
        int Shift = 0;
        while (Mask && !(Mask & 1)) {
            Mask >>= 1;
            ++Shift;
        }
        return Shift;
    };
    const int Shifts[3] = {ShiftOf(Raw->red_mask), ShiftOf(Raw->green_mask), ShiftOf(Raw->blue_mask)};
    // 32-bit pixels in this machine's byte order are read in place, which is
    // many times faster than XGetPixel for each.
    const uint32_t One = 1;
    // The lowest-addressed byte of the number 1 is 1 on a little-endian machine and 0 on a
    // big-endian one.
    uint8_t First;
    std::memcpy(&First, &One, 1);
    const bool InPlace = Raw->bits_per_pixel == 32 && Raw->byte_order == (First ? LSBFirst : MSBFirst);
    for (int Y = 0; Y < Picture.Height; ++Y)
        for (int X = 0; X < Picture.Width; ++X) {
            unsigned long Pixel;
            if (InPlace) {
                uint32_t Word;
                // Rows start bytes_per_line apart, which may include padding; memcpy reads the
                // word without any demand on its alignment.
                std::memcpy(&Word,
                            Raw->data + static_cast<size_t>(Y) * Raw->bytes_per_line + 4 * static_cast<size_t>(X), 4);
                Pixel = Word;
            } else {
                Pixel = XGetPixel(Raw, X, Y);
            }
            // The cast keeps the low 8 bits: with shifts 16, 8 and 0, pixel 0x123456 becomes 0x12,
            // 0x34, 0x56.
            Picture.Pixels.push_back({static_cast<uint8_t>(Pixel >> Shifts[0]),
                                      static_cast<uint8_t>(Pixel >> Shifts[1]),
                                      static_cast<uint8_t>(Pixel >> Shifts[2])});
        }
    XDestroyImage(Raw);
    return Picture;
}

PictureWait WaitForPicture(Display* Dpy, Window Win, const std::function<bool(const Image&)>& Done, double Seconds,
                           double SteadyFor)
{
    PictureWait Wait;
    double Since = -1; // when `Done` began to hold without a break
    Wait.Met = PollUntil(
        [&] {
            Wait.Last = GrabWindow(Dpy, Win);
            // A failed grab counts as a miss and restarts the steady period, just as a picture
            // that `Done` rejects does.
            if (Wait.Last.Width == 0 || !Done(Wait.Last)) {
                Since = -1;
                return false;
            }
            if (Since < 0)
                Since = Now();
            // With SteadyFor 0 the first match is enough. With 0.5, matches at 1.0, 1.2 and 1.6
            // seconds end the wait at 1.6, unless a grab between them missed.
            return Now() - Since >= SteadyFor;
        },
        Seconds, 0);
    return Wait;
}

FrameWatch WatchFrames(Display* Dpy, Window Win)
{
    FrameWatch Watch;
    int ErrorBase = 0;
    // Without the extension Damage stays 0, and WaitForFrames then returns false at once.
    if (!XDamageQueryExtension(Dpy, &Watch.EventBase, &ErrorBase))
        return Watch;
    // Each request that draws into the window is reported on its own.
    Watch.Damage = XDamageCreate(Dpy, Win, XDamageReportRawRectangles);
    Watch.Win = Win;
    // Asks for the unmap and destroy events by which WaitForFrames notices that the window has
    // gone.
    XSelectInput(Dpy, Win, StructureNotifyMask);
    XSync(Dpy, False);
    return Watch;
}

bool WaitForFrames(Display* Dpy, const FrameWatch& Watch, int Count, double Seconds)
{
    if (!Watch.Damage)
        return false;
    // What the server reported before it handled our last request is older
    // than that request: drop it, and count only what comes after.
    XSync(Dpy, False);
    XEvent Event;
    // Takes out damage events only; an unmap or destroy already queued stays there and still ends
    // the wait below.
    while (XCheckTypedEvent(Dpy, Watch.EventBase + XDamageNotify, &Event)) { }
    const double End = Now() + Seconds;
    int Frames = 0;
    while (Frames < Count) {
        // Polling is right only when Xlib's queue is empty: events it has already read from the
        // connection would not wake poll.
        if (!XPending(Dpy)) {
            const double Left = End - Now();
            if (Left <= 0)
                return false;
            pollfd Connection = {ConnectionNumber(Dpy), POLLIN, 0};
            // The added millisecond makes up for the cast rounding down: 0.0004 seconds left waits
            // 1 ms instead of spinning at 0. After a signal the loop goes round and works out the
            // time left again.
            if (poll(&Connection, 1, static_cast<int>(Left * 1000) + 1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        XNextEvent(Dpy, &Event);
        if (Event.type == Watch.EventBase + XDamageNotify) {
            // A frame's swap is one request; `more` is set on all but its last rectangle.
            Frames += !reinterpret_cast<const XDamageNotifyEvent&>(Event).more;
        } else if ((Event.type == DestroyNotify || Event.type == UnmapNotify) && Event.xany.window == Watch.Win) {
            return false;
        }
    }
    return true;
}
