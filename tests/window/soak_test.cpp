// The real viewer under Xvfb for a while (PATHWICK_SOAK_SECONDS, 60 by
// default) with random key presses and resizes: it must stay alive, keep its
// resident memory flat after warm-up, and still end with status 0 on Escape.
#include "xdriver/session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

long ResidentKiB(pid_t Pid)
{
    std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::atol(Line.c_str() + 6);
    return -1;
}

// Resident memory back at the starting size, once frames of that size are drawn.
long SettledResidentKiB(const ViewerSession& Session)
{
    ResizeWindow(Session.Dpy, Session.Win, 500, 500);
    Session.WaitForPicture([](const Image&) { return false; }, 0.5);
    return ResidentKiB(Session.Viewer.Pid);
}

TEST(Soak, RandomKeysAndResizes)
{
    const char* Setting = std::getenv("PATHWICK_SOAK_SECONDS");
    const double Seconds = Setting && *Setting ? std::atof(Setting) : 60;
    const double WarmUp = std::min(10.0, Seconds / 4);

    // glibc raises its mmap threshold each time a big block is freed, after
    // which window-sized buffers come from the heap and may stay resident;
    // RSS then wobbles by a MiB with the order of sizes. A fixed threshold
    // returns every freed buffer at once, so RSS shows live memory only.
    setenv("MALLOC_MMAP_THRESHOLD_", "131072", 1);
    ViewerSession Session(PATHWICK_BINARY);
    ASSERT_EQ(Session.Failure, "");

    std::mt19937 Random(1222);
    // Camera keys mostly, some keys it ignores; never Escape.
    const std::vector<Key> Keys = ParseKeys("q z w s d a Q x 1 space Left Return").Keys;
    const int Sizes[][2] = {{500, 500}, {800, 400}, {1, 1}, {1000, 30}, {200, 900}};
    std::uniform_int_distribution<size_t> AnyKey(0, Keys.size() - 1), AnySize(0, std::size(Sizes) - 1);

    const double Start = Now();
    long Baseline = -1, Presses = 0, Resizes = 0;
    double NextResize = Start;
    while (Now() - Start < Seconds) {
        std::vector<Key> Burst;
        for (int i = 0; i < 20; ++i, ++Presses)
            Burst.push_back(Keys[AnyKey(Random)]);
        Session.Type(Burst);
        if (Now() >= NextResize) {
            const auto& Size = Sizes[AnySize(Random)];
            ResizeWindow(Session.Dpy, Session.Win, Size[0], Size[1]);
            ++Resizes;
            NextResize = Now() + 0.5;
        }
        ASSERT_EQ(WaitChild(Session.Viewer, 0.02), -1) << "the viewer ended after " << Now() - Start << " s";
        if (Baseline < 0 && Now() - Start >= WarmUp)
            Baseline = SettledResidentKiB(Session);
    }
    const long Final = SettledResidentKiB(Session);
    std::printf("soak: %.0f s, %ld key presses, %ld resizes; resident %ld KiB after warm-up, %ld KiB at the end, "
                "growth %ld KiB\n",
                Now() - Start, Presses, Resizes, Baseline, Final, Final - Baseline);
    EXPECT_LT(Final - Baseline, 1024) << "resident memory grew";

    const int WaitStatus = Session.Quit(20);
    EXPECT_TRUE(WaitStatus != -1 && WIFEXITED(WaitStatus) && WEXITSTATUS(WaitStatus) == 0)
        << "Escape did not end the viewer with status 0";
    EXPECT_EQ(Session.Output(), "");
}

} // namespace
