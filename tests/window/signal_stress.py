#!/usr/bin/env python3
# Stops pathwick-snapshot with SIGINT or SIGTERM at random instants of its run,
# over and over, and counts the runs that left anything behind. The viewer it
# starts is a wrapper that starts a child of its own first (`sleep 300`); half
# the signals come at a random instant of the whole run, half within 2 ms of
# that child's start, the instant at which the tool has just started the
# viewer and may not yet hold its process group. This script is a child
# subreaper, so that whatever outlives the tool comes
# this script is a child subreaper, so that whatever outlives the tool comes
# back here to be seen. Not part of the test command: run it by hand, beside a
# load (stress-ng), as `signal_stress.py --snapshot build/bin/pathwick-snapshot
# --viewer build/bin/pathwick --runs 200`.
import argparse
import ctypes
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36


def Children():
    """The processes whose parent is this one, zombies reaped first."""
    while True:
        try:
            Pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if Pid == 0:
            break
    Pid = os.getpid()
    with open(f"/proc/{Pid}/task/{Pid}/children") as File:
        return [int(Word) for Word in File.read().split()]


def CommandLine(Pid):
    try:
        with open(f"/proc/{Pid}/cmdline", "rb") as File:
            return File.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def Main():
    Parser = argparse.ArgumentParser(description=__doc__)
    Parser.add_argument("--snapshot", required=True)
    Parser.add_argument("--viewer", required=True)
    Parser.add_argument("--runs", type=int, default=200)
    Parser.add_argument("--seed", type=int, default=1)
    Arguments = Parser.parse_args()
    Libc = ctypes.CDLL(None, use_errno=True)
    if Libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("signal_stress: cannot become a child subreaper")
    Random = random.Random(Arguments.seed)
    Folder = tempfile.mkdtemp(prefix="pathwick-signal-stress.")
    try:
        # The tool runs the pathwick beside itself, so a copy goes beside the wrapper.
        Tool = os.path.join(Folder, "pathwick-snapshot")
        shutil.copy(Arguments.snapshot, Tool)
        Wrapper = os.path.join(Folder, "pathwick")
        PidFile = os.path.join(Folder, "child.pid")
        with open(Wrapper, "w") as File:
            File.write(f"#!/bin/sh\nsleep 300 &\necho $! > '{PidFile}'\n"
                       f"exec '{os.path.abspath(Arguments.viewer)}' \"$@\"\n")
        os.chmod(Wrapper, 0o755)
        Command = [Tool, "--keys", "d*30", os.path.join(Folder, "out.png")]

        # One whole run first, to know how long one takes under this load.
        Start = time.monotonic()
        if subprocess.run(Command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            sys.exit("signal_stress: the tool failed without a signal")
        Whole = time.monotonic() - Start
        if Children():
            sys.exit("signal_stress: the tool left processes behind without a signal")

        Failures = 0
        Killed = Finished = AtChild = 0
        for Run in range(Arguments.runs):
            Signal = Random.choice([signal.SIGINT, signal.SIGTERM])
            AfterChild = Random.random() < 0.5
            # From the first instants to a little past a whole run, or just
            # after the viewer's child started.
            Delay = Random.uniform(0, 0.002) if AfterChild else Random.uniform(0, 1.2 * Whole)
            if os.path.exists(PidFile):
                os.unlink(PidFile)
            Process = subprocess.Popen(Command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if AfterChild:
                Seen = False
                Give = time.monotonic() + 30
                while time.monotonic() < Give and Process.poll() is None:
                    if os.path.exists(PidFile) and os.path.getsize(PidFile) > 0:
                        Seen = True
                        break
                    time.sleep(0.0002)
                AtChild += Seen
            time.sleep(Delay)
            Process.send_signal(Signal)
            try:
                Status = Process.wait(60)
            except subprocess.TimeoutExpired:
                Process.kill()
                Process.wait()
                print(f"run {Run}: the tool did not end within 60 s of signal {Signal}")
                Failures += 1
                continue
            if Status == -Signal:
                Killed += 1
            elif Status == 0:
                Finished += 1
            Left = []
            End = time.monotonic() + 10
            while time.monotonic() < End:
                Left = Children()
                if not Left:
                    break
                time.sleep(0.05)
            if Left:
                Failures += 1
                print(f"run {Run}: signal {Signal} at {Delay * 1000:.1f} ms left: "
                      + "; ".join(f"{Pid} {CommandLine(Pid)}" for Pid in Left))
                for Pid in Left:
                    try:
                        os.kill(Pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                time.sleep(0.2)
                Children()
        print(f"signal stress: {Arguments.runs} runs, a whole run {Whole * 1000:.0f} ms; {AtChild} signals within "
              f"2 ms of the viewer's child, the others at 0 to {1.2 * Whole * 1000:.0f} ms; "
              f"{Killed} ended by the signal, {Finished} had finished, "
              f"{Arguments.runs - Killed - Finished} otherwise; {Failures} left something behind; "
              f"load average {os.getloadavg()[0]:.1f}")
        return 1 if Failures else 0
    finally:
        shutil.rmtree(Folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(Main())
