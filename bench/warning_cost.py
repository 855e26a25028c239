#!/usr/bin/python3
"""What warnings cost: a drawing whose every record warns against one of as
many records that do not, with standard output and standard error to two
files and to one (2>&1). The target: at most 3 times the clean drawing's
time. Prints a Markdown table; exits 1 when a ratio misses the target.

    bench/warning_cost.py [--plix build/plix] [--records 5000000] [--reps 3]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGET = 3.0
FMT = "%-4.4s%4d %3d %3d %2d %9.3f %9.3f %9.3f%1.1s%9.3f  \n"


def write_drawing(path, code, records):
    """B and F, then `records` records of `code`: G moves the origin and
    prints its echo line alone; a code of no command warns."""
    line = FMT % (code, 0, 0, 0, 0, 1, 1, 0, "", 0)
    with open(path, "w") as f:
        f.write(FMT % ("B", 254, 0, 0, 0, 0, 0, 0, "", 0) + FMT % ("F", 0, 0, 0, 0, 100, 50, 0, "", 0))
        for _ in range(records // 100000):
            f.write(line * 100000)
        f.write(line * (records % 100000))


def seconds(plix, drawing, shared, scratch):
    out = open(os.path.join(scratch, "out.txt"), "w")
    err = out if shared else open(os.path.join(scratch, "err.txt"), "w")
    start = time.perf_counter()
    subprocess.run([plix, "-o", os.path.join(scratch, "d.bmp"), drawing], stdout=out, stderr=err, check=True)
    took = time.perf_counter() - start
    out.close()
    err.close()
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plix", default=os.path.join(ROOT, "build", "plix"))
    parser.add_argument("--records", type=int, default=5000000)
    parser.add_argument("--reps", type=int, default=3)
    args = parser.parse_args()
    missed = False
    with tempfile.TemporaryDirectory() as scratch:
        clean, warning = os.path.join(scratch, "clean.txt"), os.path.join(scratch, "warns.txt")
        write_drawing(clean, "G", args.records)
        write_drawing(warning, "XY", args.records)
        print("| standard error | records | clean s | warning s | ratio | within %g x |" % TARGET)
        print("|---|---|---|---|---|---|")
        for shared in (False, True):
            times = {}
            for name, drawing in (("clean", clean), ("warning", warning)):
                times[name] = statistics.median(seconds(args.plix, drawing, shared, scratch)
                                                for _ in range(args.reps))
            ratio = times["warning"] / times["clean"]
            missed = missed or ratio > TARGET
            print("| %s | %d | %.2f | %.2f | %.2f | %s |" % ("with standard output (2>&1)" if shared else "a file of its own",
                  args.records, times["clean"], times["warning"], ratio, "yes" if ratio <= TARGET else "no"))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
