#!/usr/bin/env python3
"""Writes the benchmark workloads: NAME.txt, a plix drawing, and NAME.json,
the same geometry in pixels for the peer programs (peer_cairo.py,
peer_pillow.py).

    gen.py OUTDIR                       every workload at its own size
    gen.py OUTDIR --workload dial --dpi 600 --name dial_600

Deterministic: every workload draws its random values from its own
generator with a fixed seed, so a rerun writes the same bytes, and a longer
`many` begins with the records of a shorter one.

The geometry file, for a canvas of `width` x `height` pixels:

    {"workload": ..., "dpi": ..., "width": XPIX, "height": YPIX,
     "ops": [{"kind": "line", "points": [[x, y], ...], "width": w, "ink": "black"},
             {"kind": "arc", "centre": [x, y], "radii": [rx, ry],
              "angles": [a0, a1], "width": w, "ink": "black"},
             {"kind": "disc", "centre": [x, y], "radii": [outer, inner],
              "angles": [a0, a1], "ink": "black"},
             {"kind": "polygon", "points": [[x, y], ...], "rule": "nonzero", "ink": "black"}, ...]}

Coordinates are continuous image coordinates: x to the right, y downward,
(0, 0) the top-left corner of the top-left pixel. A line is a polyline
stroked with square ends at the width given; an arc runs counter-clockwise
on the picture from a0 to a1 degrees (0 = +x), 0 to 360 being the full
ellipse, and its ring is `width` pixels thick. A disc is filled from its
inner radius (0: none) to its outer one, between its angles as an arc's; a
polygon is filled by its rule, "nonzero" or "evenodd". "white" ink erases.
The operations are drawn in order.
"""
import argparse
import json
import math
import os
import random
import struct
import sys
from fractions import Fraction

# code, i1, i2, i3, i4, r1, r2, r3, col, r4: 61 characters in the columns
# of src/driver/record.hpp.
RECORD = "%-4.4s%4d %3d %3d %2d %9.3f %9.3f %9.3f%1.1s%9.3f  "
INT_DIGITS = (4, 3, 3, 2)  # widths of i1 to i4
MARGIN_MM = 4              # the canvas is this much wider and taller than the paper
DEG_PER_RAD = 57.29577951308232
SEED = 6


def mm3(v):
    """The value a %9.3f field holds once plix has read it back."""
    return float("%.3f" % v)


def round_bits(q, bits):
    """The Fraction q rounded to nearest, ties to even, at `bits` bits of significand."""
    if q == 0:
        return q
    sign, q = (-1, -q) if q < 0 else (1, q)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    scaled = q * Fraction(2) ** (bits - 1 - e)
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2):
        n += 1
    return sign * n / Fraction(2) ** (bits - 1 - e)


def to_float32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def frame_size(dpi, paper_w, paper_h):
    """rate, XPIX, YPIX as plix's frame command forms them: the rate held as
    a double from a 64-bit-significand quotient, the paper size as floats,
    the products truncated unrounded, the width rounded up to 32 pixels."""
    rate = float(round_bits(Fraction(dpi) / Fraction(25.4), 64))

    def pixels(paper_mm):
        v = round_bits((Fraction(to_float32(paper_mm)) + MARGIN_MM) * Fraction(rate), 64)
        return int(v)  # truncation toward zero

    u = pixels(paper_w)
    return rate, (u + 31) // 32 * 32, pixels(paper_h)


def half_width(i4):
    return max(0, int((i4 - 1) / 2))


