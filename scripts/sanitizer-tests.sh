#!/usr/bin/env bash
# Builds the several-station test (tst_VariasEstacoes), the crash test
# (tst_QuedaEstacao) and the outbox resender's test (tst_ReenvioRastreabilidade)
# with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer in the leak
# check's build (build-asan/, or $ASAN_BUILD_DIR, where the module's libraries
# are built already) and runs them once on the embedded (SQLite) host, their
# pauses as they are. The station processes they start are their own program,
# so sanitized too. Every process writes its sanitizer reports into a folder of
# the run: any report, or any failing test, fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
testes=(tst_VariasEstacoes tst_QuedaEstacao tst_ReenvioRastreabilidade)
# PESAGEM_SANITIZER_BUILT=1: scripts/sanitizer-build.sh has built them already.
if [ -z "${PESAGEM_SANITIZER_BUILT:-}" ]; then
    bash "$root/scripts/sanitizer-build.sh" "${testes[@]}"
fi

relatorios=$(mktemp -d)
trap 'rm -rf "$relatorios"' EXIT
# As the leak check: a report stops the process that made it.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:log_path=$relatorios/asan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$relatorios/ubsan"
# The embedded host's rows only: the PostgreSQL cluster of the test command may
# or may not be up while this runs beside the suite.
export PESAGEM_TEST_ONLY_ENGINE=sqlite
unset PESAGEM_TEST_ENGINES
inicio=$SECONDS
rc=0
# The three side by side: they spend most of their time in their pauses.
(cd "$build" && ctest --output-on-failure -j 3 -FC sqltrace \
    -R '^(tst_VariasEstacoes_sqlite|tst_QuedaEstacao_sqlite|tst_ReenvioRastreabilidade)$') ||
    rc=$?
echo "sanitizer tests: ran in $((SECONDS - inicio)) s"
if compgen -G "$relatorios/*" >/dev/null; then
    for f in "$relatorios"/*; do
        echo "== $(basename "$f")"
        cat "$f"
    done
    echo "sanitizer tests: sanitizer reports above" >&2
    exit 1
fi
if [ "$rc" -ne 0 ]; then
    echo "sanitizer tests: a test failed (exit $rc)" >&2
    exit "$rc"
fi
echo "sanitizer tests: ${testes[*]} ran clean under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
