// The web test's C++ half. "web_check plan" lists the window tests' key
// sequences as keys to type; "web_check check DIR [NAME KEYS]..." judges the
// canvas pictures the browser gave (DIR/NAME.png) with the window tests'
// oracle: the marker's place and shade, the cube's box and shades, the
// background. Where DIR/NAME.desktop.png exists, it also counts the pixels
// that differ from the desktop's picture: for the record for the sequences,
// and none allowed for the extra pictures (taps, a restart, a file).
// "web_check same FRESH COMMITTED" holds a fresh picture of the page against
// the README's, within the limits of the README's other pictures.
#include "tests/oracle.h"
#include "tests/probe.h"
#include "tests/window/sequences.h"
#include "xdriver/image.h"
#include "xdriver/keys.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

int Plan()
{
    for (const Sequence& S : LoadSequences()) {
        std::printf("%s\t", S.Name.c_str());
        for (const Key& K : ParseKeys(S.Keys).Keys)
            std::printf("%s%s ", K.Shift ? "Shift+" : "", K.Name.c_str());
        std::printf("\n");
    }
    return 0;
}

// Every problem with one picture, or none.
std::vector<std::string> Judge(const Image& Picture, const oracle::Camera& Camera)
{
    std::vector<std::string> Problems;
    char Text[256];
    const int W = Picture.Width, H = Picture.Height;
    if (W != 500 || H != 500) {
        std::snprintf(Text, sizeof Text, "the canvas is %d by %d, not 500 by 500", W, H);
        return {Text};
    }
    // The marker's block, its shade within 2 levels.
    const probe::Found Marker = probe::LocateMarker(Picture, 2);
    const oracle::PixelPoint Expected = oracle::MarkerCentre(Camera, W, H);
    if (!Marker.Present || Marker.Count != 100 || std::fabs(Marker.X - Expected.X) > 1 ||
        std::fabs(Marker.Y - Expected.Y) > 1) {
        std::snprintf(Text, sizeof Text, "expected the marker at (%.2f, %.2f), observed %s", Expected.X, Expected.Y,
                      probe::Describe(Marker).c_str());
        Problems.push_back(Text);
    }
    // The cube's box, where the whole cube is in view.
    oracle::Box Cube, Drawn;
    const bool InView =
        oracle::CubeBox(Camera, W, H, Cube) && Cube.Left > 0 && Cube.Top > 0 && Cube.Right < W && Cube.Bottom < H;
    const bool Any = probe::DrawnBox(Picture, Marker, Drawn);
    if (InView &&
        (!Any || std::fabs(Drawn.Left - Cube.Left) > 1 || std::fabs(Drawn.Right - Cube.Right) > 1 ||
         std::fabs(Drawn.Top - Cube.Top) > 1 || std::fabs(Drawn.Bottom - Cube.Bottom) > 1))
        Problems.push_back("expected the cube within " + probe::Describe(Cube) + ", observed " +
                           probe::Describe(Drawn));
    // Every pixel well inside a face has that face's shade, within 2 levels,
    // and every pixel that meets no face (nor the marker) is the background.
    long Shade = 0, Ground = 0;
    for (int Y = 1; Y < H - 1; ++Y)
        for (int X = 1; X < W - 1; ++X) {
            if (std::fabs(X + 0.5 - Marker.X) < 7 && std::fabs(Y + 0.5 - Marker.Y) < 7)
                continue;
            const int Face = oracle::CubeFaceAt(Camera, X + 0.5, Y + 0.5, W, H);
            bool Interior = true;
            for (int Dy = -2; Dy <= 2 && Interior; Dy += 2)
                for (int Dx = -2; Dx <= 2 && Interior; Dx += 2)
                    Interior = oracle::CubeFaceAt(Camera, X + 0.5 + Dx, Y + 0.5 + Dy, W, H) == Face;
            if (!Interior)
                continue;
            const Rgb P = Picture.At(X, Y);
            if (Face < 0) {
                Ground += !(P == probe::Background);
            } else {
                const int Level = static_cast<int>(std::lround(oracle::FaceShade(Camera, Face)));
                Shade += !probe::Near(P, {uint8_t(Level), uint8_t(Level), uint8_t(Level)}, 2);
            }
        }
    if (Shade) {
        std::snprintf(Text, sizeof Text, "%ld pixels inside the cube's faces are off their shade by more than 2",
                      Shade);
        Problems.push_back(Text);
    }
    if (Ground) {
        std::snprintf(Text, sizeof Text, "%ld pixels away from the cube and the marker are not the background", Ground);
        Problems.push_back(Text);
    }
    return Problems;
}

