#!/usr/bin/env bash
# Builds, with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer,
# into build-asan/ (or $ASAN_BUILD_DIR) what the leak check and the sanitizer
# tests run: the host and the module, and the several-station, crash and
# resender test programs. With target names, only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
. "$root/scripts/configure.sh"
pesagem_configure "$build" -DCMAKE_BUILD_TYPE=Debug -DPESAGEM_SANITIZE=ON -DPESAGEM_BENCH=OFF >/dev/null
alvos=("$@")
if [ ${#alvos[@]} -eq 0 ]; then
    alvos=(pesagem-host PesagemDIF tst_VariasEstacoes tst_QuedaEstacao tst_ReenvioRastreabilidade)
fi
inicio=$SECONDS
# One build for all of them: the compiler runs of the tests interleave with the
# module's instead of waiting for them.
cmake --build "$build" -j "$(nproc)" --target "${alvos[@]}"
echo "sanitizer build: built ${alvos[*]} in $((SECONDS - inicio)) s"
