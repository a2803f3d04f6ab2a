// fork and exec with the child's output in a memfd and in a process group of
// its own, recorded before any signal can stop the caller; and waits on a
// monotonic clock.
#include "xdriver/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The process groups of the children not yet stopped, for KillChildGroups.
std::atomic<pid_t> LiveGroups[16];

void Remember(pid_t Group, pid_t Forget)
{
    for (std::atomic<pid_t>& Slot : LiveGroups) {
        pid_t Expected = Forget;
        if (Slot.compare_exchange_strong(Expected, Group))
            return;
    }
}

// In a child before exec: the parent's handlers, which would act for the
// parent, go back to the default; ignored signals stay ignored.
void DefaultCaughtSignals()
{
    for (int Signal = 1; Signal < NSIG; ++Signal) {
        struct sigaction Action;
        if (sigaction(Signal, nullptr, &Action) != 0)
            continue;
        const bool Caught =
            (Action.sa_flags & SA_SIGINFO) != 0 || (Action.sa_handler != SIG_DFL && Action.sa_handler != SIG_IGN);
        if (Caught) {
            Action.sa_handler = SIG_DFL;
            Action.sa_flags = 0;
            sigaction(Signal, &Action, nullptr);
        }
    }
}

} // namespace

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

bool PollUntil(const std::function<bool()>& Done, double Seconds, double Pause)
{
    const double End = Now() + Seconds;
    for (;;) {
        if (Done())
            return true;
        if (Now() >= End)
            return false;
        if (Pause > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(Pause));
    }
}

ChildProcess StartChild(const std::string& Program, const std::vector<std::string>& Arguments,
                        const std::string& Display, int KeepFd, const std::string& Input)
{
    ChildProcess Child;
    Child.OutputFd = memfd_create("child-output", 0);
    // The child writes errno here if exec fails; on success the pipe closes.
    int ExecFailed[2];
    if (pipe2(ExecFailed, O_CLOEXEC) != 0)
        return Child;
    // Made here, so that the child calls nothing but system calls before exec.
    std::vector<char*> Argv;
    Argv.reserve(Arguments.size() + 2);
    Argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& Word : Arguments)
        Argv.push_back(const_cast<char*>(Word.c_str()));
    Argv.push_back(nullptr);
    std::string DisplayVariable = "DISPLAY=" + Display;
    std::vector<char*> Environment;
    for (char** Variable = environ; *Variable; ++Variable)
        if (Display.empty() || std::strncmp(*Variable, "DISPLAY=", 8) != 0)
            Environment.push_back(*Variable);
    if (!Display.empty())
        Environment.push_back(DisplayVariable.data());
    Environment.push_back(nullptr);
    // A handler that ran between fork and the record of the group below would
    // kill every group but this child's; so signals wait until it is recorded.
    sigset_t All, Before;
    sigfillset(&All);
    pthread_sigmask(SIG_SETMASK, &All, &Before);
    const pid_t Parent = getpid();
    Child.Pid = fork();
    if (Child.Pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != Parent)
            _exit(127);
        DefaultCaughtSignals();
        pthread_sigmask(SIG_SETMASK, &Before, nullptr);
        dup2(Child.OutputFd, 1);
        dup2(Child.OutputFd, 2);
        const int In = open(Input.c_str(), O_RDONLY);
        dup2(In, 0);
        for (int Fd = 3; Fd < 1024; ++Fd)
            if (Fd != KeepFd && Fd != ExecFailed[1])
                close(Fd);
        execvpe(Argv[0], Argv.data(), Environment.data());
        const int Error = errno;
        (void)!write(ExecFailed[1], &Error, sizeof Error);
        _exit(127);
    }
    close(ExecFailed[1]);
    if (Child.Pid > 0) {
        // Set on both sides, so that the group exists whichever runs first.
        setpgid(Child.Pid, Child.Pid);
        Child.Group = Child.Pid;
        Remember(Child.Group, 0);
    }
    pthread_sigmask(SIG_SETMASK, &Before, nullptr);
    if (Child.Pid > 0) {
        int Error = 0;
        ssize_t Count;
        while ((Count = read(ExecFailed[0], &Error, sizeof Error)) < 0 && errno == EINTR) { }
        if (Count == sizeof Error) {
            Child.ExecError = Error;
            waitpid(Child.Pid, &Child.WaitStatus, 0);
            Child.Pid = -1;
        }
    }
    close(ExecFailed[0]);
    return Child;
}

bool Running(ChildProcess& Child)
{
    if (Child.Pid <= 0)
        return false;
    int Status = 0;
    if (waitpid(Child.Pid, &Status, WNOHANG) != Child.Pid)
        return true;
    Child.Pid = -1;
    Child.WaitStatus = Status;
    return false;
}

int WaitChild(ChildProcess& Child, double Seconds)
{
    // Woken the moment the child ends; polled where pidfds are missing.
    // (glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.)
    const int Fd = Child.Pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, Child.Pid, 0)) : -1;
    if (Fd < 0)
        return PollUntil([&] { return !Running(Child); }, Seconds) ? Child.WaitStatus : -1;
    const double End = Now() + Seconds;
    pollfd Ended = {Fd, POLLIN, 0};
    while (Running(Child) && Now() < End)
        poll(&Ended, 1, static_cast<int>((End - Now()) * 1000) + 1);
    close(Fd);
    return Running(Child) ? -1 : Child.WaitStatus;
}

void StopChild(ChildProcess& Child)
{
    if (Child.Pid > 0) {
        kill(Child.Pid, SIGTERM);
        if (WaitChild(Child, 5) == -1) {
            kill(Child.Pid, SIGKILL);
            waitpid(Child.Pid, &Child.WaitStatus, 0);
            Child.Pid = -1;
        }
    }
    // Whatever the child started and left behind in its group goes too; the
    // group's number cannot be handed out again while any member lives.
    if (Child.Group > 0) {
        kill(-Child.Group, SIGKILL);
        Remember(0, Child.Group);
        Child.Group = -1;
    }
    if (Child.OutputFd >= 0) {
        close(Child.OutputFd);
        Child.OutputFd = -1;
    }
}

void KillChildGroups()
{
    for (const std::atomic<pid_t>& Slot : LiveGroups)
        if (const pid_t Group = Slot.load(); Group > 0)
            kill(-Group, SIGKILL);
}

std::string ChildOutput(const ChildProcess& Child)
{
    std::string Text;
    char Buffer[4096];
    ssize_t Count;
    off_t Offset = 0;
    while ((Count = pread(Child.OutputFd, Buffer, sizeof Buffer, Offset)) > 0) {
        Text.append(Buffer, static_cast<size_t>(Count));
        Offset += Count;
    }
    return Text;
}
