#!/usr/bin/env python3
"""Fails when two source files of one test program define a class of the same
name outside an anonymous namespace (one name, two definitions: the program
links one of them for both).

    check-test-classes.py <folder of <program>.txt files, one source per line>
"""
import collections
import os
import re
import sys

LITERALS_AND_COMMENTS = re.compile(
    r'R"([^(\s]*)\((?:.|\n)*?\)\1"'      # raw strings
    r'|"(?:\\.|[^"\\\n])*"'               # strings
    r"|'(?:\\.|[^'\\\n])*'"               # characters
    r'|//[^\n]*|/\*(?:.|\n)*?\*/')        # comments
TOKENS = re.compile(
    r'namespace\s*(\w+(?:::\w+)*)?\s*\{'  # a namespace, named or not
    r'|\b(?:struct|class)\s+(\w+)\s*(?:final\s*)?(?::[^;{}()]*)?\{'  # a class definition
    r'|[{}]')


def linked_classes(path):
    """The classes a file defines at namespace scope outside an anonymous namespace."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = LITERALS_AND_COMMENTS.sub(lambda m: '""' if m.group(0)[0] in 'R"\'' else ' ', f.read())
    found = set()
    scopes = []  # 'named', 'anonymous' or 'other' for each open brace
    for m in TOKENS.finditer(text):
        token = m.group(0)
        if token.startswith('namespace'):
            scopes.append('named' if m.group(1) else 'anonymous')
        elif token == '{':
            scopes.append('other')
        elif token == '}':
            if scopes:
                scopes.pop()
        else:
            if all(scope == 'named' for scope in scopes):
                found.add(m.group(2))
            scopes.append('other')
    return found


def main(folder):
    clashes = 0
    for listing in sorted(os.listdir(folder)):
        program = listing.removesuffix('.txt')
        with open(os.path.join(folder, listing), encoding='utf-8') as f:
            sources = [line.strip() for line in f if line.strip().endswith('.cpp')]
        where = collections.defaultdict(list)
        for source in sources:
            for name in linked_classes(source):
                where[name].append(os.path.basename(source))
        for name, files in sorted(where.items()):
            if len(files) > 1:
                print(f'{program}: class {name} is defined in {", ".join(sorted(files))}')
                clashes += 1
    if clashes:
        print('Move each into an anonymous namespace, or rename one.')
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
