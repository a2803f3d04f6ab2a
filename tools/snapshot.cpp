// pathwick-snapshot: starts the pathwick beside it under a virtual X server of
// its own, types a key sequence into its window, waits for a frame drawn after
// the last key and saves the window as a PNG. Nothing is left running afterwards.
#include "scene/keys.h"
#include "scene/scene_state.h"
#include "tools/explain.h"
#include "xdriver/session.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The figures here repeat MaxKeyFileBytes, MinSide, MaxSide and the defaults in main as plain
// text, so a change to one of those needs the same change here. The text has no final newline
// because the printf for --help adds it.
const char* const Usage = R"(usage: pathwick-snapshot [--keys SEQUENCE] [--size WxH] [--state] [--explain] OUT.png|-

Runs the pathwick viewer that is installed beside this tool under a virtual X
server (Xvfb) of its own, types SEQUENCE into its window, waits until the
viewer has drawn a whole frame after the last key and writes the window to
OUT.png, or to standard output for -. The viewer, anything it started, and
the X server are ended afterwards, whatever happens.

  --keys SEQUENCE  keys to type, e.g. "d*90 q*45": words separated by spaces,
                   each a key with an optional count (KEY or KEY*COUNT, COUNT
                   from 1 to 10000, at most 100000 presses in all). A key is a
                   letter or digit, or one of space, Return (or Enter), Left,
                   Right, Up, Down, in any letter case. The viewer's keys are
                   q/z (pitch), d/a (yaw) and w/s (forward/back); an upper-case
                   letter is typed with Shift, so the viewer ignores it.
  --keys @FILE     the same sequence read from FILE (@- for standard input),
                   over any number of lines; # starts a comment. At most 64 KiB.
  --size WxH       the window's size in pixels, 64 to 4096 each (default 500x500)
  --state          after the keys, print the camera on standard output:
                   pitch=PITCH yaw=YAW x=X y=Y z=Z
  --explain        draw the marker's construction over the picture: the inner
                   square it lives on, the ray towards the target, the marker
                   ringed, and a caption with the camera and whether the
                   target is in front or behind
  --help           show this text

OUT.png must end in .png; - writes the PNG to standard output (not to a
terminal, and not with --state, which writes there too).

Exit status: 0 when the picture was written, 1 when the run failed, 2 for bad
arguments. Errors are one line on standard error.)";

constexpr long MaxKeyFileBytes = 64L * 1024;
// Inclusive bounds: ParseSize accepts 64 and 4096 themselves and refuses 63 and 4097.
constexpr int MinSide = 64, MaxSide = 4096;

// std::exit does not destroy local objects, so this may be called only before main has built its
// ViewerSession; after that point failures go through the Failed lambda and a return. Status is 2
// for bad arguments and 1 for a failed run.
[[noreturn]] void Fail(int Status, const std::string& Message)
{
    std::fprintf(stderr, "pathwick-snapshot: %s\n", Message.c_str());
    std::exit(Status);
}

// The key file's text; fails on anything that is not a small text file.
std::string ReadKeyFile(const std::string& Name)
{
    const bool Stdin = Name == "-";
    const std::string Shown = Stdin ? "standard input" : Name;
    FILE* File = Stdin ? stdin : std::fopen(Name.c_str(), "rb");
    if (!File)
        Fail(2, Shown + ": " + std::strerror(errno));
    struct stat Info;
    // On Linux fopen can open a directory for reading, and the error would appear only at the
    // read; asking first gives a clear message.
    if (fstat(fileno(File), &Info) == 0 && S_ISDIR(Info.st_mode))
        Fail(2, Shown + ": is a directory");
    // One byte more than the limit is asked for, so that an oversized input shows itself without
    // its size being known beforehand, which a pipe could not tell. 65536 bytes read pass; 65537
    // fail, however much more follows.
    std::string Text(static_cast<size_t>(MaxKeyFileBytes) + 1, '\0');
    const size_t Count = std::fread(Text.data(), 1, Text.size(), File);
    if (std::ferror(File))
        Fail(2, Shown + ": " + std::strerror(errno));
    if (!Stdin)
        std::fclose(File);
    if (Count > static_cast<size_t>(MaxKeyFileBytes))
        Fail(2, Shown + ": larger than 64 KiB; a key sequence is far smaller");
    Text.resize(Count);
    if (Text.find('\0') != std::string::npos)
        Fail(2, Shown + ": not a text file");
    return Text;
}

