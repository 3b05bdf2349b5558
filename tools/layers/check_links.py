#!/usr/bin/env python3
"""The layer check of the link, a build step that every program linking the
firmware waits for: fails when an object of the firmware (or of the simulated
target) uses a symbol that only objects above it in the layer order define,
that is a call upward, between layers or between the sub-layers of one layer
(cmake/firmware.cmake, read through layers.py).

Arguments: the source root and files that list the objects of the simulated
target and of each layer library, one path a line (written by CMake). An
object's place is that of its source file; an object built from a generated
source (a data table) lies at the bottom of its library's layer. A symbol defined nowhere (the
host's C library) is not this check's business; the linker reports it where a
program needs it.
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layers import Layers  # noqa: E402

# nm -A on object files: "path.o:<value> <type> <name>", the value blank for U
LINE = re.compile(r"^(.*?\.o):\s*[0-9a-fA-F]*\s+([A-Za-z?-])\s+(.*)$")
OBJ = re.compile(r"CMakeFiles/[^/]+\.dir/(.*)\.o$")


def nm(tool, objs):
    """(object, type, name) of every global symbol, in batches of objects."""
    rows = []
    for i in range(0, len(objs), 400):
        out = subprocess.run([tool, "-A", "-C", "-g"] + objs[i:i + 400], check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            m = LINE.match(line)
            if m:
                rows.append(m.groups())
    return rows


def source_of(obj, root):
    """The repository path of the source an object was compiled from, or
    None for a generated source."""
    m = OBJ.search(obj.replace(os.sep, "/"))
    if not m:
        return None
    rel = os.path.normpath(m.group(1)).replace(os.sep, "/")
    if rel.startswith("../"):
        return None
    return rel if os.path.exists(os.path.join(root, rel)) else None


def check(root, lists, nm_tool="nm"):
    """The calls against the order: `lists` holds (layer, file listing the
    objects of that layer's library)."""
    L = Layers(root)
    ranks = {name: i for i, name in enumerate(["sim"] + L.order)}

    place = {}  # object -> (rank, sub, name)
    for layer, path in lists:
        if layer not in ranks:
            raise SystemExit(f"layer check: {layer} is no layer of cmake/firmware.cmake")
        for obj in open(path, encoding="utf-8").read().split("\n"):
            obj = obj.strip()
            if not obj.endswith(".o"):
                continue
            src = source_of(obj, root)
            p = L.place(src) if src else None
            if p is None or p[0] != ranks[layer]:
                # a generated source (a data table) or one from outside the
                # layer's folders: the bottom of the library's own layer
                p = (ranks[layer], -1, layer)
            place[obj] = p

    rows = nm(nm_tool, sorted(place))
    lowest = {}  # symbol -> (lowest place that defines it, its name)
    for obj, kind, sym in rows:
        if kind in "Uwv" or obj not in place:
            continue
        p = place[obj][:2]
        if sym not in lowest or p < lowest[sym][0]:
            lowest[sym] = (p, place[obj][2])

    bad = set()
    for obj, kind, sym in rows:
        if kind != "U" or obj not in place or sym not in lowest:
            continue
        me = place[obj]
        there, who = lowest[sym]
        if there > me[:2]:
            src = source_of(obj, root) or os.path.basename(obj)
            bad.add(f"{me[2]}: {src} calls `{sym}`, which {who} above it defines")
    return sorted(bad)


SELF_TEST_LAYERS = """\
set(PHONE_LAYERS core storage cm top)
set(PHONE_LAYER_core_DIRS sal common)
set(PHONE_LAYER_core_SUBLAYERS sal common)
set(PHONE_LAYER_storage_DIRS bsp)
set(PHONE_LAYER_cm_DIRS cm)
set(PHONE_LAYER_top_DIRS cm/top)
"""


def self_test(cc, nm_tool):
    """Compiles a small tree of its own (the layer table above: sub-layers,
    a layer's folder inside another's, a generated data table) and expects
    the clean tree to pass and each planted call upward to be reported."""
    import shutil
    import tempfile
    tmp = tempfile.mkdtemp(dir=os.environ.get("TMPDIR"))
    try:
        root, build = os.path.join(tmp, "src"), os.path.join(tmp, "build")
        lib_of = {"sim": "sim", "sal": "core", "common": "core", "bsp": "storage",
                  "cm": "cm", "cm/top": "top"}

        def compile_tree(files):
            lists = {}
            for rel, text in files.items():
                src = os.path.join(root, rel)
                if rel.startswith("gen/"):   # made by the build: outside the tree
                    src = os.path.join(build, rel)
                    layer = "cm"
                else:
                    layer = next(lib_of[d] for d in sorted(lib_of, key=len, reverse=True)
                                 if rel.startswith(d + "/"))
                os.makedirs(os.path.dirname(src), exist_ok=True)
                open(src, "w").write(text)
                obj = os.path.join(build, "CMakeFiles", f"fw_{layer}.dir", rel + ".o")
                os.makedirs(os.path.dirname(obj), exist_ok=True)
                subprocess.run([cc, "-c", "-o", obj, src], check=True)
                lists.setdefault(layer, []).append(obj)
            out = []
            for layer, objs in lists.items():
                path = os.path.join(build, layer + ".objects")
                open(path, "w").write("\n".join(objs) + "\n")
                out.append((layer, path))
            return out

        os.makedirs(os.path.join(root, "cmake"))
        open(os.path.join(root, "cmake", "firmware.cmake"), "w").write(SELF_TEST_LAYERS)
        clean = {
            "sim/src/k.c": "int sim_fn(void) { return 1; }\n",
            "sal/s.c": "int sim_fn(void);\nint sal_fn(void) { return sim_fn(); }\n",
            "common/c.c": "int sal_fn(void);\nint common_fn(void) { return sal_fn(); }\n",
            "bsp/b.c": "int common_fn(void);\nint bsp_fn(void) { return common_fn(); }\n",
            "gen/table.c": "int cm_table[2] = {1, 2};\n",
            "cm/m.c": "extern int cm_table[2];\nint bsp_fn(void);\n"
                      "int cm_fn(void) { return bsp_fn() + cm_table[1]; }\n",
            "cm/top/t.c": "int cm_fn(void);\nint top_fn(void) { return cm_fn(); }\n",
            # a weak reference is no call: the linker leaves it null
            "bsp/w.c": "int top_fn(void) __attribute__((weak));\n"
                       "int bsp_weak(void) { return top_fn ? 1 : 0; }\n",
        }
        found = check(root, compile_tree(clean), nm_tool)
        if found:
            print("self-test: the clean tree was refused:", found)
            return 1
        planted = {
            "sal/up.c": "int common_fn(void);\nint sal_up(void) { return common_fn(); }\n",
            "bsp/up.c": "int cm_fn(void);\nint bsp_up(void) { return cm_fn(); }\n",
            "cm/up.c": "int top_fn(void);\nint cm_up(void) { return top_fn(); }\n",
            "sim/src/up.c": "int sal_fn(void);\nint sim_up(void) { return sal_fn(); }\n",
        }
        found = check(root, compile_tree({**clean, **planted}), nm_tool)
        missing = [rel for rel in planted if not any(f" {rel} calls" in e for e in found)]
        if missing or len(found) != len(planted):
            print("self-test: expected one report for each of", sorted(planted), "got", found)
            return 1
        for e in found:
            print("self-test: refused as it should be:", e)
        print(f"self-test: the {len(planted)} planted calls were each refused")
        return 0
    finally:
        shutil.rmtree(tmp)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--stamp", help="written when the check passes (the build step's output)")
    ap.add_argument("--root", help="the source tree")
    ap.add_argument("--self-test", metavar="CC", help="check the check on a tree compiled with CC")
    ap.add_argument("lists", nargs="*", help="LAYER=FILE: the objects of one library")
    a = ap.parse_args()
    if a.self_test:
        return self_test(a.self_test, a.nm)
    if not a.root or not a.lists:
        ap.error("--root and the object lists are needed")
    if a.stamp and os.path.exists(a.stamp):
        os.remove(a.stamp)
    bad = check(a.root, [tuple(item.split("=", 1)) for item in a.lists], a.nm)
    if bad:
        print("layer check: calls against the layer order (a lower layer or sub-layer "
              "must take a function that the higher one registers):", file=sys.stderr)
        for b in bad:
            print("  " + b, file=sys.stderr)
        return 1
    if a.stamp:
        open(a.stamp, "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
