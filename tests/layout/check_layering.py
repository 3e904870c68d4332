#!/usr/bin/env python3
"""Checks that each folder includes only the layers beneath it.

The core (everything below the windows) builds without Qt and knows nothing of the front ends;
the command-line programs stand on the core alone. Inside the core a folder includes only the
floors below its own, in the order the README's drawing of the layers gives (read from it, so the
drawing and the check cannot disagree). Usage: check_layering.py SOURCE_DIR
"""
import os
import re
import sys

QT_FRONT_ENDS = ['platform', 'app', 'window', 'viewer', 'download', 'store']
FOUNDATION = {'common', 'sqlite', 'QNPdfLib'}


def core_floors(source_dir):
    """The core's floors from the README's drawing, top first: one list of folder names a line."""
    text = open(os.path.join(source_dir, 'README.md'), encoding='utf-8').read()
    start = text.find('core (no Qt)')
    if start < 0:
        raise SystemExit('README.md: no "core (no Qt)" in the drawing of the layers')
    floors = []
    for line in text[text.rfind('\n', 0, start) + 1:].splitlines():
        if line.startswith('```'):
            break
        names = re.sub(r'^\s*(core \(no Qt\))?\s*', '', line)
        names = re.split(r'\s{2,}', names)[0]  # the description follows after a wide gap
        floors.append([name.strip().rstrip('/').split('/')[-1] for name in names.split(',')])
    return floors


def rules(source_dir):
    floors = core_floors(source_dir)
    core = [name for floor in floors for name in floor]
    # folder (relative to the source tree) -> (roots its files may include, may it include Qt)
    found = {
        'common': (['common'], False),
        'sqlite': (['sqlite'], False),
        'libsrc/QNPdfLib': (['common', 'QNPdfLib'], False),
        'verstamp': (['common', 'verstamp'], False),
        'vellumctl': (core + ['vellumctl'], False),
        'tools/weblibd': (['common', 'sqlite', 'QNPdfLib', 'metadata', 'tools'], False),
        'tools/qnpdf': (['common', 'QNPdfLib', 'metadata', 'tools'], False),
        'vellumDesktop/platform': (core + ['platform'], True),
    }
    for index, floor in enumerate(floors):
        below = [name for lower in floors[index + 1:] for name in lower]
        for name in floor:
            if name in FOUNDATION:
                continue
            if not os.path.isdir(os.path.join(source_dir, 'vellumDesktop', name)):
                raise SystemExit(f'README.md: the drawing names "{name}", which is no folder of vellumDesktop/')
            found['vellumDesktop/' + name] = (below + [name], False)
    for front_end in QT_FRONT_ENDS[1:]:
        found['vellumDesktop/' + front_end] = (core + QT_FRONT_ENDS, True)
    # The built-in display stands on the core alone: the window uses it, never the other way round.
    found['vellumDesktop/viewer'] = (core + ['viewer'], True)
    # The store sites stand on the core and the platform layer: the window opens them, never the other way round.
    found['vellumDesktop/store'] = (core + ['platform', 'store'], True)
    # So do the downloads: the window and its content views start them, never the other way round.
    found['vellumDesktop/download'] = (core + ['platform', 'download'], True)
    for outside in ['tests', 'bench', 'fuzz']:
        found[outside] = (core + QT_FRONT_ENDS + ['tests', 'bench', 'tools', 'vellumctl', 'verstamp'], True)
    # Every folder of vellumDesktop/ has its place.
    for name in sorted(os.listdir(os.path.join(source_dir, 'vellumDesktop'))):
        if os.path.isdir(os.path.join(source_dir, 'vellumDesktop', name)) and name != 'resources' and \
                'vellumDesktop/' + name not in found:
            raise SystemExit(f'vellumDesktop/{name} is in no layer of the README\'s drawing')
    return found


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r'^(Q[A-Za-z]|qt[a-z]*/|Qt[A-Z])')


def violations(source_dir):
    found = []
    for folder, (allowed, qt_allowed) in sorted(rules(source_dir).items()):
        for top, _, names in os.walk(os.path.join(source_dir, folder)):
            for name in sorted(names):
                if not name.endswith(('.h', '.hpp', '.cpp', '.c')):
                    continue
                path = os.path.join(top, name)
                if '/build/' in path or '/node_modules/' in path:
                    continue
                text = open(path, encoding='utf-8', errors='replace').read()
                for kind, header in INCLUDE.findall(text):
                    where = os.path.relpath(path, source_dir)
                    if kind == '<':
                        if not qt_allowed and QT_HEADER.match(header):
                            found.append(f'{where}: includes the Qt header <{header}>')
                        continue
                    root = header.split('/')[0]
                    if '/' not in header:
                        if not header.startswith('ui_') and not header.endswith('.moc'):
                            found.append(f'{where}: includes "{header}" without its folder')
                    elif root not in allowed:
                        found.append(f'{where}: includes "{header}" from a layer above it')
    return found


if __name__ == '__main__':
    problems = violations(sys.argv[1] if len(sys.argv) > 1 else '.')
    for line in problems:
        print(line)
    sys.exit(1 if problems else 0)
