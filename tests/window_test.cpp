// The real viewer in a real X server: keys pressed through XTEST, pixels read
// back from the server, each picture checked against the geometry of
// oracle.h. Every test starts its own Xvfb and viewer and ends both.
#include "harness/xharness.h"
#include "tests/oracle.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

void PrintTo(const Rgb& C, std::ostream* Out)
{
    *Out << "(" << int(C.R) << ", " << int(C.G) << ", " << int(C.B) << ")";
}

namespace {

const char* const Caption = "A Pathwick OpenGL Window";
const Rgb Background = {102, 102, 102};
// Lighting stays on for the marker: the default material lit head-on.
const Rgb MarkerShade = {214, 214, 214};

bool Near(const Rgb& A, const Rgb& B, int Tolerance = 3)
{
    return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance;
}

// A located marker: centre of the 10 by 10 block and its pixel count.
struct Found {
    bool Present = false;
    double X = 0, Y = 0;
    int Count = 0, Width = 0, Height = 0;
};

// Looks for the marker in the band around the square it lives on (half-side
// 250 / 1.1 of the 500-unit overlay, stretched to the window), where the cube
// does not reach in these tests.
Found LocateMarker(const Image& Picture)
{
    const double HalfX = Picture.Width * (0.5 / 1.1), HalfY = Picture.Height * (0.5 / 1.1), Band = 8;
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
    for (int Y = 0; Y < Picture.Height; ++Y)
        for (int X = 0; X < Picture.Width; ++X) {
            // Within `Band` pixels of the rectangle's outline, inside or out.
            const double Dx = std::fabs(X + 0.5 - Picture.Width / 2.0), Dy = std::fabs(Y + 0.5 - Picture.Height / 2.0);
            const bool InOuter = Dx <= HalfX + Band && Dy <= HalfY + Band;
            const bool InInner = Dx < HalfX - Band && Dy < HalfY - Band;
            if (!InOuter || InInner || !Near(Picture.At(X, Y), MarkerShade, 0))
                continue;
            Left = std::min(Left, X), Right = std::max(Right, X), Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
            ++Count;
        }
    Found F;
    if (Count == 0)
        return F;
    F.Present = true;
    F.X = (Left + Right + 1) / 2.0;
    F.Y = (Top + Bottom + 1) / 2.0;
    F.Count = Count;
    F.Width = Right - Left + 1;
    F.Height = Bottom - Top + 1;
    return F;
}

// The box around every pixel that is not background, leaving out the marker's block.
bool DrawnBox(const Image& Picture, const Found& Marker, oracle::Box& Out)
{
    Out = {1e9, 1e9, -1e9, -1e9};
    bool Any = false;
    for (int Y = 0; Y < Picture.Height; ++Y)
        for (int X = 0; X < Picture.Width; ++X) {
            if (Marker.Present && std::fabs(X + 0.5 - Marker.X) < 6 && std::fabs(Y + 0.5 - Marker.Y) < 6)
                continue;
            if (Picture.At(X, Y) == Background)
                continue;
            Any = true;
            Out = {std::min(Out.Left, double(X)), std::min(Out.Top, double(Y)), std::max(Out.Right, X + 1.0),
                   std::max(Out.Bottom, Y + 1.0)};
        }
    return Any;
}

std::string Describe(const Found& F)
{
    std::ostringstream Text;
    if (!F.Present) {
        Text << "no marker";
        return Text.str();
    }
    Text << "marker at (" << F.X << ", " << F.Y << "), " << F.Width << " by " << F.Height << ", " << F.Count
         << " pixels";
    return Text.str();
}

std::string Describe(const oracle::Box& B)
{
    std::ostringstream Text;
    Text << "[" << B.Left << ", " << B.Top << "] to [" << B.Right << ", " << B.Bottom << "]";
    return Text.str();
}

class ViewerWindow : public ::testing::Test {
protected:
    XServer Server;
    ChildProcess Viewer;
    Display* Dpy = nullptr;
    Window Win = 0;
    Image First;

