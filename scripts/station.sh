#!/usr/bin/env bash
# The station: installs what is missing, builds, and runs the host with the module
# and the simulated line (scale, reader, traceability service, label printer).
# With a display it opens the real screen on the demo plant database (created on
# first run) with the demo line's window beside it; without one it plays the
# scripted shift on a new demo plant database made for the run (kept, its path
# printed) unless --db names one. The options of pesagem-host pass through
# (e.g. --driver QPSQL --host ... --dbname planta for a server's plant database).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
data=${PESAGEMDIF_DATA:-$HOME/.local/share/pesagemdif}
mkdir -p "$data"
export PESAGEMDIF_DATA="$data"
export PESAGEMDIF_LOG_DIR=${PESAGEMDIF_LOG_DIR:-$data/log}
args=(--module "$build/src/entry/libPesagemDIF.so")
named=no
case " $* " in
*" --driver "* | *" --db "*) named=yes ;;
esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    args+=(--demo-shift)
else
    args+=(--demo-line)
    [ "$named" = yes ] || args+=(--db "$data/planta.db" --create)
fi
exec "$build/host/pesagem-host" "${args[@]}" "$@"
