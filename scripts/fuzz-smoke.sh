#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs each one for a fixed number of inputs, so that a crash in a parser is
# caught on every change. Longer campaigns run the same binaries by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=${FUZZ_RUNS:-200000}
. "$root/scripts/configure.sh"
# clang 14 by its versioned name: scripts/packages.txt installs clang-14, which
# does not provide the plain "clang" and "clang++" commands.
CC=clang-14 CXX=clang++-14 pesagem_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPESAGEM_FUZZ=ON -DPESAGEM_BENCH=OFF >/dev/null
# The fuzz targets are the executables named fuzz_* under fuzz/.
mapfile -t targets < <(grep -rhoE 'add_executable\((fuzz_[A-Za-z0-9_]+)' "$root/fuzz" | sed 's/add_executable(//' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz-smoke: no fuzz target found under fuzz/" >&2
    exit 1
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
    exe=$(find "$build/fuzz" -type f -name "$t" -perm -u+x | head -n1)
    [ -n "$exe" ] || { echo "fuzz-smoke: $t was not built" >&2; exit 1; }
    corpus=$(mktemp -d)
    # A fixed seed: the same inputs on every run, so a failure can be replayed.
    if ! "$exe" -runs="$runs" -seed=1 -max_len=512 "$corpus" >"$build/$t.log" 2>&1; then
        tail -n 40 "$build/$t.log" >&2
        rm -rf "$corpus"
        echo "fuzz-smoke: $t failed (log: $build/$t.log)" >&2
        exit 1
    fi
    rm -rf "$corpus"
    echo "fuzz-smoke: $t ok ($runs runs)"
done
