#!/usr/bin/env python3
"""Runs the test suite (ctest) for `make test`.

Each test runs once. `--retry N` (make test RETRY=N, for a loaded machine)
gives a failing test up to N runs; the tests that passed only on a retry are
then named at the end, and they do not fail the run. A test that passes only
on a retry is a fault to mend, so without --retry none is given.

The last line reads "tests: P passed, F failed".
"""
import argparse
import re
import subprocess
import sys

RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test\s+#\d+: (\S+) \.+\s*(\S.*?)\s+[0-9.]+ sec\s*$")
SUMMARY = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--jobs", default="1")
    ap.add_argument("--timeout", default="300")
    ap.add_argument("--retry", type=int, default=1,
                    help="runs a failing test may have (1: each test runs once)")
    ap.add_argument("ctest_args", nargs="*", help="more arguments for ctest")
    a = ap.parse_args()

    cmd = ["ctest", "--output-on-failure", "-j", str(a.jobs), "--timeout", str(a.timeout)]
    if a.retry > 1:
        cmd += ["--repeat", f"until-pass:{a.retry}"]
    cmd += a.ctest_args
    proc = subprocess.Popen(cmd, cwd=a.build, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace", bufsize=1)
    results = {}  # test -> the results of its runs, in order
    total = failed = None
    for line in proc.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
        m = RESULT.match(line)
        if m:
            results.setdefault(m.group(1), []).append(m.group(2))
            continue
        m = SUMMARY.match(line)
        if m:
            failed, total = int(m.group(1)), int(m.group(2))
    rc = proc.wait()

    retried = sorted(t for t, runs in results.items()
                     if runs[-1] == "Passed" and any(r != "Passed" for r in runs[:-1]))
    if retried:
        print(f"\n{len(retried)} test(s) passed only on a retry (RETRY={a.retry}); each is a fault to mend:")
        for t in retried:
            print("  " + t + "  (" + ", then ".join(results[t]) + ")")
    if total is None:
        print("tests: the test runner gave no summary (exit code %d)" % rc)
        return rc or 1
    print(f"tests: {total - failed} passed, {failed} failed")
    return rc


if __name__ == "__main__":
    sys.exit(main())
