#!/usr/bin/env python3
"""Checks the floors of src/: every file includes only its own folder and the folders below it.

Bottom up: platform, store, printing, templates, reference, issuing, exchange, query, app, cli;
app/main.cpp stands on top of all of them. A ui/ folder belongs to the floor of its parent, but
the logic beside it never includes it (the logic library links no widgets); the command line
links the windows' library and may. The spreadsheet
helper is a program of its own: it takes only the platform, and nothing includes it.

Besides the floors, files of different folders may not include each other in a circle: a class
(its header and source together) that reaches itself again through another folder's class.

Usage: check-layers.py [SRC_DIR]   (default: src/ beside this script's folder)
Prints every offence and exits 1 when there is one.
"""

import os
import re
import sys

FLOORS = ["platform", "store", "printing", "templates", "reference", "issuing", "exchange",
          "query", "app", "cli"]
HELPER = "sheethelper"
ON_TOP = "app/main.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(path):
    """The rank of a file (relative to src/) on the floors; None for the helper program."""
    if path == ON_TOP:
        return len(FLOORS)
    top = path.split("/")[0]
    if top == HELPER:
        return None
    return FLOORS.index(top) if top in FLOORS else -1


def folder_of(path):
    return os.path.dirname(path)


def is_ui(path):
    return "/ui/" in "/" + folder_of(path) + "/"


def unit_of(path):
    """A header and its source are one class."""
    return os.path.splitext(path)[0]


def read_includes(src):
    files = {}
    for root, _, names in os.walk(src):
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            includes = []
            with open(full, encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if match:
                        includes.append((number, match.group(1)))
            files[rel] = includes
    return files


def floor_offences(files):
    offences = []
    for path, includes in sorted(files.items()):
        mine = floor_of(path)
        for number, target in includes:
            if target not in files:
                # Includes resolved elsewhere (generated files, other include paths) are not ours.
                continue
            theirs = floor_of(target)
            where = f"src/{path}:{number}: includes {target}"
            if mine == -1 or theirs == -1:
                wrong = path if mine == -1 else target
                offences.append(f"{where} ({wrong.split('/')[0]}/ is not on any floor)")
            elif theirs is None and mine is not None:
                offences.append(f"{where} (the spreadsheet helper is a program of its own)")
            elif mine is None:
                if theirs is not None and theirs != 0:
                    offences.append(f"{where} (the spreadsheet helper takes only the platform)")
            elif theirs > mine:
                offences.append(f"{where} (up from {FLOORS[mine] if mine < len(FLOORS) else path}"
                                f" to {FLOORS[theirs]})")
            elif mine < FLOORS.index("cli") and not is_ui(path) and is_ui(target):
                offences.append(f"{where} (logic includes a window)")
    return offences


def circles(files):
    """Strongly connected groups of classes that span more than one folder (Tarjan)."""
    graph = {}
    for path, includes in files.items():
        edges = graph.setdefault(unit_of(path), set())
        for _, target in includes:
            if target in files and unit_of(target) != unit_of(path):
                edges.add(unit_of(target))
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(start):
        # Iterative, so that a long chain of includes cannot exhaust Python's stack.
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len({folder_of(m) for m in group}) > 1:
                    groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(groups)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    files = read_includes(src)
    offences = floor_offences(files)
    for group in circles(files):
        offences.append("circle between folders: " + " -> ".join(group))
    for offence in offences:
        print(offence)
    if offences:
        print(f"{len(offences)} offences against the floors of src/")
        return 1
    print(f"floors hold: {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
