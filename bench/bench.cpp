// What the viewer costs: the marker arithmetic per call (Google Benchmark), a
// full frame against an empty one (clear and swap) in the same window, taken in
// alternating rounds so drift hits both alike, start-up to the first frame, and
// whole runs of pathwick-snapshot. Without a DISPLAY it starts a virtual X
// server of its own.
#include "overlay/square_edge.h"
#include "render/frame.h"
#include "render/target_marker.h"
#include "scene/scene_state.h"
#include "xdriver/session.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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
    constexpr int Rounds = 41, Frames = 100;
    void (*const Kinds[3])() = {EmptyFrame, MarkerOnlyFrame, RenderFrame};
    for (int i = 0; i < 3; ++i) // warm-up: shader variants compiled, buffers allocated
        for (auto* Kind : Kinds)
            Round(Kind, Frames);
    // Each round times the three kinds back to back, in a rotating order, and
    // is judged by its own ratios, so slow drift of the machine cancels out.
    std::vector<double> Times[3], MarkerRatio, FullRatio;
    for (int i = 0; i < Rounds; ++i) {
        double This[3];
        for (int k = 0; k < 3; ++k) {
            const int Kind = (i + k) % 3;
            This[Kind] = Round(Kinds[Kind], Frames);
        }
        for (int k = 0; k < 3; ++k)
            Times[k].push_back(This[k]);
        MarkerRatio.push_back(This[1] / This[0]);
        FullRatio.push_back(This[2] / This[0]);
    }
    auto Quartiles = [](std::vector<double> V) {
        std::sort(V.begin(), V.end());
        return std::array<double, 3>{V[V.size() / 4], V[V.size() / 2], V[3 * V.size() / 4]};
    };
    std::printf("\nrenderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("frame, 500 by 500, %d rounds of %d frames of each kind; median, and ratio to the empty frame in the"
                " same round (median [quartiles]):\n",
                Rounds, Frames);
    const char* const Names[3] = {"empty frame (clear, swap)", "clear, marker, swap", "RenderFrame"};
    const std::vector<double>* Ratios[3] = {nullptr, &MarkerRatio, &FullRatio};
    for (int k = 0; k < 3; ++k) {
        std::printf("  %-26s %8.1f us", Names[k], Median(Times[k]) * 1e6);
        if (Ratios[k]) {
            const auto Q = Quartiles(*Ratios[k]);
            std::printf("  %.3f [%.3f, %.3f]", Q[1], Q[0], Q[2]);
        }
        std::printf("\n");
    }
}

// From starting the process to its first frame on screen, median of 7 starts.
void StartUp(const std::string& Name, const char* Viewer)
{
    SessionOptions Options;
    Options.Display = Name;
    std::vector<double> Times;
    for (int i = 0; i < 7; ++i) {
        const double Start = Now();
        const ViewerSession Session(Viewer, Options);
        if (!Session.Failure.empty()) {
            std::fprintf(stderr, "bench: %s\n", Session.Failure.c_str());
            return;
        }
        Times.push_back(Now() - Start);
    }
    std::printf("\nstart-up to first frame shown: median %.1f ms, best %.1f ms (7 starts)\n", Median(Times) * 1e3,
                *std::min_element(Times.begin(), Times.end()) * 1e3);
}

// Whole runs of each pathwick-snapshot in `Tools`, start to exit: with no
// keys (the first frame) and with 135. Each round runs every tool and both
// kinds, in a rotating order, so that all of them meet the same load; the
// ratio of 135 keys to none is taken within a round.
void SnapshotRuns(const std::vector<std::string>& Tools)
{
    char Template[] = "/tmp/pathwick-bench.XXXXXX";
    if (!mkdtemp(Template)) {
        std::fprintf(stderr, "bench: no scratch folder\n");
        return;
    }
    const std::string Out = std::string(Template) + "/snapshot.png";
    const std::vector<std::string> Kinds[2] = {{Out}, {"--keys", "d*135", Out}};
    constexpr int Rounds = 21;
    std::vector<std::vector<double>> Times(Tools.size() * 2), Ratios(Tools.size());
    for (int Round = 0; Round < Rounds; ++Round) {
        std::vector<double> This(Times.size());
        for (size_t k = 0; k < Times.size(); ++k) {
            const size_t Run = (k + Round) % Times.size();
            const double Start = Now();
            ChildProcess Tool = StartChild(Tools[Run / 2], Kinds[Run % 2], "");
            const int Status = WaitChild(Tool, 60);
            This[Run] = Now() - Start;
            StopChild(Tool);
            if (Status == -1 || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
                std::fprintf(stderr, "bench: %s failed\n", Tools[Run / 2].c_str());
                std::filesystem::remove_all(Template);
                return;
            }
        }
        for (size_t k = 0; k < Times.size(); ++k)
            Times[k].push_back(This[k]);
        for (size_t t = 0; t < Tools.size(); ++t)
            Ratios[t].push_back(This[2 * t + 1] / This[2 * t]);
    }
    std::filesystem::remove_all(Template);
    auto Show = [](const char* Name, std::vector<double> V, const char* Format) {
        std::sort(V.begin(), V.end());
        std::printf("    %-8s", Name);
        std::printf(Format, V[V.size() / 2], V[V.size() / 4], V[3 * V.size() / 4]);
        std::printf("\n");
    };
    std::printf("\npathwick-snapshot, start to exit, %d rounds; median [quartiles], and the ratio of 135 keys to"
                " none in the same round:\n",
                Rounds);
    for (size_t t = 0; t < Tools.size(); ++t) {
        std::printf("  %s\n", Tools[t].c_str());
        std::vector<double> Ms[2];
        for (int k = 0; k < 2; ++k)
            for (const double T : Times[2 * t + k])
                Ms[k].push_back(T * 1e3);
        Show("no keys", Ms[0], " %6.1f ms [%.1f, %.1f]");
        Show("d*135", Ms[1], " %6.1f ms [%.1f, %.1f]");
        Show("ratio", Ratios[t], " %6.3f [%.3f, %.3f]");
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // --snapshot=PATH: another build's pathwick-snapshot (with its pathwick
    // beside it) to time in the same rounds as this one.
    std::vector<std::string> Tools = {PATHWICK_SNAPSHOT};
    int Kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string Word = argv[i];
        if (Word.rfind("--snapshot=", 0) == 0)
            Tools.push_back(Word.substr(11));
        else
            argv[Kept++] = argv[i];
    }
    argc = Kept;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SnapshotRuns(Tools);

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