// Turns the value of --keys into key presses. A leading @ is stripped and the rest names the file,
// so "@-" reaches ReadKeyFile as "-", its name for standard input. A sequence that does not parse
// ends the program here, so a caller only ever gets keys from a good one.
std::vector<Key> KeysFrom(const std::string& Argument)
{
    const bool FromFile = !Argument.empty() && Argument[0] == '@';
    const std::string Where = FromFile ? (Argument == "@-" ? "standard input" : Argument.substr(1)) : "--keys";
    const KeyParse Parsed = ParseKeys(FromFile ? ReadKeyFile(Argument.substr(1)) : Argument);
    // For a file the message carries the line as well, as in "keys.txt:3: ..."; a sequence given
    // on the command line has only "--keys" in front.
    if (!Parsed.Error.empty())
        Fail(2,
             FromFile ? Where + ":" + std::to_string(Parsed.Line) + ": " + Parsed.Error : Where + ": " + Parsed.Error);
    return Parsed.Keys;
}

// "WxH" with both sides in range, or it fails.
void ParseSize(const std::string& Text, int& Width, int& Height)
{
    char Rest = 0;
    // The final %c is there to catch trailing text: "800x600" converts two items and passes,
    // "800x600px" converts three and "800" only one, and both fail. The count is tested first, so
    // the sides are compared only once both have been read.
    if (std::sscanf(Text.c_str(), "%dx%d%c", &Width, &Height, &Rest) != 2 || Width < MinSide || Width > MaxSide ||
        Height < MinSide || Height > MaxSide)
        Fail(2,
             "--size \"" + Text + "\": expected WxH, each from " + std::to_string(MinSide) + " to " +
                 std::to_string(MaxSide) + ", e.g. 800x600");
}

// Whether a file can be made beside `Path`; checked before the viewer starts.
void CheckWritable(const std::string& Path)
{
    std::string Probe = Path + ".XXXXXX";
    // mkstemp replaces the six X's with a unique ending and creates that file, which tries the
    // folder itself without touching a picture already at Path. The probe is removed again at
    // once.
    const int Fd = mkstemp(Probe.data());
    if (Fd < 0)
        Fail(2, Path + ": cannot write there: " + std::strerror(errno));
    close(Fd);
    unlink(Probe.c_str());
    struct stat Info;
    // The probe succeeds beside a directory named like "out.png" too, so that case needs its own
    // check.
    if (stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode))
        Fail(2, Path + ": is a directory");
}

// An output the tool can write: a .png file, or - for standard output.
void CheckOutput(const std::string& Output, bool PrintState)
{
    if (Output == "-") {
        if (PrintState)
            Fail(2, "--state and an output of - both write to standard output; give a file name for the PNG");
        if (isatty(STDOUT_FILENO))
            Fail(2, "standard output is a terminal; send the PNG to a file or a pipe");
        return;
    }
    const std::string Suffix = Output.size() >= 4 ? Output.substr(Output.size() - 4) : "";
    if (strcasecmp(Suffix.c_str(), ".png") != 0)
        Fail(2, Output + ": the picture is a PNG; give a name that ends in .png, or - for standard output");
    CheckWritable(Output);
}

// The pathwick installed in the same folder as this program, never one on the PATH.
std::string ViewerBesideUs()
{
    char Self[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t Length = readlink("/proc/self/exe", Self, sizeof Self - 1);
    if (Length <= 0)
        Fail(1, "cannot tell where this program is");
    std::string Path(Self, static_cast<size_t>(Length));
    // Everything up to and including the last slash is kept: "/opt/bin/pathwick-snapshot" becomes
    // "/opt/bin/pathwick".
    Path = Path.substr(0, Path.rfind('/') + 1) + "pathwick";
    if (access(Path.c_str(), X_OK) != 0)
        Fail(1, "no viewer at " + Path);
    return Path;
}

// The camera the viewer holds after the keys: the scene's own HandleKey, fed
// the characters the window received.
void FeedKeys(const std::vector<Key>& Keys)
{
    // This changes the scene state of this process, not the viewer's. StateLine and, through
    // RenderFrame, CameraModelView read it afterwards, so the keys must be fed exactly once and
    // before either of them.
    for (const char C : TypedCharacters(Keys))
        HandleKey(static_cast<unsigned char>(C), 0, 0);
}

std::string StateLine()
{
    char Line[160];
    // Nine significant digits are enough to tell any two single-precision values apart.
    std::snprintf(Line, sizeof Line, "pitch=%.9g yaw=%.9g x=%.9g y=%.9g z=%.9g", double(CameraPitch), double(CameraYaw),
                  double(CameraX), double(CameraY), double(CameraZ));
    return Line;
}

// Stopped by a signal, the tool takes the process groups of the viewer and
// the X server with it, with anything the viewer started, and then dies of
// the same signal.
void EndOnSignal(int Signal)
{
    KillChildGroups();
    // The default action has to be back before raise, or the signal would only enter this handler
    // again. Dying of the signal lets the parent process see the true cause.
    std::signal(Signal, SIG_DFL);
    raise(Signal);
}

} // namespace

