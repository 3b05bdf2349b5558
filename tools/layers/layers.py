"""The firmware's layer order as cmake/firmware.cmake declares it, read by
both layer checks (check_includes.py, check_links.py) so that the build and
the checks cannot disagree.

A place in the order is a pair (layer, sub-layer): the simulated target is
(0, 0); the layers of PHONE_LAYERS count from 1, lowest first. Inside a layer
that names PHONE_LAYER_<layer>_SUBLAYERS (folders, lowest first), a file lies
in the sub-layer of the longest of those folders that holds it, counted from
0; a file of the layer in none of them lies above them all.
"""
import os
import re


def _list(text, var):
    m = re.search(r"^\s*set\(%s\b([^)]*)\)" % re.escape(var), text, re.M)
    return m.group(1).split() if m else []


def _dir(d):
    return d.strip().rstrip("/") + "/"


class Layers:
    def __init__(self, root):
        path = os.path.join(root, "cmake", "firmware.cmake")
        text = open(path, encoding="utf-8").read()
        self.order = _list(text, "PHONE_LAYERS")
        if not self.order:
            raise SystemExit(f"{path}: no set(PHONE_LAYERS ...)")
        # (folder prefix, rank, name): the longest folder wins, so that a
        # layer's folder inside another's (an excluded one) is found first
        self.table = []
        self.subs = {}
        for rank, name in enumerate(self.order, start=1):
            for d in _list(text, "PHONE_LAYER_%s_DIRS" % name):
                self.table.append((_dir(d), rank, name))
            self.subs[name] = [_dir(d) for d in _list(text, "PHONE_LAYER_%s_SUBLAYERS" % name)]
        self.table.sort(key=lambda t: -len(t[0]))

    def top_folders(self):
        """The repository's top folders that hold firmware, and sim/."""
        tops = {"sim"}
        for prefix, _, _ in self.table:
            tops.add(prefix.split("/")[0])
        return sorted(tops)

    def place(self, rel):
        """(rank, sub, name) of a repository path: sim/ is (0, 0, "sim");
        None outside the layers. `name` is the layer, or "layer/folder" for
        a file in one of the layer's sub-layers."""
        rel = rel.replace(os.sep, "/")
        if rel.startswith("sim/"):
            return (0, 0, "sim")
        for prefix, rank, name in self.table:
            if rel.startswith(prefix):
                subs = self.subs[name]
                best = None
                for i, s in enumerate(subs):
                    if rel.startswith(s) and (best is None or len(s) > len(subs[best])):
                        best = i
                if best is None:
                    return (rank, len(subs), name)
                return (rank, best, "%s/%s" % (name, subs[best].rstrip("/")))
        return None
