#!/usr/bin/env python3
"""Fails when a text the player can see has no row in the localization table, or a row has no
English. The table is assets/localization/text.csv: key, then the Chinese text (cn), then the
English one (en).

What is checked:
- every row has a key, a Chinese and an English text, and no key is there twice;
- every label of the templates and scenes (assets/Dialog, assets/scenes) written in Chinese is
  the Chinese text of a row (the game shows that row's text in the player's language);
- every Chinese string literal of the game's code (src/) is the Chinese text of a row, outside
  the developer-only screens named in EXEMPT;
- every lookup in the code names a key of the table, and its Chinese fallback (a text, or a
  text constant of the code) is that key's Chinese text (so a game without the table shows the
  same words);
- every egg and task name of the game tables has its row (egg_name_<id>, task_name_<type>).

    tools/check_localization.py            # exit 1 and one line per fault
"""

import json
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TABLE = os.path.join(ROOT, "assets", "localization", "text.csv")
# Chinese characters (punctuation alone, as in the line breaker's tables, is no text).
CJK = re.compile(r"[\u3400-\u9fff]")
# Developer screens no player reaches (the widget gallery, the sample dialog): their texts stay
# as they are.
EXEMPT = {
    "src/engine/ui/Gallery.cpp",
    "src/_Base/dialogs/SampleDialog.h",
    "src/_Base/dialogs/DialogTypes.cpp",
}
# The calls that look a key up: Localization::Text(key, fallback) in the game and the framework,
# engine::text::Translate(key, fallback) in the engine and the SDK stand-ins.
LOOKUP = re.compile(r"\b(?:Localization::Text|Translate)\(\s*\"([^\"]*)\"\s*(?=[,)])(?:,\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+|[A-Za-z_][\w:]*))?")
CONSTANT = re.compile(r"\b([A-Za-z_]\w*)\s*=\s*((?:\"(?:[^\"\\\n]|\\.)*\"\s*)+);")
LITERAL = re.compile(r"\"((?:[^\"\\\n]|\\.)*)\"")


def split_cells(line):
    """The cells of a table line as the game reads them: a double-quoted text or the text up to
    the next comma; empty cells dropped."""
    cells = []
    for m in re.finditer(r'\s*(?:"([^"]*(?:""[^"]*)*)"\s*|([^,]*))(?:,|$)', line):
        value = m.group(1) if m.group(1) is not None else m.group(2)
        if value:
            cells.append(value)
        if m.end() >= len(line):
            break
    return cells


def shown(cell):
    return cell.strip(' "').replace("\\n", "\n")


def load_table(faults):
    rows = {}
    with open(TABLE, encoding="utf-8") as f:
        lines = [l for l in f.read().replace("\r", "\n").split("\n") if l]
    header = split_cells(lines[0])
    if header[1:3] != ["cn", "en"]:
        faults.append("text.csv: the header must be key,cn,en (is %s)" % ",".join(header))
    for n, line in enumerate(lines[1:], 2):
        cells = split_cells(line)
        if len(cells) != 3:
            faults.append("text.csv:%d: expected a key, a Chinese and an English text" % n)
            continue
        key, cn, en = cells[0], shown(cells[1]), shown(cells[2])
        if key in rows:
            faults.append("text.csv:%d: key %s is there twice" % (n, key))
        if CJK.search(en):
            faults.append("text.csv:%d: the English text of %s is not English" % (n, key))
        rows[key] = (cn, en)
    return rows


def template_texts(node, out):
    if isinstance(node, dict):
        if node.get("type") == "Text" and isinstance(node.get("text"), str):
            out.append(node["text"])
        for v in node.values():
            template_texts(v, out)
    elif isinstance(node, list):
        for v in node:
            template_texts(v, out)


def strip_comments(code):
    """Drops // and /* */ comments, keeping string literals (and the line count) intact."""
    out, i, n = [], 0, len(code)
    while i < n:
        c = code[i]
        if c == '"':
            j = i + 1
            while j < n and code[j] != '"':
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        elif c == "'" and i + 2 < n:
            j = code.find("'", i + 2 if code[i + 1] == "\\" else i + 1)
            out.append(code[i:j + 1])
            i = j + 1
        elif code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            out.append("\n" * code.count("\n", i, j))
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def unescape(literal):
    return literal.replace("\\n", "\n").replace('\\"', '"').replace("\\\\", "\\")


def main():
    faults = []
    rows = load_table(faults)
    chinese = {cn for cn, _ in rows.values()}

    for folder in ("Dialog", "scenes"):
        base = os.path.join(ROOT, "assets", folder)
        for name in sorted(os.listdir(base)):
            if not name.endswith(".json"):
                continue
            texts = []
            template_texts(json.load(open(os.path.join(base, name), encoding="utf-8")), texts)
            for t in texts:
                if CJK.search(t) and t not in chinese:
                    faults.append("assets/%s/%s: label %r has no row in text.csv" % (folder, name, t))

    sources = {}
    for top, _, files in os.walk(os.path.join(ROOT, "src")):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(top, name)
                sources[os.path.relpath(path, ROOT)] = strip_comments(open(path, encoding="utf-8").read())
    # Text constants (NAME = "..."), for lookups whose fallback is a constant of the code.
    constants = {}
    for code in sources.values():
        for m in CONSTANT.finditer(code):
            constants.setdefault(m.group(1), unescape("".join(LITERAL.findall(m.group(2)))))

    for rel, code in sorted(sources.items()):
        if rel in EXEMPT:
            continue
        for m in LITERAL.finditer(code):
            text = unescape(m.group(1))
            if CJK.search(text) and text not in chinese:
                line = code.count("\n", 0, m.start()) + 1
                faults.append("%s:%d: text %r has no row in text.csv" % (rel, line, text))
        for m in LOOKUP.finditer(code):
            key, fallback = m.group(1), m.group(2)
            line = code.count("\n", 0, m.start()) + 1
            if key not in rows:
                faults.append("%s:%d: no key %s in text.csv" % (rel, line, key))
            elif fallback:
                if fallback.startswith('"'):
                    text = unescape("".join(LITERAL.findall(fallback)))
                else:
                    text = constants.get(fallback.split("::")[-1], rows[key][0])
                if text != rows[key][0]:
                    faults.append("%s:%d: the fallback of %s is not its Chinese text %r"
                                  % (rel, line, key, rows[key][0]))

    for table, column, prefix in (("upgradeItem", 3, "egg_name_"), ("taskItem", 2, "task_name_")):
        with open(os.path.join(ROOT, "assets", "config", table + ".csv"), encoding="utf-8") as f:
            lines = [l for l in f.read().splitlines() if l.strip()][3:]
        for line in lines:
            cells = line.split(",")
            key = prefix + cells[0]  # the egg's id, the task's type
            if key not in rows:
                faults.append("config/%s.csv: %s has no row %s" % (table, cells[column], key))
            elif rows[key][0] != cells[column]:
                faults.append("config/%s.csv: row %s says %r, the table %r"
                              % (table, key, rows[key][0], cells[column]))

    for f in faults:
        print(f)
    if faults:
        print("check_localization: %d fault(s)" % len(faults))
        return 1
    print("every visible text has its row, and every row its English (%d rows)" % len(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
