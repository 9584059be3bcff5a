#!/usr/bin/env python3
"""Generates every sprite atlas of the game into assets/SpriteAtlas/.

    python3 tools/art/make_art.py            # all atlases
    python3 tools/art/make_art.py MergeItem  # only the named ones
    python3 tools/art/make_art.py --out DIR  # somewhere else than assets/SpriteAtlas

The output is deterministic (fixed seeds, no time stamps), so regenerating
without changes to the code gives byte-identical files.
"""

import os
import sys

try:
    import PIL  # noqa: F401
except ImportError:
    # a Python of its own on PATH may lack Debian's python3-pil; use the system one
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise SystemExit("make_art: Pillow is missing (Debian package python3-pil)")

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import atlas  # noqa: E402
import eggs  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "assets", "SpriteAtlas")


def atlases():
    import background
    import cash
    import ui

    return {
        "MergeItem": eggs.sprites,
        "UI": lambda: ui.sprites() + cash.sprites(),
        "Background": background.sprites,
        "Loading": background.loading_sprites,
    }


def main(argv):
    out = OUT
    if "--out" in argv:
        i = argv.index("--out")
        if i + 1 >= len(argv):
            raise SystemExit("make_art: --out needs a folder")
        out = argv[i + 1]
        argv = argv[:i] + argv[i + 2 :]
    table = atlases()
    wanted = argv or list(table)
    unknown = [n for n in wanted if n not in table]
    if unknown:
        raise SystemExit("make_art: unknown atlas %s (known: %s)" % (", ".join(unknown), ", ".join(table)))
    seen = {}
    for name in table:
        if name not in wanted:
            continue
        items = table[name]()
        for sname, _, _ in items:
            # sprites are looked up by name across all atlases: names must be unique
            if sname in seen:
                raise SystemExit("make_art: sprite %s is in both %s and %s" % (sname, seen[sname], name))
            seen[sname] = name
        png, w, h = atlas.write(out, name, items)
        print("%s: %d sprites, %dx%d -> %s" % (name, len(items), w, h, os.path.relpath(png, ROOT)))


if __name__ == "__main__":
    main(sys.argv[1:])
