#!/usr/bin/env python3
"""Checks the include graph of src/: a library includes only the libraries
before it in the order below (no dependency runs back up), and the files of one
library include each other without a cycle. Exits non-zero and names the
offending includes or the cycle."""
import os
import re
import sys

ORDER = ["base", "db", "session", "framework", "devices", "trace", "labels", "labels/caixa", "labelpreview", "dif",
         "entry"]
# What each library may include besides itself (the layout table of README.md).
USES = {
    "base": set(),
    "db": {"base"},
    "session": {"db", "base"},
    "framework": {"session", "db", "base"},
    "devices": {"db", "base"},
    "trace": {"db", "base"},
    "labels": {"session", "db", "base"},
    "labels/caixa": {"labels", "session", "db", "base"},
    "labelpreview": set(),
    "dif": {"labels", "trace", "devices", "framework", "session", "db", "base"},
    "entry": {"dif", "labels/caixa", "labels", "trace", "devices", "framework", "session", "db", "base"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def library_of(rel):
    """The library a path under src/ belongs to (the longest folder in ORDER)."""
    folder = os.path.dirname(rel)
    best = None
    for lib in ORDER:
        if folder == lib or folder.startswith(lib + "/"):
            if best is None or len(lib) > len(best):
                best = lib
    return best


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src = os.path.join(root, "src")
    files = {}
    for d, _, names in os.walk(src):
        for n in names:
            if n.endswith((".h", ".cpp")):
                rel = os.path.relpath(os.path.join(d, n), src)
                with open(os.path.join(d, n), encoding="utf-8", errors="replace") as f:
                    files[rel] = INCLUDE.findall(f.read())
    problems = []
    edges = {}
    for rel, includes in sorted(files.items()):
        lib = library_of(rel)
        if lib is None:
            problems.append(f"src/{rel}: not in any library of the order")
            continue
        for inc in includes:
            local = os.path.normpath(os.path.join(os.path.dirname(rel), inc))
            target = local if local in files else (inc if inc in files else None)
            if target is None:
                continue  # a generated or system-provided header
            tlib = library_of(target)
            if tlib != lib and tlib not in USES[lib]:
                problems.append(f"src/{rel}: includes {inc} ({tlib}), which {lib} does not use")
            if tlib == lib:
                edges.setdefault(rel, set()).add(target)
    # Cycles between the files of one library (depth-first search).
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                cycle = stack[stack.index(nxt):] + [nxt]
                problems.append("include cycle: " + " -> ".join("src/" + c for c in cycle))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(files):
        if node not in state:
            visit(node)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    print(f"check-includes: {len(files)} files, {sum(len(v) for v in edges.values())} includes inside"
          f" libraries, no cycle, no include back up")
    return 0


if __name__ == "__main__":
    sys.exit(main())