class Sheet:
    """A drawing being written: its records and, alongside, its geometry."""

    def __init__(self, workload, dpi, paper_w, paper_h):
        self.workload, self.dpi = workload, dpi
        self.records = []
        self.ops = []
        self.points = {0: (0.0, 0.0)}
        self.rate, self.XPIX, self.YPIX = frame_size(dpi, paper_w, paper_h)
        self.record("B", dpi)
        self.record("F", r1=paper_w, r2=paper_h)

    def record(self, code, i1=0, i2=0, i3=0, i4=0, r1=0.0, r2=0.0, r3=0.0, col=" ", r4=0.0):
        for v, digits in zip((i1, i2, i3, i4), INT_DIGITS):
            if len(str(v)) > digits:
                raise ValueError("%s: %d does not fit a field of %d" % (code, v, digits))
        line = RECORD % (code, i1, i2, i3, i4, r1, r2, r3, col, r4)
        assert len(line) == 61, line
        self.records.append(line)

    # Pixel positions, in the image coordinates of the geometry file.
    def pixel(self, x_mm, y_mm):
        return int(x_mm * self.rate), int(y_mm * self.rate)

    def stroke_point(self, px, py):
        """Centre of plix pixel (px, py), row 0 at the bottom."""
        return [px + 0.5, self.YPIX - py - 0.5]

    def mm_point(self, x_mm, y_mm):
        return [x_mm * self.rate, self.YPIX - y_mm * self.rate]

    def op_line(self, points, i4, white=False):
        self.ops.append({"kind": "line", "points": [[round(x, 3), round(y, 3)] for x, y in points],
                         "width": 2 * half_width(i4) + 1, "ink": "white" if white else "black"})

    # Commands. Every real goes through mm3 first, so the geometry uses the
    # values plix reads back from the record.
    def px(self, n, x, y, ref=-1):
        x, y = mm3(x), mm3(y)
        self.record("PX", n, ref, r1=x, r2=y)
        rx, ry = self.points[ref] if ref >= 0 else (0.0, 0.0)
        self.points[n] = (x + rx, y + ry)

    def pr(self, n, length, angle, ref=-1):
        length, angle = mm3(length), mm3(angle)
        self.record("PR", n, ref, r1=length, r2=angle)
        rad = angle / DEG_PER_RAD
        rx, ry = self.points[ref] if ref >= 0 else (0.0, 0.0)
        self.points[n] = (math.cos(rad) * length + rx, math.sin(rad) * length + ry)

    def li(self, a, b, i4):
        self.record("LI", 0, a, b, i4)
        p0, p1 = self.pixel(*self.points[a]), self.pixel(*self.points[b])
        self.op_line([self.stroke_point(*p0), self.stroke_point(*p1)], i4)

    def j(self, n, length, i4, white=False):
        length = mm3(length)
        self.record("J", 0, n, 0, i4, r1=length, col="W" if white else " ")
        x, y = self.points[n]
        r = self.rate
        y0, x0 = int(y * r), int(x * r)
        self.op_line([self.stroke_point(int((x - length * 0.5) * r), y0),
                      self.stroke_point(int((length * 0.5 + x) * r), y0)], i4, white)
        self.op_line([self.stroke_point(x0, int((y - length * 0.5) * r)),
                      self.stroke_point(x0, int((length * 0.5 + y) * r))], i4, white)

    def cl(self, n, i4, radius, a0=0.0, a1=0.0, k=0.0):
        radius, a0, a1, k = mm3(radius), mm3(a0), mm3(a1), mm3(k)
        self.record("CL", 0, n, 0, i4, r1=radius, r2=a0, r3=a1, r4=k)
        if a0 == 0 and a1 == 0:
            a1 = 360.0
        r = radius * self.rate
        self.ops.append({"kind": "arc", "centre": [round(v, 3) for v in self.mm_point(*self.points[n])],
                         "radii": [round((k or 1.0) * r, 3), round(r, 3)], "angles": [a0, a1],
                         "width": 2 * half_width(i4) + 1, "ink": "black"})

    def cz(self, n, i4, radius, k, a0=0.0, a1=0.0):
        """A circle wrapped onto a cylinder of radius k: a polyline for the peers,
        sampled about every 2 pixels of arc."""
        radius, k, a0, a1 = mm3(radius), mm3(k), mm3(a0), mm3(a1)
        self.record("CZ", 0, n, 0, i4, r1=radius, r2=a0, r3=a1, r4=k)
        if a0 == 0 and a1 == 0:
            a1 = 360.0
        x, y = self.points[n]
        count = max(8, int(math.radians(a1 - a0) * radius * self.rate / 2))
        pts = []
        for i in range(count + 1):
            a = math.radians(a0 + (a1 - a0) * i / count)
            d = k * math.asin(math.cos(a) * radius / k)
            pts.append(self.mm_point(x + d, math.sin(a) * radius + y))
        self.op_line(pts, i4)

    def spokes(self, n, i4, length, first, da, a_last, frm, to):
        x, y = self.points[n]
        c = self.pixel(x, y)
        a = first
        while a_last + 0.001 > a:
            rad = a / DEG_PER_RAD
            e = self.pixel(math.cos(rad) * length + x, math.sin(rad) * length + y)
            ends = [[c[i] + (e[i] - c[i]) * f for i in (0, 1)] for f in (frm, to)]
            self.op_line([self.stroke_point(*ends[0]), self.stroke_point(*ends[1])], i4)
            a += da

    def ra(self, n, count, i4, length, first, frm, to):
        length, first, frm, to = mm3(length), mm3(first), mm3(frm), mm3(to)
        self.record("RA", 0, n, count, i4, r1=length, r2=first, r3=frm, r4=to)
        if frm == 0 and to == 0:
            frm, to = 0.0, 1.0
        da = 360.0 / count
        self.spokes(n, i4, length, first, da, first + (count - 1) * da, frm, to)

    def rs(self, n, count, i4, length, first, step, code):
        length, first, step, code = mm3(length), mm3(first), mm3(step), mm3(code)
        self.record("RS", 0, n, count, i4, r1=length, r2=first, r3=step, r4=code)
        whole = int(code)
        frm, to = (0.0, 1.0) if code == 0 else (whole * 0.01, code - whole)
        self.spokes(n, i4, length, first, step, (count - 1) * step + first, frm, to)

    def ds(self, n, radius, inner=0.0, a0=0.0, a1=0.0):
        radius, inner, a0, a1 = mm3(radius), mm3(inner), mm3(a0), mm3(a1)
        self.record("DS", 0, n, r1=radius, r2=a0, r3=a1, r4=inner)
        if a0 == 0 and a1 == 0:
            a1 = 360.0
        self.ops.append({"kind": "disc", "centre": [round(v, 3) for v in self.mm_point(*self.points[n])],
                         "radii": [round(radius * self.rate, 3), round(inner * self.rate, 3)],
                         "angles": [a0, a1], "ink": "black"})

    def pg(self, first, last, even_odd=False):
        """The corners are the pixels an LI takes, each tested at its centre."""
        self.record("PG", first, last, 1 if even_odd else 0)
        pts = [self.stroke_point(*self.pixel(*self.points[k])) for k in range(first, last + 1)]
        self.ops.append({"kind": "polygon", "points": [[round(x, 3), round(y, 3)] for x, y in pts],
                         "rule": "evenodd" if even_odd else "nonzero", "ink": "black"})

    def geometry(self):
        return {"workload": self.workload, "dpi": self.dpi, "width": self.XPIX,
                "height": self.YPIX, "ops": self.ops}


