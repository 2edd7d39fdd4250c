#!/usr/bin/env bash
# The station: installs what is missing, builds, and runs the host with the module
# against the demo plant database (created on first run) and the device simulators.
# With a display it opens the real screen; without one it runs a scripted shift.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
data=${PESAGEMDIF_DATA:-$HOME/.local/share/pesagemdif}
mkdir -p "$data"
export PESAGEMDIF_LOG_DIR=${PESAGEMDIF_LOG_DIR:-$data/log}
args=(--db "$data/planta.db" --module "$build/src/entry/libPesagemDIF.so")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    args+=(--demo-shift)
fi
exec "$build/host/pesagem-host" "${args[@]}" "$@"