    void SetUp() override
    {
        // Wide enough that a 4000-pixel window at x = 100 is wholly on screen,
        // which reading its pixels back requires.
        Server = StartXServer(4200, 1100);
        ASSERT_FALSE(Server.Display.empty()) << "Xvfb did not start";
        Viewer = StartChild(PATHWICK_BINARY, {}, Server.Display);
        Dpy = OpenDisplay(Server.Display);
        ASSERT_NE(Dpy, nullptr);
        Win = FindWindow(Dpy, Caption, 30);
        ASSERT_NE(Win, 0u) << "no window titled \"" << Caption << "\"; viewer said: " << ChildOutput(Viewer);
        FocusWindow(Dpy, Win);
        First = WaitForFirstFrame(Dpy, Win, 30);
        ASSERT_GT(First.Width, 0) << "the window could not be read back";
        ASSERT_EQ(First.At(First.Width / 2, First.Height / 2), Background) << "no frame drawn";
    }

    void TearDown() override
    {
        if (Viewer.Pid > 0) {
            EXPECT_EQ(WaitChild(Viewer, 0), -1) << "the viewer ended on its own";
        }
        EXPECT_EQ(ChildOutput(Viewer), "") << "the viewer printed something";
        if (Dpy)
            CloseDisplay(Dpy);
        StopChild(Viewer);
        StopChild(Server.Process);
    }

    // Grabs until `Done` has held without a break for a fifth of a second, so
    // that every key already sent has reached a frame; the last grab.
    template <class Predicate> Image WaitForSteady(Predicate Done, double Seconds = 15)
    {
        Image Picture;
        double Since = -1;
        for (const double End = Now() + Seconds; Now() < End;) {
            Picture = GrabWindow(Dpy, Win);
            const bool Holds = Picture.Width > 0 && Done(Picture);
            if (!Holds)
                Since = -1;
            else if (Since < 0)
                Since = Now();
            else if (Now() - Since > 0.2)
                break;
        }
        return Picture;
    }

    void Type(const std::string& Keys)
    {
        for (char Key : Keys) {
            switch (Key) {
            case '\x01': PressKey(Dpy, "Left"); break;
            case '\x02': PressKey(Dpy, "Right"); break;
            case '\x03': PressKey(Dpy, "Up"); break;
            case '\x04': PressKey(Dpy, "Down"); break;
            case ' ': PressKey(Dpy, "space"); break;
            default: {
                const unsigned char Byte = static_cast<unsigned char>(Key);
                PressKey(Dpy, std::string(1, static_cast<char>(std::tolower(Byte))), std::isupper(Byte) != 0);
            }
            }
        }
        Sync(Dpy);
    }

    void Resize(int Width, int Height) { ResizeWindow(Dpy, Win, Width, Height); }

