#!/usr/bin/env python3
"""Checks the include graph of src/: a library includes only the libraries
before it in the order below (no dependency runs back up), and the files of one
library include each other without a cycle. Exits non-zero and names the
offending includes or the cycle."""
import os
import re
import sys

ORDER = ["base", "db", "session", "framework", "devices", "trace", "labels", "labels/caixa", "labelpreview", "dif",
         "dif/tela", "entry"]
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
    # The weighing's core: no screen framework (its boxes come through
    # OperadorPesagemDIF, installed by the screen).
    "dif": {"labels", "trace", "devices", "session", "db", "base"},
    "dif/tela": {"dif", "labels", "trace", "devices", "framework", "session", "db", "base"},
    "entry": {"dif/tela", "dif", "labels/caixa", "labels", "trace", "devices", "framework", "session", "db", "base"},
}
# Libraries without a window: of the libraries they use, they include only these
# headers of a library that holds windows (the ones that reach no widget).
WINDOWLESS = {}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The folders outside src/: the other folders each may include (its headers by
# name), and what of src/ (libraries, or single headers) it may include.
ROOMS = {
    "hostdb": (set(), set()),
    "demo": ({"tools/tracesim"}, {"labelpreview"}),
    "host": ({"demo", "hostdb"}, {"entry/PesagemDifHost.h"}),
    "tools/scalesim": (set(), set()),
    "tools/readersim": ({"tools/scalesim"}, set()),
    "tools/tracesim": (set(), set()),
    "tools/conexao": ({"hostdb"}, {"db"}),
    "tools/sqlconsole": ({"hostdb", "tools/conexao"}, {"db", "base", "trace/FilaEnviosRastreabilidade.h"}),
    "tools/check": ({"tools/conexao"}, {"dif", "devices", "labels", "trace", "session", "db", "base"}),
}


def library_of(rel):
    """The library a path under src/ belongs to (the longest folder in ORDER)."""
    folder = os.path.dirname(rel)
    best = None
    for lib in ORDER:
        if folder == lib or folder.startswith(lib + "/"):
            if best is None or len(lib) > len(best):
                best = lib
    return best


def check_rooms(root, src_files):
    """The folders outside src/ include each other only as ROOMS says, and src/
    includes none of them."""
    problems = []
    headers = {}  # header name -> the room that holds it
    room_files = {}
    for room in ROOMS:
        folder = os.path.join(root, room)
        for n in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if n.endswith((".h", ".cpp")):
                with open(os.path.join(folder, n), encoding="utf-8", errors="replace") as f:
                    room_files[f"{room}/{n}"] = INCLUDE.findall(f.read())
                if n.endswith(".h"):
                    headers.setdefault(n, room)
    for rel, includes in sorted(room_files.items()):
        room = os.path.dirname(rel)
        rooms, from_src = ROOMS[room]
        for inc in includes:
            if inc in src_files:
                lib = library_of(inc)
                if lib not in from_src and inc not in from_src:
                    problems.append(f"{rel}: includes {inc} of src/{lib}, which {room} does not use")
                continue
            other = headers.get(inc)
            if other is None or os.path.exists(os.path.join(root, room, inc)):
                continue  # its own, a generated or a system-provided header
            if other not in rooms:
                problems.append(f"{rel}: includes {inc} ({other}), which {room} does not use")
    for rel, includes in sorted(src_files.items()):
        for inc in includes:
            if inc in headers and not os.path.exists(os.path.join(root, "src", os.path.dirname(rel), inc)):
                problems.append(f"src/{rel}: includes {inc} ({headers[inc]}): nothing under src/ knows it")
    return problems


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
            allowed = WINDOWLESS.get(lib, {}).get(tlib)
            if allowed is not None and target not in allowed:
                problems.append(f"src/{rel}: includes {inc} ({tlib}), a window's header in {lib}, which has none")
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
    problems += check_rooms(root, files)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    print(f"check-includes: {len(files)} files, {sum(len(v) for v in edges.values())} includes inside"
          f" libraries, no cycle, no include back up; {', '.join(ROOMS)} include only what they use")
    return 0


if __name__ == "__main__":
    sys.exit(main())
