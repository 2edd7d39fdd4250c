#!/usr/bin/env bash
# check-no-widgets.sh ARCHIVE WIDGETS_LIBRARY [LINKS_FILE]
# Fails when an object file of the static library ARCHIVE references a symbol
# that the Qt Widgets library defines (a widget, a box, QApplication...): the
# library's own code must reach windows only through the interfaces installed
# from above it. Prints each such reference, demangled, with its object file.
# With LINKS_FILE (the libraries the archive's target links, one a line, as
# CMake wrote them) it also fails when the target links a Widgets library
# itself or the screen framework (pesagem_framework), which links one.
set -euo pipefail
archive=$1
widgets=$2
links=${3:-}
if [ -n "$links" ]; then
    [ -f "$links" ] || { echo "check-no-widgets: no list of links $links" >&2; exit 2; }
    [ -s "$links" ] || { echo "check-no-widgets: empty list of links $links" >&2; exit 2; }
    if grep -nE '(^|::|/)(Qt[0-9]*::)?Widgets$|libQt[0-9]*Widgets|(^|/)pesagem_framework$' "$links" >&2; then
        echo "check-no-widgets: $(basename "$archive") links a Qt Widgets library (lines above of $links)" >&2
        exit 1
    fi
fi
[ -f "$archive" ] || { echo "check-no-widgets: no archive $archive" >&2; exit 2; }
[ -f "$widgets" ] || { echo "check-no-widgets: no library $widgets" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only "$widgets" | awk '{print $NF}' | sed 's/@.*//' | sort -u >"$tmp/widgets"
[ -s "$tmp/widgets" ] || { echo "check-no-widgets: no symbol read from $widgets" >&2; exit 2; }
# "object:" lines name the member; "U symbol" lines are its references.
nm -A --undefined-only "$archive" | awk '{print $NF "\t" $1}' | sed 's/@[^\t]*//' | sort -u >"$tmp/refs"
[ -s "$tmp/refs" ] || { echo "check-no-widgets: no reference read from $archive" >&2; exit 2; }
cut -f1 "$tmp/refs" | sort -u | comm -12 - "$tmp/widgets" >"$tmp/found"
if [ -s "$tmp/found" ]; then
    echo "check-no-widgets: $(basename "$archive") references Qt Widgets:" >&2
    grep -F -f "$tmp/found" "$tmp/refs" | while IFS=$'\t' read -r sym obj; do
        echo "  ${obj%:}: $(echo "$sym" | c++filt)" >&2
    done
    exit 1
fi
echo "check-no-widgets: $(basename "$archive"): $(cut -f2 "$tmp/refs" | sort -u | wc -l) objects, no Qt Widgets symbol"
