#!/usr/bin/env bash
# Runs every benchmark program of the build (build/ or $BUILD_DIR) once in smoke
# mode: each benchmark one short iteration (PESAGEM_BENCH_SMOKE), so that a
# benchmark that no longer runs is seen on every change. No figure is judged.
# The rows that need the PostgreSQL cluster (named "postgresql:1") run only
# when scripts/pg-cluster.sh has it running.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# The benchmark programs are the executables of the folders under bench/.
mapfile -t programas < <(grep -rhoE 'add_executable\(([A-Za-z0-9_]+)' "$root/bench" | sed 's/add_executable(//' | sort -u)
if [ ${#programas[@]} -eq 0 ]; then
    echo "bench-smoke: no benchmark program found under bench/" >&2
    exit 1
fi
export PESAGEM_BENCH_SMOKE=1 QT_QPA_PLATFORM=offscreen
for p in "${programas[@]}"; do
    exe=$(find "$build/bench" -type f -name "$p" -perm -u+x | head -n1)
    [ -n "$exe" ] || { echo "bench-smoke: $p was not built" >&2; exit 1; }
    filtro=()
    if ! bash "$root/scripts/pg-cluster.sh" status >/dev/null 2>&1; then
        filtro=(--benchmark_filter=-/postgresql:1)
    fi
    log=$build/bench-smoke-$p.log
    json=$build/bench-smoke-$p.json
    inicio=$SECONDS
    # A benchmark that reports an error (SkipWithError) still exits 0: its
    # "error_occurred" in the JSON report counts as a failure here.
    if ! "$exe" --benchmark_min_time=0 "${filtro[@]}" --benchmark_out="$json" \
        --benchmark_out_format=json >"$log" 2>&1 || grep -q '"error_occurred": true' "$json"; then
        tail -n 40 "$log" >&2
        echo "bench-smoke: $p failed (log: $log)" >&2
        exit 1
    fi
    echo "bench-smoke: $p ok ($((SECONDS - inicio)) s)"
done