def dial_figures(s, rng, centre, scale, lines):
    """The figures of the dial around point 1 at `centre` (mm), every length
    times `scale`; `lines` LI lines and 100 crosses scattered over the square
    of side 250 * scale mm around the centre. Widths stay in pixels."""
    s.px(1, *centre)
    # 3600 spokes at 0.1 degree: the spoke count field has three digits, so
    # four rings of 900, each a tenth of a degree on from the last.
    length = 120 * scale
    for i in range(4):
        s.ra(1, 900, 3, length, i * 0.1, 0.96, 1)
    s.ra(1, 720, 5, length, 0, 0.93, 1)
    s.ra(1, 72, 11, length, 0, 0.88, 1)
    s.rs(1, 90, 7, length, 45, 1, 80.95)
    for radius, i4 in ((119, 9), (110, 5), (100, 15), (60, 3), (20, 31)):
        s.cl(1, i4, radius * scale)
    s.cl(1, 5, 40 * scale, k=1.5)    # an ellipse
    s.cl(1, 7, 90 * scale, 30, 150)  # arcs, one across +x
    s.cl(1, 3, 80 * scale, 200, 340)
    s.cl(1, 5, 70 * scale, 300, 420)
    s.cz(1, 5, 30 * scale, 50 * scale)
    lo_x, lo_y = centre[0] - 125 * scale, centre[1] - 125 * scale
    span = 250 * scale

    def anywhere(margin):
        return (lo_x + rng.uniform(margin, span - margin), lo_y + rng.uniform(margin, span - margin))

    for i in range(lines):
        a, b = 100 + 2 * (i % 200), 101 + 2 * (i % 200)
        s.px(a, *anywhere(0))
        s.px(b, *anywhere(0))
        s.li(a, b, rng.randint(1, 21))
    for i in range(100):
        n = 500 + i
        s.px(n, *anywhere(8 * scale))
        s.j(n, rng.uniform(3, 20) * scale, rng.randint(1, 21), white=rng.random() < 0.25)