    // Waits for the picture of `Camera` in a window of the current size and
    // checks the marker's centre (within a pixel) and, where the whole cube is
    // in view, the box around it.
    void ExpectPicture(const oracle::Camera& Camera, const std::string& What)
    {
        const WindowGeometry Geometry = GetGeometry(Dpy, Win);
        const int W = Geometry.Width, H = Geometry.Height;
        const oracle::PixelPoint Expected = oracle::MarkerCentre(Camera, W, H);
        oracle::Box Cube;
        const bool CubeInView =
            oracle::CubeBox(Camera, W, H, Cube) && Cube.Left > 0 && Cube.Top > 0 && Cube.Right < W && Cube.Bottom < H;
        auto MarkerMatches = [&](const Found& F) {
            return F.Present && F.Count == 100 && std::fabs(F.X - Expected.X) <= 1 && std::fabs(F.Y - Expected.Y) <= 1;
        };
        auto CubeMatches = [&](const Image& P, const Found& F, oracle::Box& Drawn) {
            const bool Any = DrawnBox(P, F, Drawn);
            if (!CubeInView)
                return true;
            return Any && std::fabs(Drawn.Left - Cube.Left) <= 1.5 && std::fabs(Drawn.Right - Cube.Right) <= 1.5 &&
                std::fabs(Drawn.Top - Cube.Top) <= 1.5 && std::fabs(Drawn.Bottom - Cube.Bottom) <= 1.5;
        };
        const Image Picture = WaitForSteady([&](const Image& P) {
            const Found F = LocateMarker(P);
            oracle::Box Drawn;
            return P.Width == W && MarkerMatches(F) && CubeMatches(P, F, Drawn);
        });
        const Found Marker = LocateMarker(Picture);
        oracle::Box Drawn;
        EXPECT_TRUE(MarkerMatches(Marker)) << What << ": expected the marker at (" << Expected.X << ", " << Expected.Y
                                           << "), observed " << Describe(Marker);
        EXPECT_TRUE(CubeMatches(Picture, Marker, Drawn))
            << What << ": expected the cube within " << Describe(Cube) << ", observed " << Describe(Drawn);
    }
};

TEST_F(ViewerWindow, FirstFrame)
{
    EXPECT_EQ(WindowTitle(Dpy, Win), Caption);
    const WindowGeometry Geometry = GetGeometry(Dpy, Win);
    EXPECT_EQ(Geometry.Width, 500);
    EXPECT_EQ(Geometry.Height, 500);
    EXPECT_EQ(Geometry.X, 100);
    EXPECT_EQ(Geometry.Y, 100);

    const int Corners[4][2] = {{0, 0}, {499, 0}, {0, 499}, {499, 499}};
    for (const auto& C : Corners)
        EXPECT_EQ(First.At(C[0], C[1]), Background) << "probe at (" << C[0] << ", " << C[1] << ")";

    // The 10 by 10 marker, centred near (193.18, 22.73).
    const Found Marker = LocateMarker(First);
    EXPECT_EQ(Marker.Width, 10);
    EXPECT_EQ(Marker.Height, 10);
    EXPECT_EQ(Marker.Count, 100);
    EXPECT_NEAR(Marker.X, 193.18, 1) << Describe(Marker);
    EXPECT_NEAR(Marker.Y, 22.73, 1) << Describe(Marker);

    // The cube: lit pixels above and a little left of the centre, where the perspective puts it.
    oracle::Box Expected, Drawn;
    ASSERT_TRUE(oracle::CubeBox(oracle::Camera(), 500, 500, Expected));
    ASSERT_TRUE(DrawnBox(First, Marker, Drawn));
    EXPECT_LT(Drawn.Right, 251);
    EXPECT_LT(Drawn.Bottom, 250);
    EXPECT_NEAR(Drawn.Left, Expected.Left, 1.5) << Describe(Drawn) << " vs " << Describe(Expected);
    EXPECT_NEAR(Drawn.Right, Expected.Right, 1.5) << Describe(Drawn) << " vs " << Describe(Expected);
    EXPECT_NEAR(Drawn.Top, Expected.Top, 1.5) << Describe(Drawn) << " vs " << Describe(Expected);
    EXPECT_NEAR(Drawn.Bottom, Expected.Bottom, 1.5) << Describe(Drawn) << " vs " << Describe(Expected);
    int Lit = 0;
    for (int Py = int(Drawn.Top); Py < int(Drawn.Bottom); ++Py)
        for (int Px = int(Drawn.Left); Px < int(Drawn.Right); ++Px)
            Lit += First.At(Px, Py).R > 150;
    EXPECT_GT(Lit, 100) << "the face towards the viewer is lit";
}

struct Sequence {
    const char* Name;
    std::string Keys;
};

void PrintTo(const Sequence& S, std::ostream* Out) { *Out << S.Name; }

std::string Times(int Count, const std::string& Keys)
{
    std::string All;
    for (int i = 0; i < Count; ++i)
        All += Keys;
    return All;
}

// Keys the viewer must ignore: upper case, digits, space and the arrows.
const std::string Ignored = std::string("QZWSDAX0123456789 ") + "\x01\x02\x03\x04";

const Sequence Sequences[] = {
    {"start", ""},
    {"turn_right_30", Times(30, "d")},
    {"target_at_left_edge", Times(60, "d")},
    {"turn_left_45", Times(45, "a")},
    {"target_behind_left", Times(135, "d")},
    {"target_behind", Times(180, "d")},
    {"target_behind_right", Times(200, "a")},
    {"pitch_up_10", Times(10, "q")},
    {"pitch_down_20", Times(20, "z")},
    {"pitch_past_target", Times(100, "z")},
    {"forward_20", Times(20, "w")},
    {"forward_40", Times(40, "w")},
    {"back_20", Times(20, "s")},
    {"pitched_forward", Times(20, "z") + Times(30, "w") + Times(20, "q")},
    {"pitched_back", Times(15, "q") + Times(25, "s") + Times(15, "z")},
    {"turned_forward", Times(20, "a") + Times(30, "w")},
    {"full_turn_right", Times(360, "d") + "dd"},
    {"full_turn_left", Times(360, "a") + "dd"},
    {"full_pitch_up", Times(360, "q") + "dd"},
    {"full_pitch_down", Times(360, "z") + "dd"},
    // Pitch and yaw both away from zero, where the order of the two turns shows.
    {"yaw_30_then_pitch_20", Times(30, "d") + Times(20, "q")},
    {"pitch_20_then_yaw_30", Times(20, "q") + Times(30, "d")},
    {"yaw_30_pitch_20_forward_back", Times(30, "d") + Times(20, "q") + Times(12, "w") + Times(4, "s")},
    {"behind_yaw_135_pitch_down_40", Times(135, "d") + Times(40, "z")},
    {"behind_yaw_135_pitch_down_40_forward", Times(135, "d") + Times(40, "z") + Times(8, "w")},
    {"upside_down_pitch_120_yaw_50", Times(120, "q") + Times(50, "d")},
    {"upside_down_pitch_120_yaw_50_back", Times(120, "q") + Times(50, "d") + Times(6, "s")},
    {"ignored_keys", Ignored + "dd"},
    {"ignored_keys_between", "d" + Ignored + "wd" + Ignored},
};

class KeySequence : public ViewerWindow, public ::testing::WithParamInterface<Sequence> { };

TEST_P(KeySequence, MarkerAndCubeFollowTheCamera)
{
    Type(GetParam().Keys);
    ExpectPicture(oracle::After(GetParam().Keys), GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(Window, KeySequence, ::testing::ValuesIn(Sequences),
                         [](const ::testing::TestParamInfo<Sequence>& Info) { return std::string(Info.param.Name); });

TEST_F(ViewerWindow, CloseUpFaceHidesTheMarker)
{
    // Down, forward and level again: just above the cube, whose top face is
    // under two units below the eye where the marker falls.
    const std::string Keys = Times(6, "z") + Times(56, "w") + Times(6, "q");
    const oracle::Camera Camera = oracle::After(Keys);
    const oracle::PixelPoint Centre = oracle::MarkerCentre(Camera, 500, 500);
    // Every pixel of the marker's block is covered by a face nearer than the marker.
    for (int Dy = -5; Dy < 5; ++Dy)
        for (int Dx = -5; Dx < 5; ++Dx) {
            const double Depth =
                oracle::CubeDepthAt(Camera, std::floor(Centre.X) + Dx + 0.5, std::floor(Centre.Y) + Dy + 0.5, 500, 500);
            ASSERT_GT(Depth, 1.0);
            ASSERT_LT(Depth, oracle::MarkerDepth);
        }
    Type(Keys);
    // The camera has arrived once a face covers the marker's place.
    const Image Picture =
        WaitForSteady([&](const Image& P) { return !(P.At(int(Centre.X), int(Centre.Y)) == Background); });
    EXPECT_FALSE(LocateMarker(Picture).Present) << Describe(LocateMarker(Picture));
    const Rgb Face = Picture.At(int(Centre.X), int(Centre.Y));
    EXPECT_FALSE(Near(Face, MarkerShade)) << "probe at the marker's centre shows its shade";
    EXPECT_FALSE(Face == Background) << "probe at the marker's centre shows no face";
}

TEST_F(ViewerWindow, ResizeKeepsVerticalFieldAndStretchesOverlay)
{
    Resize(800, 400);
    ExpectPicture(oracle::Camera(), "800 by 400");
    Type(Times(30, "d"));
    ExpectPicture(oracle::After(Times(30, "d")), "800 by 400, turned");
    Resize(300, 600);
    ExpectPicture(oracle::After(Times(30, "d")), "300 by 600, turned");
}

TEST_F(ViewerWindow, ExtremeSizesAndBackKeepDrawing)
{
    // X has no window of height 0; 1 pixel is the smallest it allows.
    Resize(500, 1);
    WaitForPicture(
        Dpy, Win, [](const Image& P) { return P.Height == 1; }, 10);
    Resize(1, 1);
    WaitForPicture(
        Dpy, Win, [](const Image& P) { return P.Width == 1; }, 10);
    Resize(4000, 100);
    ExpectPicture(oracle::Camera(), "4000 by 100");
    Resize(500, 500);
    ExpectPicture(oracle::Camera(), "back to 500 by 500");
}

TEST_F(ViewerWindow, EscapeEndsWithStatusZero)
{
    PressKey(Dpy, "Escape");
    Sync(Dpy);
    const int WaitStatus = WaitChild(Viewer, 20);
    ASSERT_NE(WaitStatus, -1) << "still running after Escape";
    EXPECT_TRUE(WIFEXITED(WaitStatus));
    EXPECT_EQ(WEXITSTATUS(WaitStatus), 0);
}

} // namespace
