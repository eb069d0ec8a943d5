#!/usr/bin/env python3
"""Fails when a test of the build does not say how many of CTest's slots it
takes: two (PROCESSORS 2, a test that computes) or one with the label "waits"
(a test that mostly waits). One left out would count as half a core while it
computes on a whole one, and the suite would run more tests at once than the
machine has cores for (cmake/Velto.cmake, VELTO_TEST_COMPUTES).

    check-test-costs.py <ctest> <build folder>
"""
import json
import subprocess
import sys


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, '--show-only=json-v1'], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)['tests']
    missing = []
    for test in tests:
        properties = {p['name']: p['value'] for p in test.get('properties', [])}
        # CTest leaves out PROCESSORS 1, its default.
        states = properties.get('PROCESSORS', 1) >= 2 or 'waits' in properties.get('LABELS', [])
        if not states and not test['name'].endswith('_NOT_BUILT'):
            missing.append(test['name'])
    for name in missing:
        print(f'{name}: no cost; give it ${{VELTO_TEST_COMPUTES}} with its properties')
    print(f'{len(tests)} tests, {len(missing)} without a cost')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
