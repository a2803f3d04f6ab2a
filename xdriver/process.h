// Child processes for driving the viewer from outside: start one with its
// output captured and in a process group of its own, wait for it with a time
// limit, stop it with all it started; and the polling loop that every wait
// on a process goes through.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A child process whose standard output and error go to an in-memory file.
struct ChildProcess {
    pid_t Pid = -1;      // -1 once reaped
    pid_t Group = -1;    // its process group, which it leads; -1 once ended
    int WaitStatus = -1; // as waitpid reported it, once reaped
    int OutputFd = -1;   // what the child wrote to stdout and stderr
    int ExecError = 0;   // errno of an exec that failed (ENOENT: no such program)
};

// Seconds on a monotonic clock.
double Now();

// Calls `Done` until it returns true or `Seconds` pass, sleeping `Pause`
// seconds between calls; it is called at least once. Whether it returned true.
bool PollUntil(const std::function<bool()>& Done, double Seconds, double Pause = 0.005);

// Starts `Program` with `Arguments`, never through a shell, with DISPLAY set
// to `Display` when that is not empty; standard input is the file `Input`
// (/dev/null by default). `KeepFd`, if not -1, stays open in the child.
// The child leads a new process group and dies with the calling process;
// signals wait from before fork until the group is recorded for
// KillChildGroups. Returns once it has run the program, or with ExecError set.
ChildProcess StartChild(const std::string& Program, const std::vector<std::string>& Arguments,
                        const std::string& Display, int KeepFd = -1, const std::string& Input = "/dev/null");

// Whether the child still runs; reaps it (and keeps its status) if it ended.
bool Running(ChildProcess& Child);

// Waits up to `Seconds` for the child to end; its wait status, or -1 on time-out.
int WaitChild(ChildProcess& Child, double Seconds);

// Ends the child (SIGTERM, then SIGKILL) if it still runs, reaps it, kills
// whatever is left in its process group, and drops its output; read
// ChildOutput first.
void StopChild(ChildProcess& Child);

// Kills every process group that StartChild made and StopChild has not
// ended yet; safe in a signal handler.
void KillChildGroups();

// Everything the child has written to its stdout and stderr so far.
std::string ChildOutput(const ChildProcess& Child);
