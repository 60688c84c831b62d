#!/usr/bin/env python3
"""Checks that the app library's folders depend on each other one way.

core/ includes no other app folder; ui/ only core/; media/ and look/ only
core/, ui/ and each other. The subsystem folders may include those and each
other, as long as no two of them reach each other (no circle between folders).
Files at the top of app/ (the entry, the app object, the shot registry) may
include anything. Prints each include that breaks the rule with file and line.

Usage: check-includes.py [APP_DIR]
"""
import os
import re
import sys

BASE = {
    'core': {'core'},
    'ui': {'core', 'ui'},
    'media': {'core', 'ui', 'media', 'look'},
    'look': {'core', 'ui', 'media', 'look'},
}
LOWER = set(BASE)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(rel):
    parts = rel.split('/')
    return parts[0] if len(parts) > 1 else None


def scan(app_dir):
    """Yields (file, line number, from folder, to folder) for every include of another app folder."""
    folders = {d for d in os.listdir(app_dir) if os.path.isdir(os.path.join(app_dir, d))}
    for dirpath, _, names in os.walk(app_dir):
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp', '.inc')):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, app_dir)
            src = folder_of(rel)
            if src is None:
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                for no, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    dst = folder_of(target)
                    if dst in folders and dst != src:
                        yield os.path.relpath(path, os.path.dirname(app_dir)), no, src, dst, target


def reaches(graph, a, b):
    seen, todo = set(), [a]
    while todo:
        n = todo.pop()
        if n == b:
            return True
        if n in seen:
            continue
        seen.add(n)
        todo.extend(graph.get(n, ()))
    return False


def main():
    app_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                              os.path.join(os.path.dirname(__file__), '..', 'app'))
    edges = list(scan(app_dir))
    graph = {}
    for _, _, src, dst, _ in edges:
        if src not in LOWER and dst not in LOWER:
            graph.setdefault(src, set()).add(dst)
    bad = []
    for path, no, src, dst, target in edges:
        if src in BASE:
            if dst not in BASE[src]:
                bad.append(f'{path}:{no}: {src}/ may not include {target}')
        elif dst not in LOWER and reaches(graph, dst, src):
            bad.append(f'{path}:{no}: {src}/ includes {target}, but {dst}/ already reaches {src}/')
    for b in bad:
        print(b)
    if bad:
        print(f'{len(bad)} include(s) break the folder rule', file=sys.stderr)
        return 1
    print(f'{len(edges)} includes across app folders, all one way')
    return 0


if __name__ == '__main__':
    sys.exit(main())
