// pathwick-snapshot as a user runs it: its errors, the keys it types, the
// camera it reports, its caption beside the construction, what it leaves running,
// and the README's pictures, which must still be what the commands beside
// them make.
#include "tests/oracle.h"
#include "tests/probe.h"
#include "xdriver/image.h"
#include "xdriver/process.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

struct ToolRun {
    int Status = -1; // exit status, or -1 if it did not exit
    std::string Output;
};

ToolRun Snapshot(const std::vector<std::string>& Arguments, const std::string& Input = "/dev/null",
                 double Seconds = 120)
{
    ChildProcess Tool = StartChild(PATHWICK_SNAPSHOT, Arguments, "", -1, Input);
    const int WaitStatus = WaitChild(Tool, Seconds);
    ToolRun Result;
    Result.Output = ChildOutput(Tool);
    Result.Status = WaitStatus != -1 && WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1;
    StopChild(Tool);
    return Result;
}

// A scratch folder of the test's own, removed with what it holds.
struct Scratch {
    std::string Path;
    Scratch()
    {
        char Template[] = "/tmp/pathwick-snapshot-test.XXXXXX";
        Path = mkdtemp(Template);
    }
    ~Scratch() { std::filesystem::remove_all(Path); }
    std::string operator/(const std::string& Name) const { return Path + "/" + Name; }
    std::string Write(const std::string& Name, const std::string& Text) const
    {
        std::ofstream(*this / Name, std::ios::binary) << Text;
        return *this / Name;
    }
};

bool Exists(const std::string& Path)
{
    struct stat Info;
    return stat(Path.c_str(), &Info) == 0;
}

TEST(Snapshot, HelpExplainsTheTool)
{
    const ToolRun Help = Snapshot({"--help"});
    EXPECT_EQ(Help.Status, 0);
    for (const char* Word : {"usage: pathwick-snapshot", "--keys", "@FILE", "--size", "--state", "Xvfb",
                             "pitch=PITCH yaw=YAW x=X y=Y z=Z", "Return (or Enter)", "typed with Shift"})
        EXPECT_NE(Help.Output.find(Word), std::string::npos) << Word;
}

struct BadInput {
    const char* Name;
    std::vector<std::string> Arguments; // OUT stands for the output path
    const char* Says;
    const char* Path = nullptr; // the PATH to run the tool with, where it matters
};

// Runs the tool with PATH set to `Path` (or as it is, for null).
ToolRun SnapshotWithPath(const std::vector<std::string>& Arguments, const char* Path)
{
    const char* Found = std::getenv("PATH");
    const std::string Was = Found ? Found : "";
    if (Path)
        setenv("PATH", Path, 1);
    ToolRun Run = Snapshot(Arguments);
    setenv("PATH", Was.c_str(), 1);
    return Run;
}

void PrintTo(const BadInput& B, std::ostream* Out) { *Out << B.Name; }

class SnapshotRefuses : public ::testing::TestWithParam<BadInput> { };

// Each is one line on standard error, a non-zero status and no file.
TEST_P(SnapshotRefuses, WithOneLineAndNoFile)
{
    Scratch Folder;
    Folder.Write("bad-line.keys", "d*3   # fine\n\nq*2 x1*4\n");
    Folder.Write("binary.keys", std::string("d*3\0q", 5));
    Folder.Write("huge.keys", std::string(70000, ' ') + "d");
    Folder.Write("control.keys", "d*3\nq \x01 z\n");
    mkdir((Folder / "folder.keys").c_str(), 0755);
    mkdir((Folder / "out-folder.png").c_str(), 0755);
    std::vector<std::string> Arguments;
    for (const std::string& Word : GetParam().Arguments) {
        std::string Filled = Word;
        if (const size_t At = Filled.find("DIR"); At != std::string::npos)
            Filled.replace(At, 3, Folder.Path);
        Arguments.push_back(Filled == "OUT" ? Folder / "out.png" : Filled);
    }
    const ToolRun Refused = SnapshotWithPath(Arguments, GetParam().Path);
    EXPECT_NE(Refused.Status, 0);
    EXPECT_NE(Refused.Status, -1);
    EXPECT_EQ(Refused.Output.rfind("pathwick-snapshot: ", 0), 0u) << Refused.Output;
    EXPECT_EQ(std::count(Refused.Output.begin(), Refused.Output.end(), '\n'), 1) << Refused.Output;
    EXPECT_NE(Refused.Output.find(GetParam().Says), std::string::npos) << Refused.Output;
    EXPECT_FALSE(Exists(Folder / "out.png"));
    EXPECT_FALSE(Exists(Folder / "out.jpg"));
}

