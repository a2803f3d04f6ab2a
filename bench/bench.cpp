// What the viewer costs: the marker arithmetic per call (Google Benchmark), a
// full frame against an empty one (clear and swap) in the same window, taken in
// alternating rounds so drift hits both alike, and start-up to the first frame.
// Without a DISPLAY it starts a virtual X server of its own.
#include "app/scene_state.h"
#include "harness/xharness.h"
#include "marker/square_edge.h"
#include "marker/target_marker.h"
#include "viewer/frame.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void BM_SquareEdgePoint(benchmark::State& State)
{
    std::vector<double> Angles(1024);
    for (size_t i = 0; i < Angles.size(); ++i)
        Angles[i] = -3.2 + 6.4 * static_cast<double>(i) / Angles.size();
    size_t i = 0;
    for (auto Iteration : State) {
        (void)Iteration;
        benchmark::DoNotOptimize(SquareEdgePoint(Angles[i++ & 1023]));
    }
}
BENCHMARK(BM_SquareEdgePoint);

void BM_TargetMarkerVertex(benchmark::State& State)
{
    // Model-view matrices of a camera turning on the spot.
    std::vector<std::array<float, 16>> Matrices(256);
    for (size_t i = 0; i < Matrices.size(); ++i) {
        const float A = static_cast<float>(i) * 0.05F;
        Matrices[i] = {std::cos(A), 0, -std::sin(A), 0, 0, 1, 0, 0, std::sin(A), 0, std::cos(A), 0, 0, 0, -60, 1};
    }
    size_t i = 0;
    for (auto Iteration : State) {
        (void)Iteration;
        benchmark::DoNotOptimize(TargetMarkerVertex(Matrices[i++ & 255].data(), TargetWorldPosition));
    }
}
BENCHMARK(BM_TargetMarkerVertex);

void EmptyFrame()
{
    glClearColor(0.4F, 0.4F, 0.4F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

// The empty frame plus the marker alone, to split a frame's cost between the
// cube and the overlay.
void MarkerOnlyFrame()
{
    glClearColor(0.4F, 0.4F, 0.4F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -60);
    DrawTargetMarker();
    glutSwapBuffers();
}

// Seconds per frame over one round of `Frames` frames, finished on the GPU.
double Round(void (*Frame)(), int Frames)
{
    glFinish();
    const double Start = Now();
    for (int i = 0; i < Frames; ++i)
        Frame();
    glFinish();
    return (Now() - Start) / Frames;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

void FrameCost(int* argc, char** argv)
{
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(500, 500);
    glutCreateWindow("pathwick frame benchmark");
    ResizeView(500, 500);
    const int Rounds = 15, Frames = 200;
    for (int i = 0; i < 3; ++i) // warm-up: shaders compiled, buffers allocated
        Round(RenderFrame, Frames), Round(EmptyFrame, Frames), Round(MarkerOnlyFrame, Frames);
    std::vector<double> Full, Empty, Marker;
    for (int i = 0; i < Rounds; ++i) {
        Full.push_back(Round(RenderFrame, Frames));
        Empty.push_back(Round(EmptyFrame, Frames));
        Marker.push_back(Round(MarkerOnlyFrame, Frames));
    }
    const double F = Median(Full), E = Median(Empty), M = Median(Marker);
    std::printf("\nrenderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("frame, 500 by 500, median of %d alternating rounds of %d frames:\n", Rounds, Frames);
    std::printf("  empty frame (clear, swap)  %8.1f us  1.000\n", E * 1e6);
    std::printf("  clear, marker, swap        %8.1f us  %.3f\n", M * 1e6, M / E);
    std::printf("  RenderFrame                %8.1f us  %.3f\n", F * 1e6, F / E);
}

// From starting the process to its first frame on screen, median of 7 starts.
void StartUp(const std::string& Name, const char* Viewer)
{
    Display* Dpy = OpenDisplay(Name);
    if (!Dpy)
        return;
    std::vector<double> Times;
    for (int i = 0; i < 7; ++i) {
        const double Start = Now();
        ChildProcess Child = StartChild(Viewer, {}, Name);
        const Window Win = FindWindow(Dpy, ViewerCaption, 20);
        if (Win)
            WaitForFirstFrame(Dpy, Win, 20);
        Times.push_back(Now() - Start);
        StopChild(Child);
    }
    CloseDisplay(Dpy);
    std::printf("\nstart-up to first frame shown: median %.1f ms, best %.1f ms (7 starts)\n", Median(Times) * 1e3,
                *std::min_element(Times.begin(), Times.end()) * 1e3);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const char* UserDisplay = std::getenv("DISPLAY");
    XServer Server;
    if (!UserDisplay) {
        Server = StartXServer();
        if (Server.Display.empty()) {
            std::fprintf(stderr, "bench: no DISPLAY and Xvfb would not start\n");
            return 1;
        }
        setenv("DISPLAY", Server.Display.c_str(), 1);
    }
    StartUp(UserDisplay ? UserDisplay : Server.Display, PATHWICK_BINARY);
    FrameCost(&argc, argv);
    return 0;
}
