#!/usr/bin/env python3
"""Prints the two strings of the /ID array in the trailer text that qpdf --show-object=trailer
writes on standard input, as lowercase hexadecimal separated by one space; nothing without /ID.
Reads hexadecimal and literal strings with their escapes, as PDF defines them."""
import re
import sys

ESCAPES = {ord('n'): b'\n', ord('r'): b'\r', ord('t'): b'\t', ord('b'): b'\b', ord('f'): b'\f',
           ord('('): b'(', ord(')'): b')', ord('\\'): b'\\'}


def read_string(data, i):
    """The bytes of the string starting at data[i] and the index after it."""
    if data[i:i + 1] == b'<':
        end = data.index(b'>', i)
        digits = re.sub(rb'[^0-9a-fA-F]', b'', data[i + 1:end])
        if len(digits) % 2:
            digits += b'0'
        return bytes.fromhex(digits.decode()), end + 1
    out, depth, i = bytearray(), 1, i + 1
    while True:
        c = data[i]
        if c == ord('\\'):
            e = data[i + 1]
            if e in ESCAPES:
                out += ESCAPES[e]
                i += 2
            elif ord('0') <= e <= ord('7'):
                m = re.match(rb'[0-7]{1,3}', data[i + 1:i + 4])
                out.append(int(m.group(0), 8) & 0xff)
                i += 1 + len(m.group(0))
            elif e in (ord('\r'), ord('\n')):
                i += 3 if data[i + 1:i + 3] == b'\r\n' else 2
            else:
                out.append(e)
                i += 2
            continue
        if c == ord('('):
            depth += 1
        elif c == ord(')'):
            depth -= 1
            if depth == 0:
                return bytes(out), i + 1
        out.append(c)
        i += 1


def main():
    data = sys.stdin.buffer.read()
    at = data.find(b'/ID [')
    if at < 0:
        return
    i = at + len(b'/ID [')
    parts = []
    while len(parts) < 2:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] not in (b'<', b'('):
            break
        value, i = read_string(data, i)
        parts.append(value.hex())
    print(' '.join(parts))


main()