def dial(dpi, records):
    """The heavy watch dial: dense rings of long, thin ticks."""
    s = Sheet("dial", dpi, 250, 250)
    dial_figures(s, random.Random(SEED), (127, 127), 1, records or 200)
    return s


def dial_grid(name, dpi, records, scale):
    """The dial's figures 16 times, every length `scale` times the dial's, on
    the dial's sheet: centred on a 4 x 4 grid, clipped by the sheet."""
    rng = random.Random(SEED)
    s = Sheet(name, dpi, 250, 250)
    cell = 250 / 4
    for row in range(4):
        for col in range(4):
            centre = (2 + (col + 0.5) * cell, 2 + (row + 0.5) * cell)
            dial_figures(s, rng, centre, scale, records or 200)
    return s


def proof(dpi, records):
    """A proof sheet: the dial's figures a quarter of its size each, one in
    each cell of the grid: many small figures."""
    return dial_grid("proof", dpi, records, 0.25)


def copies(dpi, records):
    """The dial's figures at full size on the grid: long rings at a
    resolution where each pixel holds several of their samples."""
    return dial_grid("copies", dpi, records, 1)


def overdraw(dpi, records):
    """The same wide line again and again: every record after the first
    finds all it can touch black already."""
    s = Sheet("overdraw", dpi, 100, 100)
    s.px(1, 50, 50)
    s.pr(2, 2, 30, 1)
    for _ in range(20000 if records is None else records):
        s.li(1, 2, 99)
    return s


def few_figures(s, w, h, k):
    """Three circles and arcs, 12 spokes, two diagonals and two crosses on a
    sheet of w x h mm, every length k times big's."""
    s.px(1, w / 2 + 2, h / 2 + 2)
    s.px(2, 5, 5)
    s.px(3, w - 1, h - 1)
    s.px(4, 5, h - 1)
    s.px(5, w - 1, 5)
    s.cl(1, 9, 195 * k)
    s.cl(1, 5, 150 * k)
    s.cl(1, 3, 100 * k, 20, 160)
    s.ra(1, 12, 5, 195 * k, 0, 0.9, 1)
    s.li(2, 3, 3)
    s.li(4, 5, 3)
    s.j(1, 40 * k, 21)
    s.j(1, 10 * k, 5, white=True)


def big(dpi, records):
    """A large sheet with a handful of figures: allocating and writing."""
    s = Sheet("big", dpi, 400, 400)
    few_figures(s, 400, 400, 1)
    return s


def a0(dpi, records):
    """An A0 sheet (841 x 1189 mm) with big's figures at twice their size: a
    sheet larger than memory, drawn in bands (bench/README.md)."""
    s = Sheet("a0", dpi, 841, 1189)
    few_figures(s, 841, 1189, 2)
    return s


