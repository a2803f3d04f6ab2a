#!/usr/bin/env bash
# The marker library fuzzed a little on every run: each harness in this
# folder built with clang's libFuzzer, AddressSanitizer and UBSan (the
# library's sources instrumented too), the C ones also with MemorySanitizer
# (C alone: there is no instrumented C++ library to link), and run side by
# side, as many at a time as there are processors, each for a bounded time,
# from a copy of its corpus in corpus/NAME (new inputs go to the copy;
# -merge=1 into the tree's folder keeps the ones worth keeping). An input
# that breaks a rule, crashes, leaks or reads memory never written is saved
# in FOLDER and fails the run.
# Usage: fuzz.sh SOURCE FOLDER [SECONDS]   (SECONDS for each run, 25 by default)
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: fuzz.sh SOURCE FOLDER [SECONDS]" >&2
    exit 2
fi
Src=$(cd "$1" && pwd)
Out=$2
Seconds=${3:-25}
Harnesses=(place spread)  # C++
CHarnesses=(within steady) # C, run under MemorySanitizer too (NAME_msan)
Runs=("${Harnesses[@]}" "${CHarnesses[@]}")
for Name in "${CHarnesses[@]}"; do Runs+=("${Name}_msan"); done
Jobs=$(nproc)
rm -rf "$Out"
mkdir -p "$Out/marker" "$Out/marker-msan"

Fail() {
    echo "fuzz: $*" >&2
    exit 1
}
if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
    Fail "clang is missing (scripts/test.sh installs it)"
fi
Sanitizers=("-fsanitize=address,undefined" -fno-sanitize-recover=all -g -O2)
Memory=(-fsanitize=memory -fsanitize-memory-track-origins -g -O2)

# The library as a vendoring user builds it, instrumented for coverage, once
# for each set of sanitizers.
(cd "$Out/marker" && clang -std=c99 -ffp-contract=off -fsanitize=fuzzer-no-link "${Sanitizers[@]}" \
    -I"$Src/marker/include" -c "$Src"/marker/*.c) 2>"$Out/marker.build.log" &
Library=$!
(cd "$Out/marker-msan" && clang -std=c99 -ffp-contract=off -fsanitize=fuzzer-no-link "${Memory[@]}" \
    -I"$Src/marker/include" -c "$Src"/marker/*.c) 2>"$Out/marker-msan.build.log" ||
    Fail "the library did not build with MemorySanitizer: $(cat "$Out/marker-msan.build.log")"
wait "$Library" || Fail "the library did not build with libFuzzer's instrumentation: $(cat "$Out/marker.build.log")"
Built=()
for Run in "${Runs[@]}"; do
    case $Run in
    *_msan) Build=(clang -std=c99 -ffp-contract=off -fsanitize=fuzzer "${Memory[@]}" -I"$Src" -I"$Src/marker/include"
        "$Src/tests/fuzz/${Run%_msan}_fuzz.c" "$Out"/marker-msan/*.o -lm) ;;
    within | steady) Build=(clang -std=c99 -ffp-contract=off -fsanitize=fuzzer "${Sanitizers[@]}" -I"$Src"
        -I"$Src/marker/include" "$Src/tests/fuzz/${Run}_fuzz.c" "$Out"/marker/*.o -lm) ;;
    *) Build=(clang++ -std=c++17 -ffp-contract=off -fsanitize=fuzzer "${Sanitizers[@]}" -I"$Src" -I"$Src/marker/include"
        "$Src/tests/fuzz/${Run}_fuzz.cpp" "$Src/tests/marker/spread_layouts.cpp" "$Out"/marker/*.o) ;;
    esac
    "${Build[@]}" -o "$Out/${Run}_fuzz" 2>"$Out/$Run.build.log" &
    Built+=($!)
    if ((${#Built[@]} >= Jobs)); then wait "${Built[0]}" || Fail "a harness did not build: $(cat "$Out"/*.build.log)"; Built=("${Built[@]:1}"); fi
done
for Job in "${Built[@]}"; do wait "$Job" || Fail "a harness did not build: $(cat "$Out"/*.build.log)"; done
grep -q . "$Out"/*.build.log 2>/dev/null && cat "$Out"/*.build.log >&2

# Each run from a copy of its harness's corpus, as many at a time as there
# are processors, so that each gets one for its time.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export MSAN_OPTIONS=abort_on_error=1
Failed=0
Finish() {
    local Run=$1 Job=$2 Name=${1%_msan}
    if ! wait "$Job"; then
        Failed=1
        tail -n 40 "$Out/$Run.log" >&2
        echo "fuzz: ${Run}_fuzz failed; the input is in $Out/$Run-found/ (replay: $Out/${Run}_fuzz FILE)" >&2
        return
    fi
    local Count Corpus Kept
    Count=$(sed -n 's/^stat::number_of_executed_units: *//p' "$Out/$Run.log")
    Corpus=$(find "$Out/$Run-corpus" -type f | wc -l)
    Kept=$(find "$Src/tests/fuzz/corpus/$Name" -type f | wc -l)
    echo "fuzz: ${Run}_fuzz ran $Count inputs in $Seconds s from a corpus of $Kept (now $Corpus), every rule held"
}
Running=()
Names=()
for Run in "${Runs[@]}"; do
    mkdir -p "$Out/$Run-corpus" "$Out/$Run-found"
    cp "$Src/tests/fuzz/corpus/${Run%_msan}"/* "$Out/$Run-corpus/"
    "$Out/${Run}_fuzz" -max_total_time="$Seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$Out/$Run-found/" "$Out/$Run-corpus" >"$Out/$Run.log" 2>&1 &
    Running+=($!)
    Names+=("$Run")
    if ((${#Running[@]} >= Jobs)); then
        Finish "${Names[0]}" "${Running[0]}"
        Running=("${Running[@]:1}")
        Names=("${Names[@]:1}")
    fi
done
for i in "${!Running[@]}"; do Finish "${Names[$i]}" "${Running[$i]}"; done
exit "$Failed"
