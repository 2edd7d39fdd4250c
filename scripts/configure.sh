#!/usr/bin/env bash
# Sourced by the scripts that build: pesagem_configure BUILD_DIR [cmake args...]
# configures BUILD_DIR unless it already holds a complete configuration (a cache
# and the generator's build file). A configure that failed before (a compiler
# missing at the time, an interrupted run) leaves a cache without a build file;
# that cache is thrown away and the folder configured anew, so a second run
# never stops at "loading 'build.ninja'".
pesagem_configure() {
    local build=$1 root
    shift
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    local gen=() genfile=Makefile
    if command -v ninja >/dev/null; then
        gen=(-G Ninja)
        genfile=build.ninja
    fi
    if [ -f "$build/CMakeCache.txt" ] && [ -f "$build/$genfile" ]; then
        return 0
    fi
    if [ -f "$build/CMakeCache.txt" ]; then
        echo "configure: $build holds an incomplete configuration; configuring it anew"
        rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
    fi
    if ! cmake -S "$root" -B "$build" "${gen[@]}" "$@"; then
        # Leave nothing that the next run would take for a finished configure.
        rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles" "$build/$genfile"
        return 1
    fi
}