// Arguments and output are checked first, while Fail may still exit. Then the session types the
// keys, takes the picture and quits the viewer, and only after that are the keys replayed here for
// --explain and --state.
int main(int argc, char** argv)
{
    std::vector<Key> Keys;
    bool KeysGiven = false;
    int Width = 500, Height = 500;
    bool PrintState = false, Explain = false;
    std::string Output;
    for (int i = 1; i < argc; ++i) {
        const std::string Word = argv[i];
        auto Value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(2, Word + " needs a value (see --help)");
            // Moves the loop's own index on, so the value is not read again as an option. The next
            // word is taken whatever it looks like, even if it starts with a dash.
            return argv[++i];
        };
        if (Word == "--help" || Word == "-h") {
            std::printf("%s\n", Usage);
            return 0;
        }
        if (Word == "--keys") {
            if (KeysGiven)
                Fail(2, "--keys given twice; put all the keys in one sequence (see --help)");
            KeysGiven = true;
            Keys = KeysFrom(Value());
        } else if (Word == "--size") {
            ParseSize(Value(), Width, Height);
        } else if (Word == "--state") {
            PrintState = true;
        } else if (Word == "--explain") {
            // A lone "-" is one character long, so it passes the next test and becomes the output
            // name.
            Explain = true;
        } else if (Word.size() > 1 && Word[0] == '-') {
            Fail(2, "unknown option " + Word + " (see --help)");
        } else if (!Output.empty()) {
            Fail(2, "one output file only (see --help)");
        } else {
            Output = Word;
        }
    }
    if (Output.empty())
        Fail(2, "no output file given (see --help)");
    CheckOutput(Output, PrintState);

    SessionOptions Options;
    Options.ScreenWidth = Width, Options.ScreenHeight = Height;
    // The window is as large as the screen and sits at its corner, for example "800x600+0+0", so
    // all of it is on screen when its pixels are read.
    Options.Arguments = {"-geometry", std::to_string(Width) + "x" + std::to_string(Height) + "+0+0"};
    const std::string Viewer = ViewerBesideUs();
    // Set before the session starts anything, so there is no moment when a signal would leave
    // children behind.
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        std::signal(Signal, EndOnSignal);
    // From here on failures return, so that the session's destructor ends the
    // viewer and the X server.
    ViewerSession Session(Viewer, Options);
    auto Failed = [](const std::string& Message) {
        std::fprintf(stderr, "pathwick-snapshot: %s\n", Message.c_str());
        return 1;
    };
    if (!Session.Failure.empty())
        return Failed(Session.Failure);

    Session.Type(Keys);
    Image Picture = Session.PictureAfterKeys(60);
    if (Picture.Width == 0)
        return Failed("the viewer drew no frame after the keys within a minute");
    // The plain picture is compressed while the viewer ends.
    std::string Png;
    // With --explain the plain picture is not encoded, since the drawing over it needs the
    // model-view matrix, which is computed further down.
    const int Status = Session.Quit(10, [&] {
        if (!Explain)
            Png = EncodePng(Picture);
    });
    // -1 is tested first because it is not a wait status that the macros could take apart.
    if (Status == -1 || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        return Failed("the viewer did not end with status 0 on Escape");
    // Looked at after the viewer has ended, so that anything printed on its way out counts too.
    if (!Session.Output().empty())
        return Failed("the viewer printed: " + Session.Output());
    FeedKeys(Keys);
    if (Explain) {
        float ModelView[16];
        // The session is still in scope, so its X server can take this second window although the
        // viewer has gone.
        if (!CameraModelView(Session.DisplayName, ModelView))
            return Failed("could not open a GL window to follow the frame");
        Png = EncodePng(ExplainPicture(Picture, ModelView));
    }
    // An empty PNG counts as a failure before the output is touched. For standard output the flush
    // is part of the test, because fwrite may only have filled the buffer.
    const bool Written = !Png.empty() &&
        (Output == "-" ? std::fwrite(Png.data(), 1, Png.size(), stdout) == Png.size() && std::fflush(stdout) == 0
                       : WriteWhole(Output, Png));
    if (!Written)
        return Failed((Output == "-" ? "standard output" : Output) + ": could not write the PNG");
    // Printed last, so a run that fails to write its picture prints no camera line.
    if (PrintState)
        std::printf("%s\n", StateLine().c_str());
    return 0;
}
