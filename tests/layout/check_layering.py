#!/usr/bin/env python3
"""Checks that each folder includes only the layers beneath it.

The core (everything below the windows) builds without Qt and knows nothing of the front ends;
the command-line programs stand on the core alone. Usage: check_layering.py SOURCE_DIR
"""
import os
import re
import sys

CORE = ['common', 'sqlite', 'QNPdfLib', 'metadata', 'database', 'library', 'protocol', 'cloudstorage', 'sync',
        'acquisition', 'update']
QT_FRONT_ENDS = ['platform', 'app', 'window', 'viewer', 'download', 'store']

# folder (relative to the source tree) -> (roots its files may include, may it include Qt)
RULES = {
    'common': (['common'], False),
    'sqlite': (['sqlite'], False),
    'libsrc/QNPdfLib': (['common', 'QNPdfLib'], False),
    'verstamp': (['common', 'verstamp'], False),
    'vellumctl': (CORE + ['vellumctl'], False),
    'tools/weblibd': (['common', 'sqlite', 'QNPdfLib', 'metadata', 'tools'], False),
    'tools/qnpdf': (['common', 'QNPdfLib', 'metadata', 'tools'], False),
    'vellumDesktop/platform': (CORE + ['platform'], True),
}
for core in CORE[3:]:
    RULES['vellumDesktop/' + core] = (CORE, False)
for front_end in QT_FRONT_ENDS[1:]:
    RULES['vellumDesktop/' + front_end] = (CORE + QT_FRONT_ENDS, True)
# The built-in display stands on the core alone: the window uses it, never the other way round.
RULES['vellumDesktop/viewer'] = (CORE + ['viewer'], True)
# The store sites stand on the core and the platform layer: the window opens them, never the other way round.
RULES['vellumDesktop/store'] = (CORE + ['platform', 'store'], True)
# So do the downloads: the window and its content views start them, never the other way round.
RULES['vellumDesktop/download'] = (CORE + ['platform', 'download'], True)
for outside in ['tests', 'bench', 'fuzz']:
    RULES[outside] = (CORE + QT_FRONT_ENDS + ['tests', 'bench', 'tools', 'vellumctl', 'verstamp'], True)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r'^(Q[A-Za-z]|qt[a-z]*/|Qt[A-Z])')


def violations(source_dir):
    found = []
    for folder, (allowed, qt_allowed) in sorted(RULES.items()):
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
