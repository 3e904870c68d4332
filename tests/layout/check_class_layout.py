#!/usr/bin/env python3
"""Lists the classes of the headers whose sections are not in the order public, signals, slots,
protected, private, or whose private section has a declaration after a data member (class
constants are not data: they may come first). Exits 1 when it lists any.

Usage: check_class_layout.py [SOURCE_DIR [FOLDER...]]
The folders default to the application's and the programs' sources.
"""
import os
import re
import sys

RANK = {'public': 0, 'signals': 1, 'slots': 2, 'protected': 3, 'private': 4}
ACCESS = re.compile(r'(public|protected|private)\s+(?:slots|Q_SLOTS)\s*:(?!:)|(public|protected|private|signals|Q_SIGNALS)\s*:(?!:)')
CLASS = re.compile(r'(?<![\w<,])(class|struct)\s+(\w+)(\s+final)?\s*(:[^;{()]*)?\{')
NOT_DATA = re.compile(r'^(using|typedef|friend|enum|struct|class|union|template|static_assert|Q_[A-Z_]+)\b')


def blank(text):
    """Comments, string and character literals become spaces, so positions stay."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        two = text[i:i + 2]
        if two == '//':
            j = text.find('\n', i)
            j = n if j < 0 else j
        elif two == '/*':
            j = text.find('*/', i + 2) + 2
        elif text[i] in '"\'':
            if text[i] == '"' and i > 0 and text[i - 1] == 'R':
                end = text.find(')"', i)
                j = end + 2
            else:
                q, j = text[i], i + 1
                while j < n and text[j] != q:
                    j += 2 if text[j] == '\\' else 1
                j += 1
        else:
            i += 1
            continue
        for k in range(i, min(j, n)):
            if out[k] != '\n':
                out[k] = ' '
        i = j
    return ''.join(out)


def preprocess(text):
    """Preprocessor lines become spaces too."""
    lines = text.split('\n')
    cont = False
    for k, line in enumerate(lines):
        if cont or line.lstrip().startswith('#'):
            cont = line.endswith('\\')
            lines[k] = ' ' * len(line)
    return '\n'.join(lines)


def match_close(text, i):
    pairs = {'{': '}', '(': ')', '[': ']'}
    stack = [pairs[text[i]]]
    j = i + 1
    while j < len(text) and stack:
        c = text[j]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ')}]':
            stack.pop()
        j += 1
    return j  # one past the closing bracket


def strip_templates(s):
    prev = None
    while prev != s:
        prev = s
        s = re.sub(r'<[^<>;{}]*>', '', s)
    return s


def statements(text, start, end):
    """Top-level pieces of a class body: ('access', name, pos), ('macro', name, pos) or ('decl', text, pos)."""
    i = start
    cur_start = None
    while i < end:
        if cur_start is None:
            m = re.compile(r'\s*').match(text, i)
            i = m.end()
            if i >= end:
                break
            a = ACCESS.match(text, i)
            if a:
                name = a.group(2) if a.group(2) else 'slots'
                if name == 'Q_SIGNALS':
                    name = 'signals'
                yield ('access', name, i)
                i = a.end()
                continue
            q = re.compile(r'Q_[A-Z_]+\b').match(text, i)
            if q and q.group(0) != 'Q_INVOKABLE':
                j = re.compile(r'\s*').match(text, q.end()).end()
                if j < end and text[j] == '(':
                    j = match_close(text, j)
                yield ('macro', q.group(0), i)
                i = j
                continue
            cur_start = i
        c = text[i]
        if c == ';':
            yield ('decl', text[cur_start:i + 1], cur_start)
            cur_start = None
            i += 1
        elif c in '([':
            i = match_close(text, i)
        elif c == '{':
            j = match_close(text, i)
            k = re.compile(r'\s*').match(text, j).end()
            head = strip_templates(text[cur_start:i])
            if k < end and text[k] == ';':
                yield ('decl', text[cur_start:k + 1], cur_start)
                cur_start = None
                i = k + 1
            elif k < end and text[k] in ',{)':
                i = j
            elif '(' in head and not re.match(r'\s*(struct|class|enum|union)\b', head):
                yield ('decl', text[cur_start:j], cur_start)
                cur_start = None
                i = j
            else:
                i = j
        else:
            i += 1


def kind_of(decl):
    d = ' '.join(decl.split())
    # "struct sigaction m_old{};" declares a member; "struct Impl;" and "struct X { };" do not.
    if re.match(r'(struct|class|union|enum)\s+(?!class\b|struct\b)[\w:]+\s+(?!final\b)\w+\s*(\{[^{}]*\}|=[^;]*)?;$', d):
        return 'data'
    if NOT_DATA.match(d):
        return 'other'
    d = strip_templates(d)
    head = re.split(r'=|\{', d, maxsplit=1)[0]
    if '(' in head or 'operator' in head:
        return 'function'
    # Class constants go with the types, before the functions that use them; they hold no state.
    if re.match(r'(static\s+(inline\s+)?(constexpr|const)|(inline\s+)?constexpr\s+static)\b', d):
        return 'constant'
    return 'data'


def check(path, rel):
    raw = open(path, encoding='utf-8', errors='replace').read()
    text = preprocess(blank(raw))
    problems = []
    for m in CLASS.finditer(text):
        before = text[:m.start()].rstrip()
        if before.endswith('enum') or before.endswith('friend'):
            continue
        body_start = m.end()
        body_end = match_close(text, body_start - 1) - 1
        name = m.group(2)
        access = 'private' if m.group(1) == 'class' else 'public'
        seen_rank = -1
        seen_from = None
        private_data_at = None
        for kind, value, pos in statements(text, body_start, body_end):
            line = text.count('\n', 0, pos) + 1
            if kind == 'access':
                access = value
                continue
            if kind == 'macro':
                continue
            rank = RANK[access]
            if rank < seen_rank:
                problems.append(f'{rel}:{line}: {name}: {access} after {seen_from}')
            if rank > seen_rank:
                seen_rank, seen_from = rank, access
            if access == 'private':
                k = kind_of(value)
                if k == 'data':
                    private_data_at = private_data_at or line
                elif private_data_at:
                    problems.append(f'{rel}:{line}: {name}: private {k} after the data members (line {private_data_at})')
    return problems


FOLDERS = ['vellumDesktop', 'common', 'sqlite', 'tools/weblibd', 'vellumctl', 'verstamp']


def main():
    source_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    folders = sys.argv[2:] or FOLDERS
    found = []
    for folder in folders:
        for top, dirs, names in os.walk(os.path.join(source_dir, folder)):
            dirs[:] = [d for d in sorted(dirs) if not d.startswith('build') and d not in ('.git', 'node_modules')]
            for n in sorted(names):
                if n.endswith(('.h', '.hpp')):
                    p = os.path.join(top, n)
                    found += check(p, os.path.relpath(p, source_dir))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