const BadInput BadInputs[] = {
    {"unknown_key",
     {"--keys", "d*2 x1*3", "OUT"},
     "unknown key \"x1\" in \"x1*3\": a key is a letter, a digit, space, Return (or Enter), Left, Right, Up or Down"},
    {"key_file_control_byte", {"--keys", "@DIR/control.keys", "OUT"}, "control.keys:2: unknown key \"\\x01\""},
    {"keys_twice", {"--keys", "d*2", "--keys", "a*2", "OUT"}, "--keys given twice"},
    {"not_png", {"DIR/out.jpg"}, "out.jpg: the picture is a PNG; give a name that ends in .png"},
    {"no_suffix", {"DIR/png"}, "give a name that ends in .png"},
    {"stdout_and_state", {"--state", "-"}, "--state and an output of - both write to standard output"},
    {"xvfb_missing", {"OUT"}, "pathwick-snapshot: Xvfb is not installed (apt-get install xvfb)", "/nonexistent"},
    {"malformed_count", {"--keys", "d*two", "OUT"}, "malformed count"},
    {"absurd_count", {"--keys", "d*1000000", "OUT"}, "out of range"},
    {"escape", {"--keys", "Escape", "OUT"}, "unknown key"},
    {"small_size", {"--size", "10x10", "OUT"}, "--size \"10x10\""},
    {"malformed_size", {"--size", "800x", "OUT"}, "expected WxH"},
    {"unknown_option", {"--bogus", "OUT"}, "unknown option --bogus"},
    {"no_output", {"--keys", "d"}, "no output file"},
    {"two_outputs", {"OUT", "DIR/other.png"}, "one output file only"},
    {"missing_value", {"OUT", "--keys"}, "--keys needs a value"},
    {"output_folder_missing", {"DIR/nowhere/out.png"}, "cannot write there"},
    {"output_is_a_folder", {"DIR/out-folder.png"}, "is a directory"},
    {"key_file_missing", {"--keys", "@DIR/missing.keys", "OUT"}, "missing.keys: No such file"},
    {"key_file_is_a_folder", {"--keys", "@DIR/folder.keys", "OUT"}, "folder.keys: is a directory"},
    {"key_file_not_text", {"--keys", "@DIR/binary.keys", "OUT"}, "binary.keys: not a text file"},
    {"key_file_too_large", {"--keys", "@DIR/huge.keys", "OUT"}, "huge.keys: larger than 64 KiB"},
    {"key_file_bad_line", {"--keys", "@DIR/bad-line.keys", "OUT"}, "bad-line.keys:3: unknown key \"x1\""},
};

INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotRefuses, ::testing::ValuesIn(BadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& Info) { return std::string(Info.param.Name); });

TEST(Snapshot, KeyFileAndInlineGiveTheSamePicture)
{
    Scratch Folder;
    const std::string Keys = Folder.Write("turn.keys", "# yaw, then pitch\nd*30   # right\n\nq*20 w*3\n");
    ASSERT_EQ(Snapshot({"--keys", "d*30 q*20 w*3", Folder / "inline.png"}).Status, 0);
    ASSERT_EQ(Snapshot({"--keys", "@" + Keys, Folder / "file.png"}).Status, 0);
    ASSERT_EQ(Snapshot({"--keys", "@-", Folder / "stdin.png"}, Keys).Status, 0);
    const Image Inline = ReadPng(Folder / "inline.png");
    ASSERT_GT(Inline.Width, 0);
    for (const char* Name : {"file.png", "stdin.png"}) {
        const Image Other = ReadPng(Folder / Name);
        EXPECT_EQ(Inline.Width, Other.Width) << Name;
        EXPECT_TRUE(Inline.Pixels == Other.Pixels) << Name << " differs from the inline sequence's picture";
    }
    // And the keys were typed: the picture is not the first frame's.
    ASSERT_EQ(Snapshot({Folder / "start.png"}).Status, 0);
    EXPECT_FALSE(ReadPng(Folder / "start.png").Pixels == Inline.Pixels);
}

