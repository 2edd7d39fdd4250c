#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs each one for a fixed number of inputs, so that a crash in a parser is
# caught on every change. Longer campaigns run the same binaries by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
# Inputs a target: FUZZ_RUNS for every target, else 200000, and 100000 for the
# targets whose input costs a millisecond rather than microseconds (a label
# drawn with its fonts, a settings file written and read by Qt, two ports'
# settings read, written and read again).
runs_de() {
    if [ -n "${FUZZ_RUNS:-}" ]; then
        echo "$FUZZ_RUNS"
        return
    fi
    case $1 in
    fuzz_ZplRenderer | fuzz_InstallSettings | fuzz_IniFile) echo 100000 ;;
    *) echo 200000 ;;
    esac
}
. "$root/scripts/configure.sh"
# clang 14 by its versioned name: scripts/packages.txt installs clang-14, which
# does not provide the plain "clang" and "clang++" commands.
# Line tables are all a crash report needs of the debug information (and the
# build is quicker without the rest).
CC=clang-14 CXX=clang++-14 pesagem_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DPESAGEM_FUZZ=ON -DPESAGEM_BENCH=OFF >/dev/null
# What Qt's libraries and the ones under them keep for the life of the process
# (the fonts of the label preview's target) is no leak of ours: the leak check's list.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# The fuzz targets are the executables named fuzz_* under fuzz/.
mapfile -t targets < <(grep -rhoE 'add_executable\((fuzz_[A-Za-z0-9_]+)' "$root/fuzz" | sed 's/add_executable(//' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz-smoke: no fuzz target found under fuzz/" >&2
    exit 1
fi
inicio=$SECONDS
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
echo "fuzz-smoke: built ${#targets[@]} targets in $((SECONDS - inicio)) s"
# One target: its regression inputs, then its runs. Returns non-zero on a failure.
roda_alvo() {
    local t=$1 exe area inicio runs corpus
    local regressoes=()
    exe=$(find "$build/fuzz" -type f -name "$t" -perm -u+x | head -n1)
    [ -n "$exe" ] || { echo "fuzz-smoke: $t was not built" >&2; return 1; }
    # The target's folder under fuzz/ holds its seeds (corpus/<target>/) and the
    # inputs that once failed it (regression/<target>/).
    area=$(dirname "$(grep -rlE "add_executable\($t[ )]" "$root/fuzz" | head -n1)")
    inicio=$SECONDS
    runs=$(runs_de "$t")
    if [ -d "$area/regression/$t" ]; then
        mapfile -t regressoes < <(find "$area/regression/$t" -type f | sort)
    fi
    if [ ${#regressoes[@]} -gt 0 ] && ! "$exe" -timeout=10 "${regressoes[@]}" >"$build/$t.regression.log" 2>&1; then
        tail -n 40 "$build/$t.regression.log" >&2
        echo "fuzz-smoke: $t failed on a regression input (log: $build/$t.regression.log)" >&2
        return 1
    fi
    corpus=$(mktemp -d)
    if [ -d "$area/corpus/$t" ]; then
        cp "$area/corpus/$t"/* "$corpus"/ 2>/dev/null || true
    fi
    # A fixed seed: the same inputs on every run, so a failure can be replayed.
    # An input that takes over 10 s counts as a hang. No leak search after each
    # input: Qt's caches (fonts, settings files) grow during an input, which
    # sets off a full search every time and makes a run ten times slower;
    # LeakSanitizer still searches once when the run ends.
    if ! "$exe" -runs="$runs" -seed=1 -max_len=512 -timeout=10 -detect_leaks=0 "$corpus" >"$build/$t.log" 2>&1; then
        tail -n 40 "$build/$t.log" >&2
        rm -rf "$corpus"
        echo "fuzz-smoke: $t failed (log: $build/$t.log)" >&2
        return 1
    fi
    rm -rf "$corpus"
    echo "fuzz-smoke: $t ok ($runs runs, ${#regressoes[@]} regression inputs, $((SECONDS - inicio)) s)"
}
# The targets side by side, one a core (FUZZ_JOBS, default the machine's cores): each
# run is one process on one core, and beside the suite the machine has cores
# to spare most of the time. Each target's lines are printed in the targets'
# order once all have ended.
# The slowest first, so that the short ones fill the other core meanwhile.
mapfile -t targets < <(for t in "${targets[@]}"; do
    case $t in
    fuzz_ZplRenderer) echo "0 $t" ;;
    fuzz_IniFile | fuzz_InstallSettings) echo "1 $t" ;;
    *) echo "2 $t" ;;
    esac
done | sort | cut -d' ' -f2)
saidas=$(mktemp -d)
trap 'rm -rf "$saidas"' EXIT
paralelos=${FUZZ_JOBS:-$(nproc)}
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$paralelos" ]; do
        wait -n || true
    done
    (
        rc=0
        roda_alvo "$t" >"$saidas/$t.out" 2>&1 || rc=$?
        echo "$rc" >"$saidas/$t.rc"
    ) &
done
wait
falhas=0
for t in "${targets[@]}"; do
    cat "$saidas/$t.out"
    if [ "$(cat "$saidas/$t.rc" 2>/dev/null || echo 1)" != 0 ]; then
        falhas=$((falhas + 1))
    fi
done
if [ "$falhas" -ne 0 ]; then
    echo "fuzz-smoke: $falhas of ${#targets[@]} targets failed" >&2
    exit 1
fi
