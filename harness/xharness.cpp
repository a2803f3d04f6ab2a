// Process, X server, key and pixel plumbing for driving the viewer from outside.
#include "harness/xharness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Starts child processes, reads back what they print, and acts as an X client that types keys into
// a window and copies its pixels. StartXServer and StartChild both go through Spawn; the display
// name from the first is what the second and OpenDisplay take. A ChildProcess carries the state
// between calls: Pid turns to -1 once the child is reaped and OutputFd once its output is closed.
// The timed waits poll against a deadline from Now, a steady clock that changes to the system time
// do not move.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

namespace {

// A window may vanish between two requests (it is the viewer's); report, don't exit.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// fork and exec with the child's output in a memfd; `Extra` is a descriptor
// handed on to the child, or -1.
ChildProcess Spawn(const std::vector<std::string>& Command, const std::string& Display, int Extra)
{
    ChildProcess Child;
    // A file, unlike a pipe, never fills up and blocks a child whose output nobody is reading yet.
    Child.OutputFd = memfd_create("child-output", 0);
    const pid_t Parent = getpid();
    Child.Pid = fork();
    if (Child.Pid == 0) {
        // The death signal covers only a parent that dies after this call. If it died between fork
        // and here, the child already has another parent, which the getppid test catches.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != Parent)
            _exit(127);
        dup2(Child.OutputFd, 1);
        dup2(Child.OutputFd, 2);
        const int Null = open("/dev/null", O_RDONLY);
        dup2(Null, 0);
        // Drops what the child inherited, including the pipe's read end and the spare numbers of
        // the memfd and /dev/null; descriptors 1 and 2 keep the memfd open.
        for (int Fd = 3; Fd < 1024; ++Fd)
            if (Fd != Extra)
                close(Fd);
        if (!Display.empty())
            setenv("DISPLAY", Display.c_str(), 1);
        std::vector<char*> Argv;
        Argv.reserve(Command.size() + 1);
        for (const std::string& Word : Command)
            Argv.push_back(const_cast<char*>(Word.c_str()));
        Argv.push_back(nullptr);
        execvp(Argv[0], Argv.data());
        // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied from
        // the parent, which would otherwise run or be flushed twice.
        _exit(127);
    }
    return Child;
}

} // namespace