// Named keys in any letter case, Enter among them, are typed and change
// nothing the viewer shows; an upper-case .PNG is a PNG name; and - gives the
// file's very bytes on standard output.
TEST(Snapshot, AcceptsKeyNamesInAnyCaseAndStandardOutput)
{
    Scratch Folder;
    ASSERT_EQ(Snapshot({"--keys", "d*30", Folder / "plain.png"}).Status, 0);
    std::ifstream Plain(Folder / "plain.png", std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(Plain)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(Bytes.empty());
    struct Case {
        const char* Keys;
        const char* Output;
    } Cases[] = {
        {"d*15 space Space SPACE d*15", "names.png"},
        {"d*15 Return return RETURN Enter enter ENTER d*15", "names.png"},
        {"d*15 left LEFT Right up UP dOWN d*15", "names.png"},
        {"d*30", "upper.PNG"},
        {"d*30", "-"},
    };
    for (const Case& C : Cases) {
        const std::string Out = std::string(C.Output) == "-" ? "-" : Folder / C.Output;
        const ToolRun Shot = Snapshot({"--keys", C.Keys, Out});
        ASSERT_EQ(Shot.Status, 0) << C.Keys << " to " << C.Output << ": " << Shot.Output;
        if (Out == "-") {
            EXPECT_TRUE(Shot.Output == Bytes) << "standard output is not the PNG file's bytes";
        } else {
            const Image Picture = ReadPng(Out);
            EXPECT_GT(Picture.Width, 0) << C.Keys;
            EXPECT_TRUE(Picture.Pixels == ReadPng(Folder / "plain.png").Pixels) << C.Keys << " to " << C.Output;
        }
    }
}

// The camera the tool reports, put through the tests' own marker geometry,
// lands where the marker is in the picture.
TEST(Snapshot, StateMatchesTheMarkerInThePicture)
{
    const char* Sequences[] = {"d*30 q*20", "q*20 a*30 w*5", "d*135 z*40", "d*180 w*10", "q*120 d*50 s*6"};
    Scratch Folder;
    for (const char* Keys : Sequences) {
        const std::string Out = Folder / "state.png";
        const ToolRun Shot = Snapshot({"--keys", Keys, "--state", Out});
        ASSERT_EQ(Shot.Status, 0) << Shot.Output;
        oracle::Camera Camera;
        ASSERT_EQ(std::sscanf(Shot.Output.c_str(), "pitch=%f yaw=%f x=%f y=%f z=%f", &Camera.Pitch, &Camera.Yaw,
                              &Camera.X, &Camera.Y, &Camera.Z),
                  5)
            << Shot.Output;
        const Image Picture = ReadPng(Out);
        const probe::Found Marker = probe::LocateMarker(Picture);
        const oracle::PixelPoint Expected = oracle::MarkerCentre(Camera, Picture.Width, Picture.Height);
        EXPECT_NEAR(Marker.X, Expected.X, 1) << Keys << ": " << probe::Describe(Marker);
        EXPECT_NEAR(Marker.Y, Expected.Y, 1) << Keys << ": " << probe::Describe(Marker);
    }
}

// The caption's band in an explained picture: the box around the pixels it
// darkened to 0.4 of the plain picture's grey; empty (Right < Left) if none.
struct PixelBox {
    int Left = 0, Top = 0, Right = -1, Bottom = -1; // inclusive
    bool Holds(int X, int Y) const { return X >= Left && X <= Right && Y >= Top && Y <= Bottom; }
};

PixelBox CaptionBand(const Image& Plain, const Image& Drawn)
{
    PixelBox Band{Plain.Width, Plain.Height, -1, -1};
    for (int Y = 0; Y < Plain.Height; ++Y)
        for (int X = 0; X < Plain.Width; ++X) {
            const Rgb P = Plain.At(X, Y), D = Drawn.At(X, Y);
            if (!(P == D) && D.R == D.G && D.G == D.B && std::abs(D.R - P.R * 0.4) <= 2) {
                Band.Left = std::min(Band.Left, X), Band.Right = std::max(Band.Right, X);
                Band.Top = std::min(Band.Top, Y), Band.Bottom = std::max(Band.Bottom, Y);
            }
        }
    return Band;
}

// The sides of the dashed inner square that show all along: every stretch of
// 12 pixels (a dash and a gap are 10) holds a pixel of the dashes' yellow
// within a pixel of the side, except near the marker, where only its ring
// is drawn. The square is the overlay's, stretched like the window.
std::vector<std::string> HiddenSides(const Image& Drawn, const probe::Found& Marker)
{
    const int W = Drawn.Width, H = Drawn.Height;
    const double Cx = W / 2.0, Cy = H / 2.0, HalfX = W * (0.5 / 1.1), HalfY = H * (0.5 / 1.1);
    auto Dash = [&](int X, int Y) {
        if (X < 0 || Y < 0 || X >= W || Y >= H)
            return false;
        const Rgb P = Drawn.At(X, Y);
        return P.R > 180 && P.G > 140 && P.B < 130 && P.R > P.B + 80;
    };
    struct Side {
        const char* Name;
        bool Vertical;
        double At;
    } Sides[] = {{"left", true, Cx - HalfX},
                 {"right", true, Cx + HalfX},
                 {"top", false, Cy - HalfY},
                 {"bottom", false, Cy + HalfY}};
    std::vector<std::string> Hidden;
    for (const Side& S : Sides) {
        const double From = S.Vertical ? Cy - HalfY : Cx - HalfX, To = S.Vertical ? Cy + HalfY : Cx + HalfX;
        const int Line = static_cast<int>(std::floor(S.At));
        for (double Along = From; Along + 12 <= To; Along += 12) {
            const double Mid = Along + 6;
            if (std::hypot((S.Vertical ? S.At : Mid) - Marker.X, (S.Vertical ? Mid : S.At) - Marker.Y) < 22)
                continue;
            bool Seen = false;
            for (int Step = static_cast<int>(Along); Step < Along + 12 && !Seen; ++Step)
                for (int Off = -1; Off <= 1 && !Seen; ++Off)
                    Seen = S.Vertical ? Dash(Line + Off, Step) : Dash(Step, Line + Off);
            if (!Seen) {
                Hidden.push_back(std::string(S.Name) + " side at " + std::to_string(static_cast<int>(Along)));
                break;
            }
        }
    }
    return Hidden;
}

std::string Joined(const std::vector<std::string>& Parts)
{
    std::string Out;
    for (const std::string& Part : Parts)
        Out += (Out.empty() ? "" : ", ") + Part;
    return Out;
}

// --explain draws over the viewer's own capture: the square outline, whole on
// all four sides, the ray, the ring and the caption are there, and every
// pixel away from them is the plain picture's. The construction is found
// from the plain picture's marker, not from the tool's code; a non-square
// window stretches it like the overlay.
TEST(Snapshot, ExplainDrawsOverTheUnchangedCapture)
{
    struct Case {
        const char* Keys;
        int Width, Height;
    } Cases[] = {{"d*30", 500, 500}, {"z*30 a*10", 500, 500}, {"q*20 d*30", 800, 400}};
    Scratch Folder;
    for (const Case& C : Cases) {
        const std::string Size = std::to_string(C.Width) + "x" + std::to_string(C.Height);
        ASSERT_EQ(Snapshot({"--keys", C.Keys, "--size", Size, Folder / "plain.png"}).Status, 0);
        const ToolRun Explained = Snapshot({"--explain", "--keys", C.Keys, "--size", Size, Folder / "explained.png"});
        ASSERT_EQ(Explained.Status, 0) << Explained.Output;
        const Image Plain = ReadPng(Folder / "plain.png"), Drawn = ReadPng(Folder / "explained.png");
        ASSERT_EQ(Drawn.Width, C.Width);
        ASSERT_EQ(Drawn.Height, C.Height);
        const probe::Found Marker = probe::LocateMarker(Plain);
        ASSERT_TRUE(Marker.Present) << C.Keys;

        const double Cx = C.Width / 2.0, Cy = C.Height / 2.0;
        const double HalfX = C.Width * (0.5 / 1.1), HalfY = C.Height * (0.5 / 1.1);
        const double Dx = Marker.X - Cx, Dy = Marker.Y - Cy, Length = std::hypot(Dx, Dy);
        // The caption lies inside the square, on the half away from the marker.
        const PixelBox Band = CaptionBand(Plain, Drawn);
        EXPECT_TRUE(Marker.Y > Cy ? Band.Bottom < Cy : Band.Top > Cy)
            << C.Keys << ": the caption is on the marker's half";
        auto NearDrawing = [&](double X, double Y) {
            const bool OnOutline = (std::fabs(std::fabs(X - Cx) - HalfX) < 4 && std::fabs(Y - Cy) < HalfY + 4) ||
                (std::fabs(std::fabs(Y - Cy) - HalfY) < 4 && std::fabs(X - Cx) < HalfX + 4);
            const double Along = ((X - Cx) * Dx + (Y - Cy) * Dy) / Length;
            const double Across = std::fabs((X - Cx) * Dy - (Y - Cy) * Dx) / Length;
            const bool OnRay = Along > -6 && Across < 5;
            const bool OnRing = std::hypot(X - Marker.X, Y - Marker.Y) < 18;
            return OnOutline || OnRay || OnRing || Band.Holds(int(X), int(Y));
        };
        long Changed = 0, Stray = 0, OnRing = 0, OnRay = 0, OnOutline = 0, InCaption = 0;
        for (int Y = 0; Y < C.Height; ++Y)
            for (int X = 0; X < C.Width; ++X) {
                const double Px = X + 0.5, Py = Y + 0.5;
                if (Plain.At(X, Y) == Drawn.At(X, Y))
                    continue;
                ++Changed;
                const double Ring = std::hypot(Px - Marker.X, Py - Marker.Y);
                OnRing += Ring > 11 && Ring < 15;
                const double Along = ((Px - Cx) * Dx + (Py - Cy) * Dy) / Length;
                OnRay += Along > 0.25 * Length && Along < 0.75 * Length;
                OnOutline += std::fabs(Px - (Cx + HalfX)) < 2 && std::fabs(Py - Cy) < HalfY / 2;
                InCaption += Band.Holds(X, Y);
                Stray += !NearDrawing(Px, Py);
            }
        EXPECT_EQ(Stray, 0) << C.Keys << ": pixels changed away from the drawing";
        EXPECT_GT(OnRing, 20) << C.Keys << ": no ring around the marker";
        EXPECT_GT(OnRay, 20) << C.Keys << ": no ray towards the marker";
        EXPECT_GT(OnOutline, 20) << C.Keys << ": no inner square";
        EXPECT_GT(InCaption, 200) << C.Keys << ": no caption";
        EXPECT_EQ(Joined(HiddenSides(Drawn, Marker)), "") << C.Keys << ": the inner square does not show whole";
        EXPECT_LT(Changed, C.Width * C.Height / 5) << C.Keys;
        // The marker's own block is left as the viewer drew it.
        for (int Y = int(Marker.Y) - 4; Y < int(Marker.Y) + 4; ++Y)
            for (int X = int(Marker.X) - 4; X < int(Marker.X) + 4; ++X)
                EXPECT_EQ(Plain.At(X, Y), Drawn.At(X, Y)) << C.Keys << ": marker pixel (" << X << ", " << Y << ")";
    }
}

// The caption is shortened or wrapped to fit its band, on the side away from
// the marker, which holds all of its white text, none of it touching the
// band's edges, and nothing of the construction. From 256 pixels up the band
// lies inside the inner square, which shows whole on all four sides; below
// that it runs along the picture's edge, over the square's side there.
TEST(Snapshot, ExplainCaptionFitsBesideTheSquare)
{
    struct Case {
        const char* Keys;
        int Side;
    } Cases[] = {{"d*150", 64}, {"z*40", 64}, {"d*150", 255}, {"d*150", 256}, {"z*40", 256}, {"d*150", 500}};
    Scratch Folder;
    for (const Case& C : Cases) {
        const std::string Size = std::to_string(C.Side) + "x" + std::to_string(C.Side);
        const std::string What = std::string(C.Keys) + " at " + Size;
        ASSERT_EQ(Snapshot({"--keys", C.Keys, "--size", Size, Folder / "plain.png"}).Status, 0);
        ASSERT_EQ(Snapshot({"--explain", "--keys", C.Keys, "--size", Size, Folder / "explained.png"}).Status, 0);
        const Image Plain = ReadPng(Folder / "plain.png"), Drawn = ReadPng(Folder / "explained.png");
        ASSERT_EQ(Drawn.Width, C.Side);
        const int W = C.Side, H = C.Side;
        const probe::Found Marker = probe::LocateMarker(Plain);
        ASSERT_TRUE(Marker.Present) << What;
        const PixelBox Band = CaptionBand(Plain, Drawn);
        ASSERT_LE(Band.Left, Band.Right) << What << ": no band";
        EXPECT_LE(Band.Bottom - Band.Top + 1, H / 3 + 1) << What;
        EXPECT_TRUE(Marker.Y > H / 2.0 ? Band.Bottom < H / 2.0 : Band.Top > H / 2.0)
            << What << ": the band is on the marker's half";
        const std::string Hidden = Joined(HiddenSides(Drawn, Marker));
        if (W >= 256) {
            const double Inner = W * (0.5 - 0.5 / 1.1);
            EXPECT_TRUE(Band.Left > Inner + 1 && Band.Top > Inner + 1 && Band.Right < W - Inner - 1 &&
                        Band.Bottom < H - Inner - 1)
                << What << ": the band reaches the inner square's sides";
            EXPECT_EQ(Hidden, "") << What << ": the inner square does not show whole";
        } else {
            EXPECT_TRUE(Band.Left == 0 && Band.Right == W - 1 && (Band.Top == 0 || Band.Bottom == H - 1))
                << What << ": the band does not run along the edge";
            EXPECT_NE(Hidden, "") << What << ": the square's side shows under the band";
        }
        long Text = 0;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const Rgb P = Drawn.At(X, Y);
                const bool White = P.R > Plain.At(X, Y).R * 0.4 + 60 && P.R == P.G && P.G == P.B;
                if (Band.Holds(X, Y)) {
                    EXPECT_TRUE(P.R == P.G && P.G == P.B) << What << ": colour under the band at " << X << ", " << Y;
                    Text += White;
                    EXPECT_FALSE(White &&
                                 (X < Band.Left + 2 || X > Band.Right - 2 || Y < Band.Top + 2 || Y > Band.Bottom - 2))
                        << What << ": the caption touches the band's edge at " << X << ", " << Y;
                } else {
                    EXPECT_FALSE(White && !(P == Plain.At(X, Y)))
                        << What << ": text outside the band at " << X << ", " << Y;
                }
            }
        EXPECT_GT(Text, 20) << What << ": no caption";
    }
}

