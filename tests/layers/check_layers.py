#!/usr/bin/env python3
"""Checks that our libraries depend one way.

Reads every library's sources (tests aside), resolves each #include to the
library that owns the header, adds the libraries' CMake link dependencies, and
fails when a library reaches a library on a higher line of the README's layer
list, when libraries reach each other in a circle, or when a library includes
another that it does not link (directly or through the libraries it links),
so that the static libraries' link order follows the includes.

    check_layers.py --source DIR --targets FILE [--readme FILE]

FILE is the list of library targets the configure step writes, one per line:
name <TAB> folder relative to the source tree <TAB> linked items separated by ';'.
A folder that holds several libraries counts as one library here.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl", ".ipp")
# Folders whose files are not part of any library's own code.
SKIPPED_FOLDERS = {"tests", "testing", "fuzz", ".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
GENERATOR_EXPRESSION = re.compile(r"\$<[A-Z_]+:([^>]*)>")


def read_targets(path):
    """{target: folder} and [(target, linked item)] from the configure step's list."""
    folders, links = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 2 or not parts[0]:
                continue
            name, folder = parts[0], parts[1].strip("/")
            folders[name] = folder
            for item in (parts[2].split(";") if len(parts) > 2 else []):
                item = GENERATOR_EXPRESSION.sub(r"\1", item).strip()
                if item:
                    links.append((name, item))
    return folders, links


def read_layers(readme):
    """The layer list of the README's Layout section: [[entry, ...], ...] from the top down."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    layout = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if layout is None:
        raise SystemExit(f"{readme}: no Layout section")
    lines = layout.group(1).split("\n")
    start = next((i for i, l in enumerate(lines) if "from the top down" in l), None)
    if start is None:
        raise SystemExit(f"{readme}: the Layout section has no layer list (a line with 'from the top down')")
    layers, current = [], None
    for line in lines[start + 1:]:
        if not line.strip():
            if layers:
                break
            continue
        if line.lstrip().startswith("- "):
            current = []
            layers.append(current)
        elif current is None:
            continue
        current.extend(re.findall(r"`([^`]+)`", line))
    if not layers:
        raise SystemExit(f"{readme}: the layer list is empty")
    return [[entry.strip("/") for entry in layer] for layer in layers]


def is_within(path, folder):
    return folder == "" or path == folder or path.startswith(folder + "/")


def owner_of(path, units):
    """The deepest library folder that holds the file, or None."""
    best = None
    for unit in units:
        if is_within(path, unit) and (best is None or len(unit) > len(best)):
            best = unit
    return best


def library_files(source, units):
    for unit in sorted(units):
        for folder, subfolders, files in os.walk(os.path.join(source, unit)):
            subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS)
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(folder, name), source).replace(os.sep, "/")
                    if owner_of(path, units) == unit:
                        yield unit, path


def resolve(source, including, included):
    for candidate in (included, os.path.join(os.path.dirname(including), included)):
        candidate = os.path.normpath(candidate).replace(os.sep, "/")
        if not candidate.startswith("..") and os.path.isfile(os.path.join(source, candidate)):
            return candidate
    return None


def strongly_connected(nodes, edges):
    """Tarjan's components of more than one library."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def check(source, targets, readme):
    """The problems found, as lines of text (empty when the libraries depend one way)."""
    folders, links = read_targets(targets)
    units = set(folders.values())
    layers = read_layers(readme)
    problems = []

    entries = {entry: depth for depth, layer in enumerate(layers) for entry in layer}
    layer_of, used = {}, set()
    for unit in units:
        matches = [e for e in entries if is_within(unit, e)]
        if not matches:
            problems.append(f"{unit}: a library folder that the README's layer list does not name")
            continue
        entry = max(matches, key=len)
        used.add(entry)
        layer_of[unit] = entries[entry]
    for entry in sorted(set(entries) - used):
        problems.append(f"{entry}: named in the README's layer list but no library lives there")

    # Why each library depends on another: the first include or link seen.
    reasons = defaultdict(dict)
    included = defaultdict(dict)
    for unit, path in library_files(source, units):
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = resolve(source, path, match.group(1))
                target = owner_of(header, units) if header else None
                if target and target != unit:
                    reasons[unit].setdefault(target, f"{path}:{number} includes {header}")
                    included[unit].setdefault(target, f"{path}:{number} includes {header}")
    linked = defaultdict(set)
    for name, item in links:
        if item in folders and folders[item] != folders[name]:
            reasons[folders[name]].setdefault(folders[item], f"{name} links {item}")
            linked[folders[name]].add(folders[item])

    for unit in sorted(included):
        reachable, pending = set(), [unit]
        while pending:
            for target in linked[pending.pop()] - reachable:
                reachable.add(target)
                pending.append(target)
        for target, why in sorted(included[unit].items()):
            if target not in reachable:
                problems.append(f"{unit} includes {target} without linking it: {why}")

    for unit in sorted(reasons):
        for target, why in sorted(reasons[unit].items()):
            if unit in layer_of and target in layer_of and layer_of[target] < layer_of[unit]:
                problems.append(f"{unit} -> {target} goes up the layer list: {why}")

    edges = {unit: set(reasons[unit]) for unit in units}
    for component in strongly_connected(units, edges):
        problems.append("libraries in a circle: " + ", ".join(component))
        members = set(component)
        for unit in component:
            for target in sorted(edges[unit] & members):
                problems.append(f"    {unit} -> {target}: {reasons[unit][target]}")
    return problems, len(units), len(layers), sum(len(e) for e in edges.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--targets", required=True)
    parser.add_argument("--readme")
    args = parser.parse_args()
    readme = args.readme or os.path.join(args.source, "README.md")
    problems, libraries, layers, dependencies = check(args.source, args.targets, readme)
    if problems:
        print("\n".join(problems))
        print(f"FAIL: {len([p for p in problems if not p.startswith(' ')])} problem(s)")
        return 1
    print(f"OK: {libraries} libraries in {layers} layers, {dependencies} dependencies, all pointing down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
