#!/usr/bin/env python3
"""Every image README.md and docs/*.md show exists and is a picture: not blank,
not all one colour (a PNG decoded here, 8 bits a channel)."""
import os
import re
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, palette = 8, b"", None
    width = height = depth = ctype = 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        at += 12 + n
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    packed = depth in (1, 2, 4) and ctype in (0, 3)
    if not (depth == 8 and ctype in (0, 2, 3, 4, 6)) and not packed:
        raise ValueError("a PNG of %d bits, colour type %d" % (depth, ctype))
    bpp = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8 if packed else width * bpp
    prev = bytearray(stride)
    out = []
    pos = 0
    for _ in range(height):
        f = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if packed:
            # Samples of fewer bits, most significant first.
            for i in range(width):
                v = (line[i * depth // 8] >> (8 - depth - (i * depth) % 8)) & ((1 << depth) - 1)
                out.append(palette[v] if ctype == 3 else bytes([v]))
        else:
            for x in range(0, stride, bpp):
                px = bytes(line[x:x + bpp])
                out.append(palette[px[0]] if ctype == 3 else px)
        prev = line
    return width, height, out


def main(root):
    faults = []
    docs = [os.path.join(root, "README.md")] + [
        os.path.join(root, "docs", f) for f in sorted(os.listdir(os.path.join(root, "docs"))) if f.endswith(".md")]
    seen = 0
    for doc in docs:
        text = open(doc, encoding="utf-8").read()
        for target in re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", text):
            path = os.path.normpath(os.path.join(os.path.dirname(doc), target))
            seen += 1
            try:
                w, h, px = pixels(path)
            except (OSError, ValueError, zlib.error) as e:
                faults.append("%s: %s: %s" % (os.path.relpath(doc, root), target, e))
                continue
            counts = {}
            for p in px:
                counts[p] = counts.get(p, 0) + 1
            top = max(counts.values()) if counts else 0
            if len(counts) < 2:
                faults.append("%s: %s is all one colour" % (os.path.relpath(doc, root), target))
            elif top > 0.995 * len(px):
                faults.append("%s: %s is all but blank (%.2f%% one colour)"
                              % (os.path.relpath(doc, root), target, 100.0 * top / len(px)))
    if seen == 0:
        faults.append("no images found")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
