#!/usr/bin/env python3
"""Fails when a C++ file of the tree differs from what clang-format makes of it.

Usage: check_format.py CLANG_FORMAT SOURCE_DIR. Fix with: clang-format -i FILE...
"""
import os
import subprocess
import sys

SKIP = {'build', 'node_modules', '.git'}


def sources(source_dir):
    for top, dirs, names in os.walk(source_dir):
        dirs[:] = [d for d in dirs if d not in SKIP and not d.startswith('build')]
        for name in sorted(names):
            if name.endswith(('.h', '.hpp', '.cpp', '.c')):
                yield os.path.join(top, name)


def main():
    clang_format, source_dir = sys.argv[1], sys.argv[2]
    files = sorted(sources(source_dir))
    failed = False
    for start in range(0, len(files), 100):
        run = subprocess.run([clang_format, '--dry-run', '-Werror', '--ferror-limit=1'] + files[start:start + 100],
                             capture_output=True, text=True)
        if run.returncode != 0:
            failed = True
            for line in run.stderr.splitlines():
                if ': error: ' in line:
                    print(os.path.relpath(line.split(':')[0], source_dir) + ': not formatted')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
