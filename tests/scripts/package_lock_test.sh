#!/usr/bin/env bash
# scripts/setup.sh's Need while another program holds the package lock: a
# stand-in apt-get (with dpkg-query and sudo) on PATH reports the lock for a
# few calls, or for good, or fails for another reason. Need must wait and
# say so once, try the update and the install again, give up with one clear
# line after PATHWICK_LOCK_SECONDS, and never wait on a failure that is not
# the lock.
set -euo pipefail
Setup="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/setup.sh"
Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT

# The stand-ins. apt-get logs each call's subcommand and arguments, and
# reports the lock while its count for that subcommand (in
# LOCKED_<subcommand>: a number of calls, or "always") is not used up;
# FAIL_<subcommand> makes it fail as for an unknown package instead.
mkdir "$Scratch/bin"
cat >"$Scratch/bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
Command=$1
for Word in "$@"; do case $Word in update | install) Command=$Word ;; esac; done
echo "$Command $*" >>"$STANDIN_LOG"
Calls=$(grep -c "^$Command " "$STANDIN_LOG")
Locked=LOCKED_$Command Fail=FAIL_$Command
if [ "${!Locked:-0}" = always ] || [ "$Calls" -le "${!Locked:-0}" ]; then
    case $Command in
    update) echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)" >&2
            echo "E: Unable to lock directory /var/lib/apt/lists/" >&2 ;;
    *) echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
       echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2 ;;
    esac
    exit 100
fi
if [ -n "${!Fail:-}" ]; then
    echo "E: Unable to locate package pathwick-no-such-package" >&2
    exit 100
fi
STANDIN
printf '#!/bin/sh\nexit 1\n' >"$Scratch/bin/dpkg-query"   # nothing is installed
printf '#!/bin/sh\nexec "$@"\n' >"$Scratch/bin/sudo"      # as root or not, the same
chmod +x "$Scratch/bin/"*

Failed=0
# Lines of standard input that match: 0 is no failure here.
Count() { grep -c -e "$1" || true; }
# One case: a name, the stand-in's setting (one VARIABLE=VALUE, or none), the
# seconds Need may wait (far more than the lock lasts, unless it lasts for
# good, so that a busy machine changes nothing), then the expected exit
# status, update calls ("+" for two or more: as many as fit in the wait),
# install calls, and lines saying it waits.
Expect() {
    local Name=$1 Settings=$2 Wait=$3 Status=$4 Updates=$5 Installs=$6 Waits=$7 Got Said Start Took Problem=
    : >"$Scratch/log"
    Start=$SECONDS
    Got=0
    # shellcheck disable=SC2016 # $0 is for the inner shell
    Said=$(cd "$Scratch" && env ${Settings:+"$Settings"} STANDIN_LOG="$Scratch/log" PATHWICK_LOCK_SECONDS="$Wait" \
        PATH="$Scratch/bin:$PATH" bash -c 'source "$0" && Need pkg-one pkg-two' "$Setup" 2>&1) || Got=$?
    Took=$((SECONDS - Start))
    [ "$Got" = "$Status" ] || Problem+=" exit status $Got, not $Status;"
    local Made Installed Waited
    Made=$(Count '^update ' <"$Scratch/log")
    Installed=$(Count '^install .*pkg-one pkg-two' <"$Scratch/log")
    Waited=$(Count "^pathwick: another program holds the package lock; waiting up to $Wait s" <<<"$Said")
    if [ "$Updates" = + ]; then [ "$Made" -ge 2 ]; else [ "$Made" = "$Updates" ]; fi || Problem+=" $Made updates, not $Updates;"
    [ "$Installed" = "$Installs" ] || Problem+=" $Installed installs of both packages, not $Installs;"
    [ "$Waited" = "$Waits" ] || Problem+=" $Waited lines saying it waits, not $Waits;"
    case $Name in
    *"for good"*)
        grep -q "^pathwick: gave up after $Wait s: another program still holds the package lock (apt-get: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr))" <<<"$Said" ||
            Problem+=" no line saying it gave up;"
        [ "$Took" -ge "$Wait" ] && [ "$Took" -le $((Wait + 4)) ] || Problem+=" gave up after $Took s, not $Wait;" ;;
    *"not the lock"*)
        grep -q 'E: Unable to locate package' <<<"$Said" || Problem+=" apt's own error is not shown;" ;;
    esac
    if [ -n "$Problem" ]; then
        printf 'FAIL %s:%s\n%s\n' "$Name" "$Problem" "$Said"
        Failed=1
    else
        echo "ok   $Name ($Took s)"
    fi
}

#      name                                    stand-in               wait status updates installs waits
Expect "the update finds the lock three times" "LOCKED_update=3"      60   0      4       1        1
Expect "the install finds the lock twice"      "LOCKED_install=2"     60   0      1       3        1
Expect "the lock is held for good"             "LOCKED_update=always" 3    1      +       0        1
Expect "an install that fails, not the lock"   "FAIL_install=1"       60   1      1       1        0
Expect "no lock at all"                        ""                     60   0      1       1        0
exit "$Failed"