XServer StartXServer(int ScreenWidth, int ScreenHeight)
{
    XServer Server;
    int Ready[2];
    if (pipe(Ready) != 0)
        return Server;
    const std::string Screen = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
    Server.Process =
        Spawn({"Xvfb", "-displayfd", std::to_string(Ready[1]), "-screen", "0", Screen, "-nolisten", "tcp", "-noreset"},
              "", Ready[1]);
    // While the parent held this write end, the read below would never see end of file if Xvfb
    // quit without writing a number.
    close(Ready[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string Number;
    char C;
    // "99" and a newline give ":99"; end of file before any digit leaves Number empty, which is
    // the failure case.
    while (read(Ready[0], &C, 1) == 1 && C != '\n')
        Number += C;
    close(Ready[0]);
    if (!Number.empty())
        Server.Display = ":" + Number;
    else
        StopChild(Server.Process);
    return Server;
}

ChildProcess StartChild(const std::string& Program, const std::vector<std::string>& Arguments,
                        const std::string& Display)
{
    std::vector<std::string> Command = {Program};
    Command.insert(Command.end(), Arguments.begin(), Arguments.end());
    return Spawn(Command, Display, -1);
}

int WaitChild(ChildProcess& Child, double Seconds)
{
    const double End = Now() + Seconds;
    do {
        int WaitStatus = 0;
        // The test on Pid matters: waitpid with -1 would reap any child of this process. The
        // status is the raw one, so exit code 1 comes back as 256.
        if (Child.Pid > 0 && waitpid(Child.Pid, &WaitStatus, WNOHANG) == Child.Pid) {
            Child.Pid = -1;
            return WaitStatus;
        }
        Pause();
    } while (Now() < End);
    return -1;
}

void StopChild(ChildProcess& Child)
{
    if (Child.Pid > 0) {
        kill(Child.Pid, SIGTERM);
        // On a time-out Pid is still set, so the child can be killed; SIGKILL cannot be caught, so
        // the blocking waitpid then ends.
        if (WaitChild(Child, 5) == -1) {
            kill(Child.Pid, SIGKILL);
            waitpid(Child.Pid, nullptr, 0);
        }
        Child.Pid = -1;
    }
    if (Child.OutputFd >= 0) {
        close(Child.OutputFd);
        Child.OutputFd = -1;
    }
}

std::string ChildOutput(const ChildProcess& Child)
{
    std::string Text;
    char Buffer[4096];
    ssize_t Count;
    off_t Offset = 0;
    // The child's writes share this descriptor's file offset, so pread with its own offset reads
    // from the start without moving where the child writes next.
    while ((Count = pread(Child.OutputFd, Buffer, sizeof Buffer, Offset)) > 0) {
        Text.append(Buffer, static_cast<size_t>(Count));
        Offset += Count;
    }
    return Text;
}

Display* OpenDisplay(const std::string& Name)
{
    // The handler holds for the whole process, not just this connection; Xlib's default one would
    // exit.
    XSetErrorHandler(IgnoreXError);
    return XOpenDisplay(Name.c_str());
}

std::string WindowTitle(Display* Dpy, Window Win)
{
    char* Name = nullptr;
    std::string Title;
    if (XFetchName(Dpy, Win, &Name) && Name) {
        Title = Name;
        XFree(Name);
    }
    return Title;
}

Window FindWindow(Display* Dpy, const std::string& Title, double Seconds)
{
    const double End = Now() + Seconds;
    do {
        Window Root, Parent, *Children = nullptr;
        unsigned Count = 0;
        Window Found = 0;
        // Looks only at direct children of the root, so a window that a window manager has put
        // inside a frame is not found.
        if (XQueryTree(Dpy, DefaultRootWindow(Dpy), &Root, &Parent, &Children, &Count)) {
            for (unsigned i = 0; i < Count && !Found; ++i) {
                XWindowAttributes Attributes;
                if (WindowTitle(Dpy, Children[i]) == Title && XGetWindowAttributes(Dpy, Children[i], &Attributes) &&
                    Attributes.map_state == IsViewable)
                    Found = Children[i];
            }
            XFree(Children);
        }
        if (Found)
            return Found;
        Pause();
    } while (Now() < End);
    return 0;
}

void FocusWindow(Display* Dpy, Window Win)
{
    XWindowAttributes Attributes;
    XGetWindowAttributes(Dpy, Win, &Attributes);
    XWarpPointer(Dpy, None, Win, 0, 0, 0, 0, Attributes.width / 2, Attributes.height / 2);
    // The X server refuses focus to a window that is not viewable, which is why FindWindow waits
    // for that state.
    XSetInputFocus(Dpy, Win, RevertToPointerRoot, CurrentTime);
    XSync(Dpy, False);
}

void PressKey(Display* Dpy, const std::string& KeyName, bool Shift)
{
    const KeyCode ShiftCode = XKeysymToKeycode(Dpy, XK_Shift_L);
    // A keycode stands for a physical key: "A" and "a" give the same one, so a capital needs Shift
    // set. The events may stay queued until Sync.
    const KeyCode Code = XKeysymToKeycode(Dpy, XStringToKeysym(KeyName.c_str()));
    if (Shift)
        XTestFakeKeyEvent(Dpy, ShiftCode, True, CurrentTime);
    XTestFakeKeyEvent(Dpy, Code, True, CurrentTime);
    XTestFakeKeyEvent(Dpy, Code, False, CurrentTime);
    if (Shift)
        XTestFakeKeyEvent(Dpy, ShiftCode, False, CurrentTime);
}

void Sync(Display* Dpy) { XSync(Dpy, False); }

void CloseDisplay(Display* Dpy) { XCloseDisplay(Dpy); }

WindowGeometry GetGeometry(Display* Dpy, Window Win)
{
    WindowGeometry Geometry;
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(Dpy, Win, &Attributes))
        return Geometry;
    Window Child;
    // Attributes.x and y are relative to the parent window, so the window's own origin is
    // translated to root coordinates instead.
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

Image GrabWindow(Display* Dpy, Window Win)
{
    Image Picture;
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(Dpy, Win, &Attributes))
        return Picture;
    // If the window shrank or vanished since its size was read, this request fails and the caller
    // gets an empty image.
    XImage* Raw = XGetImage(Dpy, Win, 0, 0, static_cast<unsigned>(Attributes.width),
                            static_cast<unsigned>(Attributes.height), AllPlanes, ZPixmap);
    if (!Raw)
        return Picture;
    Picture.Width = Attributes.width;
    Picture.Height = Attributes.height;
    Picture.Pixels.reserve(static_cast<size_t>(Picture.Width) * Picture.Height);
    // Each channel's mask gives where its 8 bits sit in the pixel.
    auto Channel = [](unsigned long Pixel, unsigned long Mask) {
        // With mask 0xFF0000 the shift is 16, so pixel 0x336699 gives 0x33.
        int Shift = 0;
        while (Mask && !(Mask & 1)) {
            Mask >>= 1;
            ++Shift;
        }
        return static_cast<uint8_t>((Pixel >> Shift) & 0xFF);
    };
    for (int Y = 0; Y < Picture.Height; ++Y)
        for (int X = 0; X < Picture.Width; ++X) {
            const unsigned long Pixel = XGetPixel(Raw, X, Y);
            Picture.Pixels.push_back(
                {Channel(Pixel, Raw->red_mask), Channel(Pixel, Raw->green_mask), Channel(Pixel, Raw->blue_mask)});
        }
    XDestroyImage(Raw);
    return Picture;
}

Image WaitForPicture(Display* Dpy, Window Win, const std::function<bool(const Image&)>& Done, double Seconds)
{
    Image Picture;
    for (const double End = Now() + Seconds; Now() < End;) {
        Picture = GrabWindow(Dpy, Win);
        // Done never sees an empty image, so it may index pixels. After a time-out the last grab
        // is returned though Done did not hold, so callers must test it again.
        if (Picture.Width > 0 && Done(Picture))
            break;
    }
    return Picture;
}

Image WaitForFirstFrame(Display* Dpy, Window Win, double Seconds)
{
    const Rgb Grey = {102, 102, 102};
    return WaitForPicture(
        Dpy, Win, [&](const Image& Frame) { return Frame.At(Frame.Width / 2, Frame.Height / 2) == Grey; }, Seconds);
}

bool WritePng(const std::string& Path, const Image& Picture)
{
    FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File)
        return false;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    // libpng reports errors in the calls below by jumping back here, where both the structs and
    // the file are released.
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        std::fclose(File);
        return false;
    }
    png_init_io(Png, File);
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Picture.Width), static_cast<png_uint_32>(Picture.Height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    // Rgb is three bytes without padding, so a row of Pixels already has the layout libpng
    // expects.
    for (int Y = 0; Y < Picture.Height; ++Y)
        png_write_row(Png, reinterpret_cast<png_const_bytep>(&Picture.Pixels[static_cast<size_t>(Y) * Picture.Width]));
    png_write_end(Png, Info);
    png_destroy_write_struct(&Png, &Info);
    // Buffered data may only reach the disk here, so a full disk can first show up as a failed
    // close.
    return std::fclose(File) == 0;
}