def plate(dpi, records):
    """A 24 x 20 inch plate (609.6 x 508 mm) with the dial's figures at twice
    their size around its centre: dial-like film."""
    s = Sheet("plate", dpi, 609.6, 508)
    dial_figures(s, random.Random(SEED), (306.8, 256), 2, records or 200)
    return s


def many(dpi, records):
    """A long file of small records: reading, decoding, echoing."""
    rng = random.Random(SEED)
    s = Sheet("many", dpi, 200, 200)
    count = 100000 if records is None else records
    for i in range(count):
        a = 1 + 2 * ((i // 3) % 499)
        step = i % 3
        if step == 0:
            s.px(a, rng.uniform(2, 202), rng.uniform(2, 202))
        elif step == 1:
            s.pr(a + 1, rng.uniform(0.5, 5), rng.uniform(0, 360), a)
        else:
            s.li(a, a + 1, rng.randint(1, 5))
    return s


def fill(dpi, records):
    """The big sheet under one disc that covers it: filling, against the
    floor's clearing."""
    s = Sheet("fill", dpi, 400, 400)
    s.px(1, 202, 202)
    s.ds(1, 300)
    return s


def polygons(dpi, records):
    """Small filled polygons, 3 to 6 corners 0.5 to 3 mm round a centre in
    order of angle (hands, blocks, arrows), some of them even-odd."""
    rng = random.Random(SEED)
    s = Sheet("polygons", dpi, 250, 250)
    for i in range(10000 if records is None else records):
        s.px(10, rng.uniform(4, 250), rng.uniform(4, 250))
        corners = rng.randint(3, 6)
        for k, angle in enumerate(sorted(rng.uniform(0, 360) for _ in range(corners))):
            s.pr(11 + k, rng.uniform(0.5, 3), angle, 10)
        s.pg(11, 10 + corners, even_odd=i % 4 == 0)
    return s


WORKLOADS = {"dial": (dial, 1200), "big": (big, 2400), "many": (many, 300),
             "proof": (proof, 300), "copies": (copies, 300), "overdraw": (overdraw, 300), "fill": (fill, 2400),
             "polygons": (polygons, 1200)}
# Sheets larger than memory, generated on demand only (--workload a0).
LARGE = {"a0": (a0, 4800), "plate": (plate, 8000)}


def write(sheet, outdir, name):
    with open(os.path.join(outdir, name + ".txt"), "w") as f:
        f.write("plix benchmark workload %s at %d dpi\n" % (sheet.workload, sheet.dpi))
        f.write("\n".join(sheet.records) + "\n")
    with open(os.path.join(outdir, name + ".json"), "w") as f:
        json.dump(sheet.geometry(), f, separators=(",", ":"))
    print("%s: %d dpi, %d x %d pixels, %d records, %d ops" %
          (name, sheet.dpi, sheet.XPIX, sheet.YPIX, len(sheet.records), len(sheet.ops)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--workload", choices=sorted(WORKLOADS) + sorted(LARGE) + ["all"], default="all",
                    help="all: every workload but the large sheets")
    ap.add_argument("--dpi", type=int, help="resolution (default: the workload's own)")
    ap.add_argument("--records", type=int,
                    help="many: the number of records after B and F (default 100000); "
                         "dial, proof: the number of LI lines of each dial (default 200); "
                         "overdraw: the number of LI records (default 20000); "
                         "polygons: the number of PG records (default 10000)")
    ap.add_argument("--name", help="file name stem, without a full stop (default: the workload)")
    args = ap.parse_args()
    names = sorted(WORKLOADS) if args.workload == "all" else [args.workload]
    if args.name and len(names) > 1:
        ap.error("--name needs a single --workload")
    os.makedirs(args.outdir, exist_ok=True)
    for w in names:
        make, dpi = WORKLOADS[w] if w in WORKLOADS else LARGE[w]
        name = args.name or w
        if "." in name:
            ap.error("plix names its bitmap after the text before the first full stop")
        write(make(args.dpi or dpi, args.records), args.outdir, name)


if __name__ == "__main__":
    sys.exit(main())
