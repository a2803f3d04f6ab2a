// The real viewer in a real X server: keys pressed through XTEST, pixels read
// back from the server, each picture checked against the geometry of
// oracle.h. Every test has a viewer session of its own, Xvfb included.
#include "tests/oracle.h"
#include "tests/probe.h"
#include "tests/window/sequences.h"
#include "xdriver/session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

using probe::Background;
using probe::Describe;
using probe::Found;
using probe::LocateMarker;

// The keys of a sequence, which must parse.
std::vector<Key> Keys(const std::string& Text)
{
    const KeyParse Parsed = ParseKeys(Text);
    EXPECT_EQ(Parsed.Error, "") << Text;
    return Parsed.Keys;
}

// Wide enough that a 4000-pixel window at x = 100 is wholly on screen, which
// reading its pixels back requires.
constexpr int ScreenWidth = 4200, ScreenHeight = 1100;

class ViewerWindow : public ::testing::Test {
protected:
    std::unique_ptr<ViewerSession> Session;

    void Start(const std::vector<std::string>& Arguments = {})
    {
        SessionOptions Options;
        Options.ScreenWidth = ScreenWidth, Options.ScreenHeight = ScreenHeight;
        Options.Arguments = Arguments;
        Session = std::make_unique<ViewerSession>(PATHWICK_BINARY, Options);
        ASSERT_EQ(Session->Failure, "");
    }

    void SetUp() override { Start(); }

    void TearDown() override
    {
        if (Session && Session->Failure.empty()) {
            if (Session->Viewer.Pid > 0) {
                EXPECT_TRUE(Running(Session->Viewer)) << "the viewer ended on its own";
            }
            EXPECT_EQ(Session->Output(), "") << "the viewer printed something";
        }
        Session.reset();
    }

    void Type(const std::string& Text) { Session->Type(Keys(Text)); }
    void Resize(int Width, int Height) { ResizeWindow(Session->Dpy, Session->Win, Width, Height); }

