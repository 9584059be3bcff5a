#!/usr/bin/env python3
"""Builds resource packages from a folder (format: docs/packages.md).

Every sub-folder of SOURCE becomes one package named after the folder; its files, with their
paths relative to that folder, are the package's assets. SOURCE/packages.json may list each
package's dependencies: {"ui": ["common"]}. The packages and the manifest package
"StreamingAssets" are written enciphered to OUT with the key of the settings file.

    tools/packages/make_packages.py SOURCE OUT [--settings assets/settings.json]
"""

import argparse
import json
import os
import struct
import subprocess
import sys

MAGIC = b"EGGPKG1\n"
MANIFEST_PACKAGE = "StreamingAssets"
MANIFEST_ASSET = "assetbundlemanifest"
CIPHERS = {16: "aes-128-ecb", 24: "aes-192-ecb", 32: "aes-256-ecb"}


def pack(name, assets):
    """The plain bytes of a package: magic, header length, JSON header, asset bytes."""
    names = sorted(assets)
    header = json.dumps({"name": name,
                         "assets": [{"name": n, "size": len(assets[n])} for n in names]},
                        separators=(",", ":")).encode("utf-8")
    return MAGIC + struct.pack("<I", len(header)) + header + b"".join(assets[n] for n in names)


def encipher(plain, key):
    cipher = CIPHERS.get(len(key))
    if not cipher:
        raise SystemExit("the package key must be 16, 24 or 32 bytes")
    return subprocess.run(["openssl", "enc", "-" + cipher, "-K", key.hex(), "-nosalt"],
                          input=plain, stdout=subprocess.PIPE, check=True).stdout


def read_key(settings_file):
    with open(settings_file, encoding="utf-8") as f:
        settings = json.load(f)
    key = settings.get("crypto", {}).get("rijndaelDefaultKey", "")
    if not key:
        raise SystemExit(f"{settings_file} has no crypto.rijndaelDefaultKey")
    return key.encode("utf-8")


def collect(folder):
    assets = {}
    for root, _, files in os.walk(folder):
        for f in sorted(files):
            path = os.path.join(root, f)
            rel = os.path.relpath(path, folder).replace(os.sep, "/")
            with open(path, "rb") as data:
                assets[rel] = data.read()
    return assets


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source")
    parser.add_argument("out")
    parser.add_argument("--settings",
                        default=os.path.join(here, "..", "..", "assets", "settings.json"))
    args = parser.parse_args()

    key = read_key(args.settings)
    deps_file = os.path.join(args.source, "packages.json")
    deps = {}
    if os.path.exists(deps_file):
        with open(deps_file, encoding="utf-8") as f:
            deps = json.load(f)
    packages = sorted(d for d in os.listdir(args.source)
                      if os.path.isdir(os.path.join(args.source, d)))
    if MANIFEST_PACKAGE in packages:
        raise SystemExit(f"{MANIFEST_PACKAGE} is the manifest's own name")
    for name, wanted in deps.items():
        for dep in wanted:
            if dep not in packages:
                raise SystemExit(f"package {name} depends on {dep}, which is not in the folder")

    os.makedirs(args.out, exist_ok=True)
    manifest = {}
    for name in packages:
        assets = collect(os.path.join(args.source, name))
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(encipher(pack(name, assets), key))
        manifest[name] = list(deps.get(name, []))
        print(f"{name}: {len(assets)} assets, depends on {manifest[name] or 'nothing'}")
    text = json.dumps(manifest, indent=1).encode("utf-8")
    with open(os.path.join(args.out, MANIFEST_PACKAGE), "wb") as f:
        f.write(encipher(pack(MANIFEST_PACKAGE, {MANIFEST_ASSET: text}), key))
    return 0


if __name__ == "__main__":
    sys.exit(main())
