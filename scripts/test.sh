#!/usr/bin/env bash
# Every test: installs what is missing, builds, and runs ctest headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Each step's time, for whoever watches the whole run's budget.
passo() {
    local nome=$1 inicio=$SECONDS
    shift
    "$@"
    echo "test.sh: $nome took $((SECONDS - inicio)) s"
}
passo "packages" bash "$root/scripts/install-deps.sh"
# Every C++ file as .clang-format says (scripts/check-format.sh REV checks only
# the files changed since REV).
passo "format check" bash "$root/scripts/check-format.sh"
# No library of src/ includes one after it in the order, no include cycle inside one.
passo "include check" python3 "$root/scripts/check-includes.py"
# A warning in the module's own code (src/) fails the build here.
passo "main build" bash "$root/scripts/build.sh" -DPESAGEM_WERROR=ON
build=${BUILD_DIR:-$root/build}
# The host and the module under AddressSanitizer and LeakSanitizer: a headless
# session on a new demo database must run clean.
passo "sanitizer build and leak check" bash "$root/scripts/leak-check.sh"
# Every libFuzzer target for a fixed number of inputs (well under a minute).
passo "fuzz build and runs" bash "$root/scripts/fuzz-smoke.sh"
# The PostgreSQL host's tests run on a private cluster, started here and stopped
# at the end (a cluster already running is left running).
export PESAGEM_PG_DIR=${PESAGEM_PG_DIR:-/tmp/pesagem-pg-$(id -un)}
if ! bash "$root/scripts/pg-cluster.sh" status >/dev/null 2>&1; then
    trap 'bash "$root/scripts/pg-cluster.sh" stop' EXIT
fi
PESAGEM_SQL="$build/tools/sqlconsole/pesagem-sql" bash "$root/scripts/pg-cluster.sh" start
# The engines started here: a test row of one of them that cannot connect fails
# (without this a missing cluster only skips its rows).
export PESAGEM_TEST_ENGINES=sqlite,postgresql
export QT_QPA_PLATFORM=offscreen
rm -rf "$build/test-logs"
cd "$build"
passo "ctest" ctest --output-on-failure -j "$(nproc)" "$@"