    // Waits for the picture of `Camera` in a window of the current size and
    // checks the marker's centre (within a pixel) and, where the whole cube is
    // in view, the box around it.
    void ExpectPicture(const oracle::Camera& Camera, const std::string& What)
    {
        const WindowGeometry Geometry = GetGeometry(Session->Dpy, Session->Win);
        const int W = Geometry.Width, H = Geometry.Height;
        const oracle::PixelPoint Expected = oracle::MarkerCentre(Camera, W, H);
        oracle::Box Cube;
        const bool CubeInView =
            oracle::CubeBox(Camera, W, H, Cube) && Cube.Left > 0 && Cube.Top > 0 && Cube.Right < W && Cube.Bottom < H;
        auto MarkerMatches = [&](const Found& F) {
            return F.Present && F.Count == 100 && std::fabs(F.X - Expected.X) <= 1 && std::fabs(F.Y - Expected.Y) <= 1;
        };
        auto CubeMatches = [&](const Image& P, const Found& F, oracle::Box& Drawn) {
            const bool Any = probe::DrawnBox(P, F, Drawn);
            if (!CubeInView)
                return true;
            return Any && std::fabs(Drawn.Left - Cube.Left) <= 1.5 && std::fabs(Drawn.Right - Cube.Right) <= 1.5 &&
                std::fabs(Drawn.Top - Cube.Top) <= 1.5 && std::fabs(Drawn.Bottom - Cube.Bottom) <= 1.5;
        };
        // Held for a fifth of a second, so that every key already sent has reached a frame.
        const Image Picture = Session
                                  ->WaitForPicture(
                                      [&](const Image& P) {
                                          const Found F = LocateMarker(P);
                                          oracle::Box Drawn;
                                          return P.Width == W && MarkerMatches(F) && CubeMatches(P, F, Drawn);
                                      },
                                      15, 0.2)
                                  .Last;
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
    const Image& First = Session->First;
    EXPECT_EQ(WindowTitle(Session->Dpy, Session->Win), "A Pathwick OpenGL Window");
    const WindowGeometry Geometry = GetGeometry(Session->Dpy, Session->Win);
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
    ASSERT_TRUE(probe::DrawnBox(First, Marker, Drawn));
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

class KeySequence : public ViewerWindow, public ::testing::WithParamInterface<Sequence> { };

TEST_P(KeySequence, MarkerAndCubeFollowTheCamera)
{
    const std::vector<Key> Pressed = Keys(GetParam().Keys);
    Session->Type(Pressed);
    ExpectPicture(oracle::After(TypedCharacters(Pressed)), GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(Window, KeySequence, ::testing::ValuesIn(LoadSequences()),
                         [](const ::testing::TestParamInfo<Sequence>& Info) { return Info.param.Name; });

TEST_F(ViewerWindow, CloseUpFaceHidesTheMarker)
{
    // Down, forward and level again: just above the cube, whose top face is
    // under two units below the eye where the marker falls.
    const std::string Text = "z*6 w*56 q*6";
    const oracle::Camera Camera = oracle::After(TypedCharacters(Keys(Text)));
    const oracle::PixelPoint Centre = oracle::MarkerCentre(Camera, 500, 500);
    // Every pixel of the marker's block is covered by a face nearer than the marker.
    for (int Dy = -5; Dy < 5; ++Dy)
        for (int Dx = -5; Dx < 5; ++Dx) {
            const double Depth =
                oracle::CubeDepthAt(Camera, std::floor(Centre.X) + Dx + 0.5, std::floor(Centre.Y) + Dy + 0.5, 500, 500);
            ASSERT_GT(Depth, 1.0);
            ASSERT_LT(Depth, oracle::MarkerDepth);
        }
    Type(Text);
    // The camera has arrived once a face covers the marker's place.
    const Image Picture =
        Session
            ->WaitForPicture([&](const Image& P) { return !(P.At(int(Centre.X), int(Centre.Y)) == Background); }, 15,
                             0.2)
            .Last;
    EXPECT_FALSE(LocateMarker(Picture).Present) << Describe(LocateMarker(Picture));
    const Rgb Face = Picture.At(int(Centre.X), int(Centre.Y));
    EXPECT_FALSE(probe::Near(Face, probe::MarkerShade)) << "probe at the marker's centre shows its shade";
    EXPECT_FALSE(Face == Background) << "probe at the marker's centre shows no face";
}

TEST_F(ViewerWindow, ResizeKeepsVerticalFieldAndStretchesOverlay)
{
    Resize(800, 400);
    ExpectPicture(oracle::Camera(), "800 by 400");
    Type("d*30");
    ExpectPicture(oracle::After(TypedCharacters(Keys("d*30"))), "800 by 400, turned");
    Resize(300, 600);
    ExpectPicture(oracle::After(TypedCharacters(Keys("d*30"))), "300 by 600, turned");
}

TEST_F(ViewerWindow, ExtremeSizesAndBackKeepDrawing)
{
    // X has no window of height 0; 1 pixel is the smallest it allows.
    Resize(500, 1);
    Session->WaitForPicture([](const Image& P) { return P.Height == 1; }, 10);
    Resize(1, 1);
    Session->WaitForPicture([](const Image& P) { return P.Width == 1; }, 10);
    Resize(4000, 100);
    ExpectPicture(oracle::Camera(), "4000 by 100");
    Resize(500, 500);
    ExpectPicture(oracle::Camera(), "back to 500 by 500");
}

TEST_F(ViewerWindow, EscapeEndsWithStatusZero)
{
    const int WaitStatus = Session->Quit(20);
    ASSERT_NE(WaitStatus, -1) << "still running after Escape";
    EXPECT_TRUE(WIFEXITED(WaitStatus));
    EXPECT_EQ(WEXITSTATUS(WaitStatus), 0);
}

// With no display to open, the viewer ends with freeglut's own line and
// status 1, as its manual page says; it prints nothing of its own.
TEST(NoDisplay, EndsWithFreeglutsLine)
{
    const char* Found = std::getenv("DISPLAY");
    const std::string Was = Found ? Found : "";
    unsetenv("DISPLAY");
    ChildProcess Viewer = StartChild(PATHWICK_BINARY, {}, "");
    const int WaitStatus = WaitChild(Viewer, 30);
    if (Found)
        setenv("DISPLAY", Was.c_str(), 1);
    EXPECT_TRUE(WaitStatus != -1 && WIFEXITED(WaitStatus) && WEXITSTATUS(WaitStatus) == 1) << WaitStatus;
    EXPECT_EQ(ChildOutput(Viewer), "freeglut (" PATHWICK_BINARY "): failed to open display ''\n");
    StopChild(Viewer);
}

// -geometry as X programs take it; a part that is missing or unusable keeps
// the default of 500 by 500 at (100, 100).
struct GeometryCase {
    std::string Name, Value;
    int Width, Height, X, Y;
};

void PrintTo(const GeometryCase& C, std::ostream* Out) { *Out << C.Value; }

class Geometry : public ViewerWindow, public ::testing::WithParamInterface<GeometryCase> {
protected:
    void SetUp() override { Start({"-geometry", GetParam().Value}); }
};

TEST_P(Geometry, PlacesTheWindow)
{
    const GeometryCase& Case = GetParam();
    const WindowGeometry Placed = GetGeometry(Session->Dpy, Session->Win);
    EXPECT_EQ(Placed.Width, Case.Width);
    EXPECT_EQ(Placed.Height, Case.Height);
    EXPECT_EQ(Placed.X, Case.X);
    EXPECT_EQ(Placed.Y, Case.Y);
    ExpectPicture(oracle::Camera(), "-geometry " + Case.Value);
}

// A negative offset counts from the right or bottom edge of the screen.
const GeometryCase GeometryCases[] = {
    {"full", "800x600+10+20", 800, 600, 10, 20},
    {"size_only", "640x480", 640, 480, 100, 100},
    {"position_only", "+10+20", 500, 500, 10, 20},
    {"negative_offsets", "300x200-30-40", 300, 200, ScreenWidth - 300 - 30, ScreenHeight - 200 - 40},
    {"negative_offsets_default_size", "-0-0", 500, 500, ScreenWidth - 500, ScreenHeight - 500},
    {"zero_size", "0x0+5+5", 500, 500, 5, 5},
    {"zero_width", "0x300+7+8", 500, 300, 7, 8},
    {"huge_size", "99999x99999+0+0", 500, 500, 0, 0},
    {"garbage", "garbage", 500, 500, 100, 100},
    {"empty", "", 500, 500, 100, 100},
};

INSTANTIATE_TEST_SUITE_P(Window, Geometry, ::testing::ValuesIn(GeometryCases),
                         [](const ::testing::TestParamInfo<GeometryCase>& Info) { return Info.param.Name; });

} // namespace