// One picture: the oracle's verdict and, where the desktop's picture is
// there, how many pixels differ from it; an exact picture must differ in none.
bool CheckOne(const std::string& Folder, const std::string& Name, const std::string& Keys, bool Exact)
{
    const Image Picture = ReadPng(Folder + "/" + Name + ".png");
    const oracle::Camera Camera = oracle::After(TypedCharacters(ParseKeys(Keys).Keys));
    std::vector<std::string> Problems = Picture.Width ? Judge(Picture, Camera) : std::vector<std::string>{"no picture"};
    const Image Desktop = ReadPng(Folder + "/" + Name + ".desktop.png");
    std::string Versus;
    if (Desktop.Width) {
        const Difference D = Compare(Picture, Desktop);
        const long Differ = D.SameSize ? D.Changed : -1;
        Versus = ", " + std::to_string(Differ) + " pixels differ from the desktop";
        if (Exact && Differ)
            Problems.push_back("expected the desktop's picture exactly");
    }
    std::printf("%-4s %s%s\n", Problems.empty() ? "ok" : "FAIL", Name.c_str(), Versus.c_str());
    for (const std::string& Problem : Problems)
        std::printf("       %s\n", Problem.c_str());
    return Problems.empty();
}

// The window tests' sequences, then the extra pictures named on the command
// line with their keys, which must also equal the desktop's pictures.
int Check(const std::string& Folder, const std::vector<std::string>& Extras)
{
    int Failed = 0;
    for (const Sequence& S : LoadSequences())
        Failed += !CheckOne(Folder, S.Name, S.Keys, false);
    for (size_t i = 0; i + 1 < Extras.size(); i += 2)
        Failed += !CheckOne(Folder, Extras[i], Extras[i + 1], true);
    return Failed ? 1 : 0;
}

int Same(const std::string& Fresh, const std::string& Committed)
{
    const Image A = ReadPng(Fresh), B = ReadPng(Committed);
    if (!A.Width || !B.Width) {
        std::printf("FAIL %s: cannot read %s\n", Committed.c_str(), A.Width ? Committed.c_str() : Fresh.c_str());
        return 1;
    }
    const Difference D = Compare(A, B);
    const bool Matches = D.SameSize && D.Over <= MaxPixelsOver && D.Mean < MaxMeanDifference;
    if (D.SameSize)
        std::printf("%-4s %s: %ld pixels differ, %ld by more than 3 levels, mean difference %.4f\n",
                    Matches ? "ok" : "FAIL", Committed.c_str(), D.Changed, D.Over, D.Mean);
    else
        std::printf("FAIL %s: %d by %d, the fresh picture %d by %d\n", Committed.c_str(), B.Width, B.Height, A.Width,
                    A.Height);
    return Matches ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string Mode = argc > 1 ? argv[1] : "";
    if (Mode == "plan" && argc == 2)
        return Plan();
    if (Mode == "check" && argc >= 3 && argc % 2 == 1)
        return Check(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (Mode == "same" && argc == 4)
        return Same(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: web_check plan | web_check check DIR [NAME KEYS]... | web_check same FRESH COMMITTED\n");
    return 2;
}
