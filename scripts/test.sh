#!/usr/bin/env bash
# Every test: installs what is missing, builds, and runs ctest headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Each step's time, for whoever watches the whole run's budget.
passo() {
    local nome=$1 inicio=$SECONDS rc=0
    shift
    "$@" || rc=$?
    if [ "$rc" -eq 0 ]; then
        echo "test.sh: $nome took $((SECONDS - inicio)) s"
    else
        echo "test.sh: $nome failed (exit $rc) after $((SECONDS - inicio)) s"
    fi
    return "$rc"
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
# The sanitizer and fuzz builds and their runs go beside the suite, niced: the
# suite spends most of its time waiting (the registrations' 300 ms pauses, the
# simulated devices, the label jobs, several station processes taking turns),
# so they use the processor time it leaves, and the suite must pass on a busy
# machine anyway. Their output follows the suite's. Two chains side by side:
# the sanitizer build with its runs (whose station tests also spend most of
# their time in pauses), and the fuzz build with its runs.
lado=$(mktemp)
lado_fuzz=$(mktemp)
(
    # The host, the module and the three test programs below, built once with
    # AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
    passo "sanitizer build" nice -n 10 bash "$root/scripts/sanitizer-build.sh"
    export PESAGEM_SANITIZER_BUILT=1
    # Then, side by side (both wait on pauses most of the time): a headless
    # session of the host on a new demo database must run clean, and the
    # several-station, crash and resender tests once more (embedded host).
    vazamento=$(mktemp)
    passo "leak check" nice -n 10 bash "$root/scripts/leak-check.sh" >"$vazamento" 2>&1 &
    vazamento_pid=$!
    rc=0
    passo "sanitizer tests" nice -n 10 bash "$root/scripts/sanitizer-tests.sh" || rc=$?
    wait "$vazamento_pid" || rc=$?
    cat "$vazamento"
    rm -f "$vazamento"
    exit "$rc"
) >"$lado" 2>&1 &
lado_pid=$!
# The fuzz chain is the shorter one and yields to the sanitizer chain (its
# build is the longest step beside the suite): the fuzz runs fill the time the
# sanitizer tests spend in their pauses.
(
    # Every libFuzzer target for a fixed number of inputs, after its regression inputs.
    passo "fuzz build and runs" nice -n 19 bash "$root/scripts/fuzz-smoke.sh"
    # Every benchmark program once, one short iteration each (no figure judged).
    passo "benchmark smoke runs" nice -n 19 bash "$root/scripts/bench-smoke.sh"
) >"$lado_fuzz" 2>&1 &
fuzz_pid=$!
# The PostgreSQL host's tests run on a private cluster, started here and stopped
# at the end (a cluster already running is left running).
export PESAGEM_PG_DIR=${PESAGEM_PG_DIR:-/tmp/pesagem-pg-$(id -un)}
parar_pg=false
if ! bash "$root/scripts/pg-cluster.sh" status >/dev/null 2>&1; then
    parar_pg=true
fi
fim() {
    kill "$lado_pid" "$fuzz_pid" 2>/dev/null || true
    rm -f "$lado" "$lado_fuzz"
    if $parar_pg; then bash "$root/scripts/pg-cluster.sh" stop; fi
}
trap fim EXIT
PESAGEM_SQL="$build/tools/sqlconsole/pesagem-sql" bash "$root/scripts/pg-cluster.sh" start
# The engines started here: a test row of one of them that cannot connect fails
# (without this a missing cluster only skips its rows).
export PESAGEM_TEST_ENGINES=sqlite,postgresql
export QT_QPA_PLATFORM=offscreen
rm -rf "$build/test-logs"
suite=0
# Two tests a core: most of them wait most of the time (see above), and the
# programs that need the machine or a plant to themselves hold a resource lock.
(cd "$build" && passo "ctest" ctest --output-on-failure -j "$(($(nproc) * 2))" "$@") || suite=$?
checks=0
wait "$lado_pid" || checks=$?
wait "$fuzz_pid" || checks=$?
cat "$lado" "$lado_fuzz"
if [ "$checks" -ne 0 ]; then
    echo "test.sh: the sanitizer or fuzz check failed (exit $checks)" >&2
fi
[ "$suite" -eq 0 ] && [ "$checks" -eq 0 ]
