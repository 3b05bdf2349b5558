#!/usr/bin/env python3
"""The layer check of the includes, a build step that every program linking
the firmware waits for (and, with --self-test, a test): fails when a file of
the firmware includes a header that lies above its own place in the layer
order (a higher layer, or a higher sub-layer of its own layer), when firmware
includes a header of the simulated target's harness (sim/harness: clock
control, power cuts, key presses, snapshots) rather than its contract
(sim/include), and when the simulated target includes firmware. Both forms
are read: "..." and <...>.

The layers, their folders and sub-layers are read from cmake/firmware.cmake
(layers.py), so the build and this check cannot disagree. Tests, benchmarks,
tools and fuzz targets stand outside the layers and may include anything.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layers import Layers  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SOURCES = (".h", ".hpp", ".cpp", ".c", ".inc")


def resolve(root, including_dir, inc, quoted):
    """The repository path an include names, and whether it is the target's
    contract (sim/include) or harness (sim/harness); (None, None) for a
    header outside the repository (the compiler's and the host's)."""
    for base, kind in ((os.path.join(root, "sim", "include"), "contract"),
                       (os.path.join(root, "sim", "harness"), "harness")):
        if os.path.exists(os.path.join(base, inc)):
            return os.path.relpath(os.path.join(base, inc), root), kind
    local = os.path.join(including_dir, inc)
    if quoted and os.path.exists(local):
        rel = os.path.relpath(os.path.normpath(local), root)
    elif quoted or os.path.exists(os.path.join(root, inc)):
        rel = os.path.normpath(inc)
    else:
        return None, None
    if rel.startswith("sim/harness/"):
        return rel, "harness"
    if rel.startswith("sim/include/"):
        return rel, "contract"
    return rel, None


def check(root):
    layers = Layers(root)
    errors = []
    for top in layers.top_folders():
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for f in sorted(files):
                if not f.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root)
                me = layers.place(rel)
                if me is None:
                    continue
                for n, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quoted = m.group(1) is not None
                    inc = m.group(1) if quoted else m.group(2)
                    target, kind = resolve(root, dirpath, inc, quoted)
                    if target is None:
                        continue
                    shown = f'"{inc}"' if quoted else f"<{inc}>"
                    where = f"{rel}:{n}: #include {shown}"
                    other = layers.place(target)
                    if me[0] == 0:
                        if kind is None and other and other[0] > 0:
                            errors.append(f"{where}: the simulated target includes firmware ({other[2]})")
                        continue
                    if kind == "harness":
                        errors.append(f"{where}: firmware includes the test harness; use the target's contract (sim/include)")
                        continue
                    if kind == "contract":
                        continue
                    if other and other[:2] > me[:2]:
                        errors.append(f"{where}: {me[2]} includes a header of {other[2]} above it")
    return errors


SELF_TEST_LAYERS = """\
set(PHONE_LAYERS core storage cm top)
set(PHONE_LAYER_core_DIRS sal common)
set(PHONE_LAYER_core_SUBLAYERS sal common)
set(PHONE_LAYER_storage_DIRS bsp)
set(PHONE_LAYER_cm_DIRS cm)
set(PHONE_LAYER_top_DIRS cm/top)
"""


def self_test():
    """Plants one include of each refused kind in a small tree of its own
    (the layer table above: sub-layers, and a layer's folder inside
    another's) and expects each to be reported, and the clean tree to pass."""
    import shutil
    import tempfile
    tmp = tempfile.mkdtemp(dir=os.environ.get("TMPDIR"))
    try:
        def write(files):
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(tmp, rel)), exist_ok=True)
                open(os.path.join(tmp, rel), "w").write(text)
        write({
            "cmake/firmware.cmake": SELF_TEST_LAYERS,
            "sim/include/vxworks.h": "",
            "sim/harness/sim/sim.h": "",
            "sim/src/kernel.cpp": '#include "vxworks.h"\n#include <sim/sim.h>\n',
            "sal/s.h": "",
            "cm/cm.h": "",
            "cm/top/start.h": "",
            "common/ok.h": "",
            # down the order, the contract, a neighbour, and headers of the host
            "common/ok.cpp": '#include <vxworks.h>\n#include "ok.h"\n#include "sal/s.h"\n'
                             '#include <vector>\n#include <cm/nothing.h>\n',
            "cm/top/start.cpp": '#include "../cm.h"\n#include <common/ok.h>\n',
            "bsp/ok.cpp": '# include <common/ok.h>\n',
        })
        if check(tmp):
            print("self-test: the clean tree was refused:", check(tmp))
            return 1
        planted = {
            "common/up.cpp": '#include "cm/cm.h"\n',          # a layer includes a higher one
            "bsp/drv.cpp": '#include <cm/cm.h>\n',            # the same, bracketed
            "bsp/harness.cpp": '#include "sim/sim.h"\n',      # firmware includes the harness
            "sal/sub.cpp": '#include <common/ok.h>\n',        # a sub-layer includes a higher one
            "cm/x.cpp": '#include "top/start.h"\n',           # the inner folder is a higher layer
            "sim/src/board.cpp": '#include "common/ok.h"\n',  # the target includes firmware
        }
        write(planted)
        found = check(tmp)
        missing = [rel for rel in planted if not any(e.startswith(rel + ":") for e in found)]
        if missing or len(found) != len(planted):
            print("self-test: expected one report for each of", sorted(planted), "got", found)
            return 1
        for e in found:
            print("self-test: refused as it should be:", e)
        print(f"self-test: the {len(planted)} planted includes were each refused")
        return 0
    finally:
        shutil.rmtree(tmp)


def main():
    import argparse
    ap = argparse.ArgumentParser()
    ap.add_argument("--self-test", action="store_true")
    ap.add_argument("--stamp", help="written when the check passes (the build step's output)")
    ap.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    a = ap.parse_args()
    root = os.path.abspath(a.root)
    if a.self_test and self_test():
        return 1
    errors = check(root)
    if a.stamp and os.path.exists(a.stamp):
        os.remove(a.stamp)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"include check: {len(errors)} include(s) against the layer order", file=sys.stderr)
        return 1
    if a.stamp:
        open(a.stamp, "w").close()
    else:
        print("include check: every include follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
