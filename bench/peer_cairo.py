#!/usr/bin/python3
"""Peer program: draws a geometry file of gen.py with Cairo (a 1-bit A1
surface, no antialiasing) and writes it as a 1-bit BMP.

    peer_cairo.py GEOMETRY.json OUT.bmp

A canvas over 32767 pixels a side is drawn in tiles, every tile with all of
the geometry (Cairo clips what falls outside it).
"""
import json
import math
import struct
import sys

import cairo

from durable import write_all, write_durably

# A1 keeps the leftmost pixel in the least significant bit (little-endian)
# and 1 for ink; the BMP wants it in the most significant bit and 1 for
# white: one table reverses the bits and inverts them.
BMP_BYTE = bytes((~int("{:08b}".format(b)[::-1], 2)) & 0xFF for b in range(256))
IOVECS = 1024        # buffers per writev
TILE_WIDTH = 32736   # the widest multiple of 32 a surface can have
TILE_HEIGHT = 32767


def trace(ctx, points):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)


def fill_disc(ctx, op):
    (cx, cy), (outer, inner), (a0, a1) = op["centre"], op["radii"], op["angles"]
    # y grows downward here: counter-clockwise on the picture is negative.
    start, end = -math.radians(a0), -math.radians(a1)
    whole = a1 - a0 >= 360
    if whole:
        ctx.arc(cx, cy, outer, 0, 2 * math.pi)
        ctx.close_path()
        if inner > 0:
            ctx.new_sub_path()
            ctx.arc_negative(cx, cy, inner, 0, -2 * math.pi)
            ctx.close_path()
    else:
        ctx.arc_negative(cx, cy, outer, start, end)
        if inner > 0:
            ctx.arc(cx, cy, inner, end, start)
        else:
            ctx.line_to(cx, cy)
        ctx.close_path()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    ctx.fill()


def draw(ctx, ops):
    white = None
    for op in ops:
        if (op["ink"] == "white") != white:
            white = op["ink"] == "white"
            ctx.set_operator(cairo.OPERATOR_CLEAR if white else cairo.OPERATOR_OVER)
        if op["kind"] == "disc":
            fill_disc(ctx, op)
            continue
        if op["kind"] == "polygon":
            trace(ctx, op["points"])
            ctx.close_path()
            ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD if op["rule"] == "evenodd" else cairo.FILL_RULE_WINDING)
            ctx.fill()
            continue
        ctx.set_line_width(op["width"])
        if op["kind"] == "line":
            trace(ctx, op["points"])
            ctx.stroke()
        else:
            (cx, cy), (rx, ry), (a0, a1) = op["centre"], op["radii"], op["angles"]
            ctx.save()
            ctx.translate(cx, cy)
            if rx != ry:
                ctx.scale(rx / ry, 1)  # the ring widens with the ellipse, as in plix
            # y grows downward here: counter-clockwise on the picture is negative.
            ctx.arc_negative(0, 0, ry, -math.radians(a0), -math.radians(a1))
            ctx.stroke()
            ctx.restore()


def bmp_header(width, height):
    size = width // 8 * height
    return (struct.pack("<2sIHHI", b"BM", size + 62, 0, 0, 62) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, size, 0, 0, 0, 0) +
            b"\x00\x00\x00\x00\xff\xff\xff\x00")


def tiles(width, height):
    """(x, y, w, h) of the surfaces that cover the canvas, row by row from the
    top: Cairo makes no surface over 32767 pixels a side."""
    xs = list(range(0, width, TILE_WIDTH))
    ys = list(range(0, height, TILE_HEIGHT))
    return [[(x, y, min(TILE_WIDTH, width - x), min(TILE_HEIGHT, height - y)) for x in xs]
            for y in ys]


def emit_bmp(surfaces, layout, width, height):
    """The writer of the BMP: rows bottom first, each made of the tiles' pieces."""
    def emit(fd):
        write_all(fd, [bmp_header(width, height)])
        per_write = max(1, IOVECS // len(layout[0]))
        for band, row_of_tiles in reversed(list(zip(surfaces, layout))):
            h = row_of_tiles[0][3]
            strides = [s.get_stride() for s in band]
            data = [s.get_data() for s in band]
            top = h
            while top > 0:
                low = max(0, top - per_write)
                blocks = [memoryview(d[low * st:top * st].tobytes().translate(BMP_BYTE))
                          for d, st in zip(data, strides)]
                write_all(fd, [b[i * st:i * st + t[2] // 8]
                               for i in range(top - low - 1, -1, -1)
                               for b, st, t in zip(blocks, strides, row_of_tiles)])
                top = low
    return emit


def main():
    geometry_path, out = sys.argv[1:3]
    with open(geometry_path) as f:
        geo = json.load(f)
    width, height = geo["width"], geo["height"]
    layout = tiles(width, height)
    surfaces = []
    for row_of_tiles in layout:
        band = []
        for x, y, w, h in row_of_tiles:
            surface = cairo.ImageSurface(cairo.FORMAT_A1, w, h)  # all 0: white
            ctx = cairo.Context(surface)
            ctx.set_antialias(cairo.ANTIALIAS_NONE)
            ctx.translate(-x, -y)
            draw(ctx, geo["ops"])
            surface.flush()
            band.append(surface)
        surfaces.append(band)
    write_durably(out, emit_bmp(surfaces, layout, width, height))


if __name__ == "__main__":
    main()
