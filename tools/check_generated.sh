#!/usr/bin/env bash
# Regenerates the art, the icons, the sounds, the main scene and the dialog templates into a
# scratch folder and compares them with what is committed (assets/, packaging/icons/), so a
# generator change that was not regenerated (or a hand edit of a generated file) shows up. Pictures are compared by their pixels
# and sprite lists, scenes and templates as JSON, sounds by their bytes (sox runs in repeatable
# mode). Exit status 1 when anything differs.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

python3 "$ROOT/tools/art/make_art.py" --out "$TMP/SpriteAtlas" >/dev/null
python3 "$ROOT/tools/art/icons.py" --out "$TMP/icons" >/dev/null
OUT="$TMP/Audio" "$ROOT/tools/sound/make_sounds.sh" >/dev/null
python3 "$ROOT/tools/scenes/make_main_scene.py" --out "$TMP/scenes" >/dev/null
python3 "$ROOT/tools/scenes/make_dialogs.py" --out "$TMP/Dialog" >/dev/null
python3 "$ROOT/tools/scenes/make_withdraw_dialogs.py" --out "$TMP/Dialog" >/dev/null
python3 "$ROOT/tools/scenes/make_account_dialogs.py" --out "$TMP/Dialog" >/dev/null

status=0
PY=python3
python3 -c "import PIL" 2>/dev/null || PY=/usr/bin/python3
"$PY" - "$ROOT/assets/SpriteAtlas" "$TMP/SpriteAtlas" <<'PYEOF' || status=1
import json, os, sys
from PIL import Image
committed, fresh = sys.argv[1], sys.argv[2]
bad = 0
for name in sorted(n for n in os.listdir(fresh) if n.endswith(".json")):
    a, b = os.path.join(committed, name), os.path.join(fresh, name)
    if not os.path.exists(a):
        print("missing from assets:", name); bad += 1; continue
    if json.load(open(a)) != json.load(open(b)):
        print("sprite list differs:", name); bad += 1
    png = name[:-5] + ".png"
    ia = Image.open(os.path.join(committed, png)).convert("RGBA")
    ib = Image.open(os.path.join(fresh, png)).convert("RGBA")
    if ia.size != ib.size or ia.tobytes() != ib.tobytes():
        print("pixels differ:", png); bad += 1
sys.exit(1 if bad else 0)
PYEOF
"$PY" - "$ROOT/packaging/icons" "$TMP/icons" <<'PYEOF' || status=1
import os, sys
from PIL import Image
committed, fresh = sys.argv[1], sys.argv[2]
bad = 0
for name in sorted(os.listdir(fresh)):
    a = os.path.join(committed, name)
    if not os.path.exists(a):
        print("missing from packaging/icons:", name); bad += 1; continue
    ia, ib = Image.open(a).convert("RGBA"), Image.open(os.path.join(fresh, name)).convert("RGBA")
    if ia.size != ib.size or ia.tobytes() != ib.tobytes():
        print("pixels differ: icons/" + name); bad += 1
sys.exit(1 if bad else 0)
PYEOF
for f in "$TMP"/Audio/*.ogg; do
    n="$(basename "$f")"
    if ! cmp -s "$f" "$ROOT/assets/Audio/$n"; then
        echo "sound differs: $n"
        status=1
    fi
done
# These two write a whole assets-shaped tree and are compared byte for byte.
for gen in boot reward_dialogs; do
    python3 "$ROOT/tools/scenes/make_$gen.py" "$TMP/$gen" >/dev/null
    for f in "$TMP/$gen"/*/*.json; do
        rel="${f#"$TMP/$gen"/}"
        if ! cmp -s "$f" "$ROOT/assets/$rel"; then
            echo "template differs: $rel"
            status=1
        fi
    done
done
python3 - "$ROOT/assets" "$TMP" <<'PYEOF' || status=1
import json, os, sys
committed, fresh = sys.argv[1], sys.argv[2]
bad = 0
for folder in ("scenes", "Dialog"):
    for name in sorted(os.listdir(os.path.join(fresh, folder))):
        a, b = os.path.join(committed, folder, name), os.path.join(fresh, folder, name)
        if not os.path.exists(a):
            print("missing from assets:", folder + "/" + name); bad += 1; continue
        if json.load(open(a, encoding="utf-8")) != json.load(open(b, encoding="utf-8")):
            print("generated file differs:", folder + "/" + name); bad += 1
sys.exit(1 if bad else 0)
PYEOF
if ((status == 0)); then echo "generated assets are up to date"; fi
exit $status
