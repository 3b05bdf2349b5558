#!/usr/bin/env python3
"""The layer check of the includes, run by the test suite: fails when a file
of a firmware layer includes a header of a layer above its own, when
firmware includes a header of the simulated target's harness (sim/harness:
clock control, power cuts, key presses, snapshots) rather than its contract
(sim/include), and when the simulated target includes firmware.

The layers and their folders are read from cmake/firmware.cmake, so the
build and this check cannot disagree. Tests, benchmarks, tools and fuzz
targets stand outside the layers and may include anything.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".c", ".inc")


def layers(root):
    text = open(os.path.join(root, "cmake", "firmware.cmake"), encoding="utf-8").read()
    order = re.search(r"set\(PHONE_LAYERS ([^)]*)\)", text).group(1).split()
    dirs = {}
    for name in order:
        m = re.search(r"set\(PHONE_LAYER_%s_DIRS ([^)]*)\)" % name, text)
        dirs[name] = m.group(1).split() if m else []
    # the longest folder wins, should one layer's folder lie inside another's
    table = []
    for rank, name in enumerate(order, start=1):
        for d in dirs[name]:
            table.append((d.rstrip("/") + "/", rank, name))
    table.sort(key=lambda t: -len(t[0]))
    return table


def layer_of(rel, table):
    """(rank, name) of a repository path; sim/ is 0; None outside the layers."""
    if rel.startswith("sim/"):
        return (0, "sim")
    for prefix, rank, name in table:
        if rel.startswith(prefix):
            return (rank, name)
    return None


def resolve(root, including_dir, inc):
    """The repository path an include names, and whether it is the target's
    contract (sim/include) or harness (sim/harness)."""
    for base, kind in ((os.path.join(root, "sim", "include"), "contract"),
                       (os.path.join(root, "sim", "harness"), "harness")):
        if os.path.exists(os.path.join(base, inc)):
            return os.path.relpath(os.path.join(base, inc), root), kind
    local = os.path.join(including_dir, inc)
    if os.path.exists(local):
        rel = os.path.relpath(os.path.normpath(local), root)
    else:
        rel = os.path.normpath(inc)
    if rel.startswith("sim/harness/"):
        return rel, "harness"
    if rel.startswith("sim/include/"):
        return rel, "contract"
    return rel, None


def check(root):
    table = layers(root)
    errors = []
    for top in ["sim", "sal", "common", "bsp", "pform", "cm", "gui", "app", "app_lib"]:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for f in files:
                if not f.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root)
                me = layer_of(rel, table)
                if me is None:
                    continue
                for n, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    target, kind = resolve(root, dirpath, inc)
                    where = f"{rel}:{n}: #include \"{inc}\""
                    if me[0] == 0:
                        lt = layer_of(target, table)
                        if kind is None and lt and lt[0] > 0:
                            errors.append(f"{where}: the simulated target includes firmware ({layer_of(target, table)[1]})")
                        continue
                    if kind == "harness":
                        errors.append(f"{where}: firmware includes the test harness; use the target's contract (sim/include)")
                        continue
                    if kind == "contract":
                        continue
                    other = layer_of(target, table)
                    if other and other[0] > me[0]:
                        errors.append(f"{where}: layer {me[1]} includes a header of {other[1]} above it")
    return errors


def self_test(root):
    """Plants one include of each refused kind in a copy of the layer table
    and expects each to be reported, and a clean tree to pass."""
    import shutil
    import tempfile
    tmp = tempfile.mkdtemp(dir=os.environ.get("TMPDIR"))
    try:
        os.makedirs(os.path.join(tmp, "cmake"))
        shutil.copy(os.path.join(root, "cmake", "firmware.cmake"), os.path.join(tmp, "cmake"))
        files = {
            "sim/include/vxworks.h": "",
            "sim/harness/sim/sim.h": "",
            "sim/src/kernel.cpp": '#include "vxworks.h"\n#include "sim/sim.h"\n',
            "cm/cm.h": "",
            "gui/w.h": "",
            "common/ok.cpp": '#include "vxworks.h"\n#include "common/ok.h"\n',
            "common/ok.h": "",
            "bringup/start.cpp": '#include "gui/w.h"\n',
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(tmp, rel)), exist_ok=True)
            open(os.path.join(tmp, rel), "w").write(text)
        if check(tmp):
            print("self-test: a clean tree was refused:", check(tmp))
            return 1
        planted = {
            "common/up.cpp": '#include "cm/cm.h"\n',              # core includes the call manager
            "bsp/drv.cpp": '#include "sim/sim.h"\n',              # firmware includes the harness
            "pform/application/main/m.cpp": '#include "bringup/start.h"\n',
            "sim/src/board.cpp": '#include "common/ok.h"\n',     # the target includes firmware
        }
        open(os.path.join(tmp, "bringup/start.h"), "w").write("")
        for rel, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(tmp, rel)), exist_ok=True)
            open(os.path.join(tmp, rel), "w").write(text)
        found = check(tmp)
        missing = [rel for rel in planted if not any(e.startswith(rel + ":") for e in found)]
        if missing or len(found) != len(planted):
            print("self-test: expected one report for each of", sorted(planted), "got", found)
            return 1
        print(f"self-test: the {len(planted)} planted includes were each refused")
        return 0
    finally:
        shutil.rmtree(tmp)


def main():
    args = [a for a in sys.argv[1:] if a != "--self-test"]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "..")
    root = os.path.abspath(root)
    if "--self-test" in sys.argv and self_test(root):
        return 1
    errors = check(root)
    for e in errors:
        print(e)
    if errors:
        print(f"include check: {len(errors)} include(s) against the layer order")
        return 1
    print("include check: every include follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
