#!/usr/bin/env python3
"""Prints the include graph between source folders and fails when folders include each other in
a circle.

A node is a folder (src/engine/ui, src/core/board, server, ...); an edge A -> B means a file
directly in A includes a file directly in B. Only quoted includes that name a file of the tree
count. Exit status 1 when any circle exists; each circle is printed with one include per edge,
so the line to change is plain.

    tools/include_graph.py            # edges with include counts, then circles if any
    tools/include_graph.py --quiet    # circles and layer breaks only

It also fails when a folder of a target below the game includes outside what that target may
see (LAYER_RULES): the build's include roots refuse the same, but this names the line before a
build is run, and keeps the protocol target seeing the engine only.
"""

import os
import re
import sys
from collections import defaultdict

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
# Include roots: an include "a/b.h" is looked up under each, in this order.
INCLUDE_ROOTS = [os.path.join(ROOT, "src"), ROOT]
SCANNED = [os.path.join(ROOT, "src"), os.path.join(ROOT, "server")]
# Folder prefix -> the folder prefixes its files may include (their own subfolders included).
LAYER_RULES = {
    "src/engine": ("src/engine",),
    "src/protocol": ("src/protocol", "src/engine"),
    "src/sdk": ("src/sdk", "src/engine"),
    "server": ("server", "src/engine", "src/protocol"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    return os.path.relpath(os.path.dirname(path), ROOT)


def resolve(including, name):
    for base in [os.path.dirname(including)] + INCLUDE_ROOTS:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def scan():
    edges = defaultdict(lambda: defaultdict(list))  # from -> to -> [(file, include)]
    nodes = set()
    for top in SCANNED:
        for dirpath, _, files in os.walk(top):
            for f in sorted(files):
                if not f.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, f)
                here = folder_of(path)
                nodes.add(here)
                with open(path, encoding="utf-8") as src:
                    text = src.read()
                for name in INCLUDE.findall(text):
                    target = resolve(path, name)
                    if not target:
                        continue
                    there = folder_of(target)
                    if there != here:
                        edges[here][there].append((os.path.relpath(path, ROOT), name))
    return nodes, edges


def circles(nodes, edges):
    """Strongly connected components with more than one folder (Tarjan, iterative)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    result.append(sorted(component))
    return result


def under(folder, prefix):
    return folder == prefix or folder.startswith(prefix + "/")


def layer_breaks(edges):
    """(file, include, from, to) for every include that leaves what its layer may see."""
    found = []
    for here in sorted(edges):
        rule = next((r for r in sorted(LAYER_RULES, key=len, reverse=True) if under(here, r)), None)
        if rule is None:
            continue
        for there in sorted(edges[here]):
            if not any(under(there, allowed) for allowed in LAYER_RULES[rule]):
                f, name = edges[here][there][0]
                found.append((f, name, here, there))
    return found


def main():
    quiet = "--quiet" in sys.argv[1:]
    nodes, edges = scan()
    if not quiet:
        for here in sorted(edges):
            for there in sorted(edges[here]):
                print("%s -> %s (%d)" % (here, there, len(edges[here][there])))
    found = circles(nodes, edges)
    for component in found:
        print("circle between: " + ", ".join(component))
        members = set(component)
        for here in component:
            for there in sorted(edges[here]):
                if there in members:
                    f, name = edges[here][there][0]
                    print("  %s -> %s: %s includes \"%s\"" % (here, there, f, name))
    breaks = layer_breaks(edges)
    for f, name, here, there in breaks:
        print("layer break: %s -> %s: %s includes \"%s\"" % (here, there, f, name))
    if found:
        print("%d folder circle(s)" % len(found))
    if breaks:
        print("%d layer break(s)" % len(breaks))
    if found or breaks:
        return 1
    if not quiet:
        print("no folder circles")
    return 0


if __name__ == "__main__":
    sys.exit(main())
