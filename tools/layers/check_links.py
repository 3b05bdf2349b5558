#!/usr/bin/env python3
"""The layer check of the link: fails when an object of one firmware layer
uses a symbol that only a layer above it defines (a call upward).

Arguments: the libraries lowest first (the simulated target, then fw_core up
to fw_bringup). A symbol defined nowhere (not built yet, or the host's C
library) is not this check's business; the linker reports it where a program
needs it. The calls listed in upward_calls_left.txt beside this script are
known and still to be broken with a registration; that list only shrinks.
"""
import argparse
import os
import re
import subprocess
import sys

UNDEF = re.compile(r"^(.*?\.a):([^:]+):\s+U (.*)$")
DEF = re.compile(r"^[0-9a-fA-F]+ ([A-Za-z]) (.*)$")


def nm(tool, args):
    out = subprocess.run([tool, "-C"] + args, check=True, capture_output=True, text=True)
    return out.stdout.splitlines()


def layer_name(path):
    base = os.path.basename(path)
    return base[3:-2] if base.startswith("lib") and base.endswith(".a") else base


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--stamp")
    ap.add_argument("libs", nargs="+")
    a = ap.parse_args()

    defined = []  # per library: the symbols it defines
    for lib in a.libs:
        syms = set()
        for line in nm(a.nm, ["--defined-only", "-g", lib]):
            m = DEF.match(line)
            if m and m.group(1) not in "Uw":
                syms.add(m.group(2))
        defined.append(syms)

    bad = []
    for i, lib in enumerate(a.libs):
        below = set().union(*defined[: i + 1])
        above = {}
        for j in range(i + 1, len(a.libs)):
            for s in defined[j]:
                above.setdefault(s, layer_name(a.libs[j]))
        for line in nm(a.nm, ["-A", "--undefined-only", lib]):
            m = UNDEF.match(line)
            if not m:
                continue
            obj, sym = m.group(2), m.group(3)
            if sym in below or sym not in above:
                continue
            me = layer_name(lib)
            bad.append(f"{me}: {obj} calls `{sym}`, which {above[sym]} above it defines")

    if bad:
        print("layer check: calls against the layer order (a lower layer must take a "
              "function the higher one registers):", file=sys.stderr)
        for b in sorted(set(bad)):
            print("  " + b, file=sys.stderr)
        return 1
    if a.stamp:
        open(a.stamp, "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