TEST(Snapshot, RunsThePathwickBesideItNeverOneOnThePath)
{
    Scratch Folder;
    const std::string Impostor =
        Folder.Write("pathwick", "#!/bin/sh\ntouch '" + (Folder / "impostor-ran") + "'\nexit 1\n");
    chmod(Impostor.c_str(), 0755);
    const char* Found = std::getenv("PATH");
    const std::string Path = Found ? Found : "";
    setenv("PATH", (Folder.Path + ":" + Path).c_str(), 1);
    const ToolRun Shot = Snapshot({Folder / "out.png"});
    setenv("PATH", Path.c_str(), 1);
    EXPECT_EQ(Shot.Status, 0) << Shot.Output;
    EXPECT_FALSE(Exists(Folder / "impostor-ran"));
}

// Whether the process has ended; a zombie that nobody has reaped yet counts.
bool Gone(pid_t Pid)
{
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    if (!std::getline(Stat, Line))
        return true;
    const size_t Name = Line.rfind(')');
    return Name == std::string::npos || Line.compare(Name, 3, ") Z") == 0;
}

// The processes whose parent is `Pid`.
std::vector<pid_t> ChildrenOf(pid_t Pid)
{
    std::vector<pid_t> Children;
    std::ifstream List("/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid) + "/children");
    pid_t Child;
    while (List >> Child)
        Children.push_back(Child);
    return Children;
}

// Stopped with Ctrl-C (SIGINT) or killed outright while the viewer runs, the
// tool leaves neither the viewer nor its X server behind.
TEST(Snapshot, LeavesNothingRunningWhenStopped)
{
    for (const int Signal : {SIGINT, SIGTERM, SIGKILL}) {
        Scratch Folder;
        ChildProcess Tool = StartChild(PATHWICK_SNAPSHOT, {"--keys", "d*10000 a*10000", Folder / "out.png"}, "");
        std::vector<pid_t> Started;
        ASSERT_TRUE(PollUntil(
            [&] {
                Started = ChildrenOf(Tool.Pid);
                return Started.size() == 2;
            },
            30))
            << "the tool did not start Xvfb and the viewer";
        kill(Tool.Pid, Signal);
        EXPECT_NE(WaitChild(Tool, 10), -1);
        for (const pid_t Child : Started)
            EXPECT_TRUE(PollUntil([&] { return Gone(Child); }, 10))
                << "process " << Child << " outlived the tool after signal " << Signal;
        EXPECT_FALSE(Exists(Folder / "out.png"));
        StopChild(Tool);
    }
}

// A copy of the tool in `Folder`, beside a wrapper in the viewer's place that
// starts a child of its own (its process id goes to child.pid) and then the
// viewer; the tool runs the pathwick beside itself.
std::string ToolWithAViewerThatStartsAChild(const Scratch& Folder)
{
    std::filesystem::copy_file(PATHWICK_SNAPSHOT, Folder / "pathwick-snapshot");
    const std::string Wrapper = Folder.Write("pathwick",
                                             "#!/bin/sh\nsleep 300 &\necho $! > '" + (Folder / "child.pid") +
                                                 "'\nexec '" PATHWICK_BINARY "' \"$@\"\n");
    chmod(Wrapper.c_str(), 0755);
    return Folder / "pathwick-snapshot";
}

// The wrapper's child, once it has started; 0 if it did not within 30 s.
pid_t ViewersChild(const Scratch& Folder)
{
    pid_t Child = 0;
    PollUntil(
        [&] {
            std::ifstream(Folder / "child.pid") >> Child;
            return Child > 0;
        },
        30);
    return Child;
}

// A viewer that starts a child of its own leaves nothing behind either: not
// when the tool ends as it should, nor when it is stopped with Ctrl-C or
// SIGTERM while the viewer runs.
TEST(Snapshot, LeavesNothingOfAViewerThatStartedChildren)
{
    for (const int Signal : {0, SIGINT, SIGTERM}) {
        Scratch Folder;
        ChildProcess Tool =
            StartChild(ToolWithAViewerThatStartsAChild(Folder), {"--keys", "d*30", Folder / "out.png"}, "");
        const pid_t Child = ViewersChild(Folder);
        ASSERT_GT(Child, 0) << "the wrapper did not start its child";
        if (Signal)
            kill(Tool.Pid, Signal);
        const int Status = WaitChild(Tool, 30);
        if (Signal) {
            EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << "status " << Status;
        } else {
            EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << ChildOutput(Tool);
        }
        EXPECT_TRUE(PollUntil([&] { return Gone(Child); }, 10))
            << "the viewer's child outlived the tool" << (Signal ? " after signal " + std::to_string(Signal) : "");
        StopChild(Tool);
        if (!Gone(Child))
            kill(Child, SIGKILL);
    }
}

// The same at the worst instant: the signal comes while the tool is between
// forking the viewer and noting its process group. late_fork.c holds the
// tool's second fork (the X server's is the first) in the parent until the
// signal is pending, as a loaded machine may hold it.
TEST(Snapshot, LeavesNothingWhenStoppedJustAfterStartingTheViewer)
{
    for (const int Signal : {SIGINT, SIGTERM}) {
        Scratch Folder;
        const std::string Tool = ToolWithAViewerThatStartsAChild(Folder);
        const char* Found = std::getenv("LD_PRELOAD");
        const std::string Preload = Found ? Found : "";
        setenv("LD_PRELOAD", (PATHWICK_LATE_FORK + (Preload.empty() ? "" : ":" + Preload)).c_str(), 1);
        setenv("PATHWICK_LATE_FORK", "2", 1);
        ChildProcess Run = StartChild(Tool, {"--keys", "d*30", Folder / "out.png"}, "");
        unsetenv("PATHWICK_LATE_FORK");
        if (Found)
            setenv("LD_PRELOAD", Preload.c_str(), 1);
        else
            unsetenv("LD_PRELOAD");
        const pid_t Child = ViewersChild(Folder);
        ASSERT_GT(Child, 0) << "the wrapper did not start its child";
        kill(Run.Pid, Signal);
        const int Status = WaitChild(Run, 30);
        EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << "status " << Status;
        EXPECT_TRUE(PollUntil([&] { return Gone(Child); }, 10))
            << "the viewer's child outlived the tool after signal " << Signal;
        StopChild(Run);
        if (!Gone(Child))
            kill(Child, SIGKILL);
    }
}

// Splits a command's words as a shell would for plain words and quoted ones;
// nothing is run through a shell.
std::vector<std::string> Words(const std::string& Command)
{
    std::vector<std::string> Out;
    std::string Word;
    bool InWord = false;
    char Quote = 0;
    for (const char C : Command) {
        if (Quote) {
            if (C == Quote)
                Quote = 0;
            else
                Word += C;
        } else if (C == '\'' || C == '"') {
            Quote = C, InWord = true;
        } else if (C == ' ') {
            if (InWord)
                Out.push_back(Word);
            Word.clear(), InWord = false;
        } else {
            Word += C, InWord = true;
        }
    }
    if (InWord)
        Out.push_back(Word);
    return Out;
}

// Every picture of the viewer's window the README shows from docs/ has, beside it, the
// pathwick-snapshot command that makes it; run again, that command must give
// the committed picture. Mesa's rasteriser is deterministic for one build,
// so the match is exact today. Another Mesa may move a few edge pixels of the
// cube: up to 10 pixels may differ by more than 3 levels, with a mean
// difference under 0.005 levels. A marker moved by one pixel changes 20
// pixels by over 100 levels (a mean of about 0.009 in a 500 by 500 picture),
// so either limit alone catches it.
TEST(ReadmePictures, StillMatchTheirCommands)
{
    std::ifstream File(PATHWICK_SOURCE_DIR "/README.md");
    std::stringstream Text;
    Text << File.rdbuf();
    const std::string Readme = Text.str();
    // `pathwick-snapshot ARGUMENTS docs/NAME.png`, in backquotes.
    std::map<std::string, std::vector<std::string>> Commands;
    const std::string Opening = "`pathwick-snapshot ";
    for (size_t At = Readme.find(Opening); At != std::string::npos; At = Readme.find(Opening, At + 1)) {
        const size_t End = Readme.find('`', At + 1);
        std::vector<std::string> Arguments = Words(Readme.substr(At + Opening.size(), End - At - Opening.size()));
        if (!Arguments.empty() && Arguments.back().rfind("docs/", 0) == 0) {
            const std::string Picture = Arguments.back();
            Arguments.pop_back();
            Commands[Picture] = Arguments;
        }
    }
    // ![...](docs/NAME.png)
    std::vector<std::string> Shown;
    for (size_t At = Readme.find("](docs/"); At != std::string::npos; At = Readme.find("](docs/", At + 1)) {
        const std::string Target = Readme.substr(At + 2, Readme.find(')', At) - At - 2);
        if (Target.size() > 4 && Target.compare(Target.size() - 4, 4, ".png") == 0)
            Shown.push_back(Target); // a picture, not a link to another document
    }
    Scratch Folder;
    for (const std::string& Picture : Shown) {
        if (Picture == "docs/web-page.png" || Picture == "docs/indicators-page.png")
            continue; // pages in the browser, which the web tests take
        if (Picture.rfind("docs/library-", 0) == 0)
            continue; // the marker library's drawings, which docs_tests checks
        ASSERT_TRUE(Commands.count(Picture)) << Picture << " has no pathwick-snapshot command beside it";
        std::vector<std::string> Arguments = Commands[Picture];
        Arguments.push_back(Folder / "again.png");
        const ToolRun Shot = Snapshot(Arguments);
        ASSERT_EQ(Shot.Status, 0) << Picture << ": " << Shot.Output;
        const Difference D = Compare(ReadPng(Folder / "again.png"), ReadPng(PATHWICK_SOURCE_DIR "/" + Picture));
        ASSERT_TRUE(D.SameSize) << Picture << ": the sizes differ";
        EXPECT_LE(D.Over, MaxPixelsOver) << Picture << ": " << D.Over << " pixels differ by more than 3 levels";
        EXPECT_LT(D.Mean, MaxMeanDifference) << Picture << ": mean difference " << D.Mean;
        if (D.Over || D.Mean > 0)
            std::printf("%s: %ld pixels over 3 levels, mean difference %.4f\n", Picture.c_str(), D.Over, D.Mean);
    }
}

} // namespace
