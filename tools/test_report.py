#!/usr/bin/env python3
"""The end of `make test`: reads what ctest printed and its exit code.

`make test` runs each test once. With RETRY=N (for a loaded machine) ctest
gives a failing test up to N runs; the tests that passed only on a retry are
named here, one a line with the results of their runs, as faults to mend.

The last line reads "tests: P passed, F failed"; the exit code is ctest's.
(ctest runs from the Makefile, not from here, so that the tests see the
environment of `make` itself.)
"""
import argparse
import re
import sys

RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test\s+#\d+: (\S+) \.+\s*(\S.*?)\s+[0-9.]+ sec\s*$")
SUMMARY = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("log", help="what ctest printed")
    ap.add_argument("rc", type=int, help="ctest's exit code")
    ap.add_argument("--retry", type=int, default=1, help="the runs a failing test had")
    a = ap.parse_args()

    results = {}  # test -> the results of its runs, in order
    total = failed = None
    for line in open(a.log, encoding="utf-8", errors="replace"):
        m = RESULT.match(line)
        if m:
            results.setdefault(m.group(1), []).append(m.group(2))
            continue
        m = SUMMARY.match(line)
        if m:
            failed, total = int(m.group(1)), int(m.group(2))

    retried = sorted(t for t, runs in results.items()
                     if runs[-1] == "Passed" and any(r != "Passed" for r in runs[:-1]))
    if retried:
        print(f"\n{len(retried)} test(s) passed only on a retry (RETRY={a.retry}); each is a fault to mend:")
        for t in retried:
            print("  " + t + "  (" + ", then ".join(results[t]) + ")")
    if total is None:
        print(f"tests: ctest gave no summary (exit code {a.rc})")
        return a.rc or 1
    print(f"tests: {total - failed} passed, {failed} failed")
    return a.rc


if __name__ == "__main__":
    sys.exit(main())
