#!/usr/bin/env bash
# Builds the host and the module with AddressSanitizer and LeakSanitizer into
# build-asan/ (or $ASAN_BUILD_DIR; scripts/sanitizer-build.sh) and runs a headless host session on a new demo
# database: load, DBSync, open and close the screen, LibExit. Fails on any error
# or leak reported.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
# PESAGEM_SANITIZER_BUILT=1: scripts/sanitizer-build.sh has built it already.
if [ -z "${PESAGEM_SANITIZER_BUILT:-}" ]; then
    bash "$root/scripts/sanitizer-build.sh" pesagem-host PesagemDIF
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export PESAGEMDIF_LOG_DIR="$work/log"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
sessao() {
    "$build/host/pesagem-host" --db "$work/planta.db" --create --module "$build/src/entry/libPesagemDIF.so" --demo-shift --halves 8 \
        >"$work/saida.log" 2>&1
}
if ! sessao; then
    # LeakSanitizer's own tracer sometimes fails at exit while the simulators'
    # processes are being reaped ("LeakSanitizer has encountered a fatal error"):
    # that is no leak report, so the session runs once more. A leak or an error
    # of the module fails at once.
    if grep -q "LeakSanitizer has encountered a fatal error" "$work/saida.log" &&
        ! grep -q "ERROR: LeakSanitizer: detected memory leaks\|ERROR: AddressSanitizer" "$work/saida.log"; then
        echo "leak check: LeakSanitizer's tracer failed (no leak reported); running the session once more"
        rm -f "$work/planta.db"*
        sessao || { cat "$work/saida.log"; exit 1; }
    else
        cat "$work/saida.log"
        exit 1
    fi
fi
cat "$work/saida.log"
echo "leak check: host and module ran clean under AddressSanitizer and LeakSanitizer"
