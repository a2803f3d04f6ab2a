#!/usr/bin/env bash
# The marker library fuzzed a little on every run: each harness in this
# folder built with clang's libFuzzer, AddressSanitizer and UBSan (the
# library's sources instrumented too) and run side by side for a bounded
# time, from a copy of its corpus in corpus/NAME (new inputs go to the copy;
# -merge=1 into the tree's folder keeps the ones worth keeping). An input
# that breaks a rule, crashes or leaks is saved in FOLDER and fails the run.
# Usage: fuzz.sh SOURCE FOLDER [SECONDS]   (SECONDS for each harness, 25 by default)
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: fuzz.sh SOURCE FOLDER [SECONDS]" >&2
    exit 2
fi
Src=$(cd "$1" && pwd)
Out=$2
Seconds=${3:-25}
Harnesses=(place spread)
Jobs=$(nproc)
rm -rf "$Out"
mkdir -p "$Out/marker"

Fail() {
    echo "fuzz: $*" >&2
    exit 1
}
if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
    Fail "clang is missing (scripts/test.sh installs it)"
fi
Sanitizers=("-fsanitize=address,undefined" -fno-sanitize-recover=all -g -O2)

# The library as a vendoring user builds it, instrumented for coverage.
(cd "$Out/marker" && clang -std=c99 -ffp-contract=off -fsanitize=fuzzer-no-link "${Sanitizers[@]}" \
    -I"$Src/marker/include" -c "$Src"/marker/*.c) || Fail "the library did not build with libFuzzer's instrumentation"
Built=()
for Name in "${Harnesses[@]}"; do
    clang++ -std=c++17 -ffp-contract=off -fsanitize=fuzzer "${Sanitizers[@]}" -I"$Src" -I"$Src/marker/include" \
        "$Src/tests/fuzz/${Name}_fuzz.cpp" "$Src/tests/marker/spread_layouts.cpp" "$Out"/marker/*.o \
        -o "$Out/${Name}_fuzz" 2>"$Out/$Name.build.log" &
    Built+=($!)
    if ((${#Built[@]} >= Jobs)); then wait "${Built[0]}" || Fail "$Name did not build: $(cat "$Out/$Name.build.log")"; Built=("${Built[@]:1}"); fi
done
for Job in "${Built[@]}"; do wait "$Job" || Fail "a harness did not build: $(cat "$Out"/*.build.log)"; done
grep -q . "$Out"/*.build.log 2>/dev/null && cat "$Out"/*.build.log >&2

# Each harness from a copy of its corpus, all at once.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
Running=()
for Name in "${Harnesses[@]}"; do
    mkdir -p "$Out/$Name-corpus" "$Out/$Name-found"
    cp "$Src/tests/fuzz/corpus/$Name"/* "$Out/$Name-corpus/"
    "$Out/${Name}_fuzz" -max_total_time="$Seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$Out/$Name-found/" "$Out/$Name-corpus" >"$Out/$Name.log" 2>&1 &
    Running+=($!)
done
Failed=0
for i in "${!Harnesses[@]}"; do
    Name=${Harnesses[$i]}
    if ! wait "${Running[$i]}"; then
        Failed=1
        tail -n 40 "$Out/$Name.log" >&2
        echo "fuzz: ${Name}_fuzz failed; the input is in $Out/$Name-found/ (replay: $Out/${Name}_fuzz FILE)" >&2
        continue
    fi
    Runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$Out/$Name.log")
    Corpus=$(find "$Out/$Name-corpus" -type f | wc -l)
    Kept=$(find "$Src/tests/fuzz/corpus/$Name" -type f | wc -l)
    echo "fuzz: ${Name}_fuzz ran $Runs inputs in $Seconds s from a corpus of $Kept (now $Corpus), every rule held"
done
exit "$Failed"
