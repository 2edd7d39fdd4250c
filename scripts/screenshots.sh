#!/usr/bin/env bash
# Pictures of the screen framework's windows and of the DIF screen, taken under a real X server (Xvfb),
# saved in docs/screenshots/. Builds the picture test first when needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
. "$root/scripts/configure.sh"
pesagem_configure "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
cmake --build "$build" --target tst_framework_Screenshots tst_dif_Screenshots tst_JanelaSimulador tst_layouts_demo -j 2
out="$root/docs/screenshots"
mkdir -p "$out"
PESAGEM_SCREENSHOTS_DIR="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/framework/tst_framework_Screenshots"
# The DIF screen in each state of a weighing.
PESAGEM_SCREENSHOTS_DIR="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/dif/tela/tst_dif_Screenshots"
# The station command's demo line: the DIF screen and the line's window beside it.
PESAGEM_SCREENSHOTS_DIR="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/demo/tst_JanelaSimulador"
# Each label layout of the demo plant as its printer prints it (the label preview).
PESAGEM_SCREENSHOTS_DIR="$out" QT_QPA_PLATFORM=offscreen "$build/tests/labelpreview/tst_layouts_demo"
echo "screenshots: $out"
ls -1 "$out"
