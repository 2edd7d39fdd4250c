#!/usr/bin/env bash
# The station: installs what is missing, builds, and runs the host with the module
# against the demo plant database (created on first run) and the device simulators.
# With a display it opens the real screen; without one it runs a scripted shift.
# The options of pesagem-host pass through (e.g. --driver QPSQL --host ... --dbname planta).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
data=${PESAGEMDIF_DATA:-$HOME/.local/share/pesagemdif}
mkdir -p "$data"
export PESAGEMDIF_LOG_DIR=${PESAGEMDIF_LOG_DIR:-$data/log}
args=(--module "$build/src/entry/libPesagemDIF.so")
# With --driver QPSQL and its connection options the plant database is a server's.
case " $* " in
*" --driver "*) ;;
*) args+=(--db "$data/planta.db") ;;
esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    args+=(--demo-shift)
fi
exec "$build/host/pesagem-host" "${args[@]}" "$@"
