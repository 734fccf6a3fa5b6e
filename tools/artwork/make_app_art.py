#!/usr/bin/env python3
"""Draws the installer's own artwork: the 48x48 main icon and the 108x108 product picture.

    make_app_art.py ICON.ico PICTURE.png [PREVIEW_ICON.png]

Both are drawn here from simple shapes (a green shield with a white document and lock), with
4x4 supersampling for smooth edges and straight alpha outside the shape.
"""
import struct
import sys
import zlib

GREEN = (0x88, 0xCB, 0x82)        # the window's flat green, as RGB
DARK_GREEN = (0x3E, 0x8E, 0x46)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4


def inside_shield(x, y):
    """Unit square coordinates: a shield with a flat top and a pointed bottom."""
    if y < 0.08 or y > 0.94 or x < 0.1 or x > 0.9:
        return False
    if y < 0.55:
        return True
    # Lower part narrows to a point at (0.5, 0.94).
    half = 0.4 * (0.94 - y) / (0.94 - 0.55)
    return abs(x - 0.5) <= half


def inside_document(x, y):
    return 0.32 <= x <= 0.62 and 0.22 <= y <= 0.62 and not (x > 0.54 and y < 0.30 and (x - 0.54) > (y - 0.22))


def inside_lock(x, y):
    body = 0.5 <= x <= 0.74 and 0.5 <= y <= 0.7
    cx, cy = 0.62, 0.5
    r = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    shackle = y <= 0.5 and 0.055 <= r <= 0.09
    return body or shackle


def draw(size):
    pixels = []
    for py in range(size):
        for px in range(size):
            cover = [0, 0, 0]  # shield, document, lock coverage counts
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if inside_shield(x, y):
                        cover[0] += 1
                        if inside_lock(x, y):
                            cover[2] += 1
                        elif inside_document(x, y):
                            cover[1] += 1
            n = SAMPLES * SAMPLES
            if cover[0] == 0:
                pixels.append((0, 0, 0, 0))
                continue
            shade = 1.0 - 0.35 * py / size  # lighter at the top
            base = [int(c * shade + d * (1 - shade)) for c, d in zip(GREEN, DARK_GREEN)]
            doc = cover[1] / cover[0]
            lock = cover[2] / cover[0]
            rgb = [int(b * (1 - doc - lock) + w * doc + g * lock) for b, w, g in zip(base, WHITE, DARK_GREEN)]
            pixels.append((rgb[0], rgb[1], rgb[2], int(round(255 * cover[0] / n))))
    return pixels


def png_bytes(size, pixels):
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # filter: none
        for r, g, b, a in pixels[y * size:(y + 1) * size]:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def ico_bytes(size, pixels):
    xor = bytearray()
    for y in reversed(range(size)):  # DIB rows bottom up
        for r, g, b, a in pixels[y * size:(y + 1) * size]:
            xor += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    and_mask = bytes(mask_row * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = info + bytes(xor) + and_mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    return directory + image


def main():
    icon_path, picture_path = sys.argv[1], sys.argv[2]
    icon = draw(48)
    with open(icon_path, "wb") as f:
        f.write(ico_bytes(48, icon))
    with open(picture_path, "wb") as f:
        f.write(png_bytes(108, draw(108)))
    if len(sys.argv) > 3:
        with open(sys.argv[3], "wb") as f:
            f.write(png_bytes(48, icon))


if __name__ == "__main__":
    main()
