#!/usr/bin/env python3
"""Prints what qpdf says of a PDF's catalog, one fact a line:
  root N            the object number of the trailer's /Root
  xmp-data-offset D the file offset of the first byte of the catalog's /Metadata stream data
                    (only when there is one: qpdf's offset of the object, then its raw data
                    found in the file from there)
usage: qpdf-facts.py FILE"""
import re
import subprocess
import sys


def qpdf(*args):
    return subprocess.run(['qpdf', *args], capture_output=True, check=False).stdout


def main():
    path = sys.argv[1]
    trailer = qpdf('--show-object=trailer', path)
    root = re.search(rb'/Root (\d+) (\d+) R', trailer)
    if not root:
        return
    print('root', int(root.group(1)))
    catalog = qpdf('--show-object=' + root.group(1).decode(), path)
    metadata = re.search(rb'/Metadata (\d+) (\d+) R', catalog)
    if not metadata:
        return
    number, generation = int(metadata.group(1)), int(metadata.group(2))
    xref = re.search(rb'^%d/%d: uncompressed; offset = (\d+)$' % (number, generation),
                     qpdf('--show-xref', path), re.M)
    raw = qpdf('--show-object=%d,%d' % (number, generation), '--raw-stream-data', path)
    if not xref or not raw:
        return
    with open(path, 'rb') as f:
        data = f.read()
    at = data.find(raw, int(xref.group(1)))
    if at >= 0:
        print('xmp-data-offset', at)


main()
