#!/usr/bin/python3
"""Peer program: draws a geometry file of gen.py with Pillow (mode "1") and
writes it as a 1-bit BMP.

    peer_pillow.py GEOMETRY.json OUT.bmp
"""
import json
import os
import sys

from PIL import Image, ImageDraw

from durable import write_durably

INK = {"black": 0, "white": 255}


def draw(d, ops):
    # Pillow puts integer coordinates on pixel centres; the geometry puts
    # them on pixel corners.
    for op in ops:
        fill, w = INK[op["ink"]], op.get("width", 0)
        if op["kind"] == "polygon":
            d.polygon([(x - 0.5, y - 0.5) for x, y in op["points"]], fill=fill)
            continue
        if op["kind"] == "disc":
            (cx, cy), (outer, inner), (a0, a1) = op["centre"], op["radii"], op["angles"]
            box = [cx - 0.5 - outer, cy - 0.5 - outer, cx - 0.5 + outer, cy - 0.5 + outer]
            if a1 - a0 >= 360:
                d.ellipse(box, fill=fill if inner == 0 else None, outline=fill,
                          width=max(1, round(outer - inner)) if inner > 0 else 1)
            else:
                d.pieslice(box, -a1, -a0, fill=fill)
            continue
        if op["kind"] == "line":
            d.line([(x - 0.5, y - 0.5) for x, y in op["points"]], fill=fill, width=w)
        else:
            (cx, cy), (rx, ry), (a0, a1) = op["centre"], op["radii"], op["angles"]
            # The ring lies inside the box: the box is its outer edge.
            box = [cx - 0.5 - rx - w / 2, cy - 0.5 - ry - w / 2,
                   cx - 0.5 + rx + w / 2, cy - 0.5 + ry + w / 2]
            if a1 - a0 >= 360:
                d.ellipse(box, outline=fill, width=w)
            else:  # clockwise from +x on the picture
                d.arc(box, -a1, -a0, fill=fill, width=w)


def main():
    geometry_path, out = sys.argv[1:3]
    with open(geometry_path) as f:
        geo = json.load(f)
    img = Image.new("1", (geo["width"], geo["height"]), 255)
    draw(ImageDraw.Draw(img), geo["ops"])

    def emit(fd):
        with os.fdopen(fd, "wb", closefd=False) as f:
            img.save(f, format="BMP")
    write_durably(out, emit)


if __name__ == "__main__":
    main()
