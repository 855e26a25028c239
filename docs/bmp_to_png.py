#!/usr/bin/env python3
"""Turns plix's 1-bit BMP files into 1-bit grey PNG files, pixel for pixel.

    bmp_to_png.py IN.bmp OUT.png          write OUT.png
    bmp_to_png.py --check IN.bmp OUT.png  exit 1 unless OUT.png shows IN.bmp

Only Python's standard library is used (zlib for the compressed data), so
the pictures of the guide can be made wherever plix builds.  The check
compares pixels, not bytes: two zlib versions may pack the same rows
differently.
"""

import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def bmp_rows(data):
    """Width, height and the rows top row first, each as packed 1-bit bytes
    in which 1 is white."""
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, planes, bits, compression = struct.unpack_from(
        "<IiiHHI", data, 14)
    if bits != 1 or compression != 0:
        raise ValueError("not an uncompressed 1-bit BMP")
    palette = data[14 + header_size:14 + header_size + 8]
    # Palette entries are blue, green, red, unused; a brighter entry 0 means
    # the bits must be inverted for PNG, where 1 is white.
    invert = sum(palette[0:3]) > sum(palette[4:7])
    row_bytes = (width + 7) // 8
    stride = (row_bytes + 3) // 4 * 4  # BMP rows are padded to 4 bytes
    rows = []
    for i in range(abs(height)):
        start = offset + i * stride
        row = data[start:start + row_bytes]
        if len(row) != row_bytes:
            raise ValueError("BMP file is cut short")
        if invert:
            row = bytes(b ^ 0xFF for b in row)
        rows.append(row)
    if height > 0:  # bottom row first
        rows.reverse()
    if width % 8:  # clear the bits past the last pixel, as PNG expects
        mask = (0xFF00 >> (width % 8)) & 0xFF
        rows = [row[:-1] + bytes([row[-1] & mask]) for row in rows]
    return width, abs(height), rows


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png_bytes(width, height, rows):
    # Each row is stored with filter 0 (none) or 2 (the row above
    # subtracted), whichever packs the whole picture smaller: line drawings
    # repeat a lot from one row to the next.
    plain = b"".join(b"\x00" + row for row in rows)
    up, above = bytearray(), bytes(len(rows[0])) if rows else b""
    for row in rows:
        up += b"\x02" + bytes((a - b) & 0xFF for a, b in zip(row, above))
        above = row
    packed = min((zlib.compress(plain, 9), zlib.compress(bytes(up), 9)), key=len)
    header = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)  # 1-bit grey
    return (PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", packed) +
            chunk(b"IEND", b""))


def png_rows(data):
    """Width, height and rows of a 1-bit grey PNG as this script writes it."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if header is None or header[2:] != (1, 0, 0, 0, 0):
        raise ValueError("not a 1-bit grey PNG without interlacing")
    width, height = header[0], header[1]
    raw = zlib.decompress(idat)
    row_bytes = (width + 7) // 8
    rows, above = [], bytes(row_bytes)
    for i in range(height):
        start = i * (row_bytes + 1)
        kind, line = raw[start], raw[start + 1:start + 1 + row_bytes]
        if kind == 0:
            row = bytes(line)
        elif kind == 2:
            row = bytes((a + b) & 0xFF for a, b in zip(line, above))
        else:
            raise ValueError("PNG row filter %d is not one this script writes" % kind)
        rows.append(row)
        above = row
    return width, height, rows


def main(argv):
    check = len(argv) == 4 and argv[1] == "--check"
    args = argv[2:] if check else argv[1:]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    bmp_path, png_path = args
    with open(bmp_path, "rb") as f:
        picture = bmp_rows(f.read())
    if check:
        try:
            with open(png_path, "rb") as f:
                shown = png_rows(f.read())
        except (OSError, ValueError) as e:
            sys.stderr.write("%s: %s\n" % (png_path, e))
            return 1
        if shown != picture:
            sys.stderr.write("%s does not show what plix draws for %s\n" % (png_path, bmp_path))
            return 1
        return 0
    with open(png_path, "wb") as f:
        f.write(png_bytes(*picture))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
