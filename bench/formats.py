#!/usr/bin/python3
"""The image formats' cost: the big sheet written as BMP, TIFF, PNG and PBM.

    bench/formats.py [--reps N] [--dpi D] [--no-build] [--scratch DIR]

Builds plix (Release) into build-formats/, generates the big workload with
gen.py (2400 dpi: 38176 x 38173 pixels, a 182 MB canvas), then runs
`plix -q -o big.FORMAT big.txt` for each format, in turns, N times each
(5 by default), deleting the image and syncing the disk before every run.
Prints a Markdown table of the median wall-clock times, each over the BMP's,
against the targets: TIFF Group 4 within 1.5 times the BMP's time, PNG
within 3 times. Exits 1 when a run fails. Python's standard library only.
"""
import argparse
import os
import platform
import re
import statistics
import subprocess
import sys
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
BUILD = os.path.join(ROOT, "build-formats")
PLIX = os.path.join(BUILD, "plix")
# Format, the extension -o gives it, and the most its time may be over the BMP's.
FORMATS = (("bmp", ".bmp", None), ("tiff", ".tif", 1.5), ("png", ".png", 3.0), ("pbm", ".pbm", None))


def log(text):
    print(text, file=sys.stderr, flush=True)


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if r.returncode != 0:
        sys.exit("%s failed (exit %d):\n%s" % (" ".join(cmd), r.returncode, r.stderr[-4000:]))
    return r.stdout


def build():
    log("building plix in %s" % BUILD)
    run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DPLIX_TESTS=OFF"])
    run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 1), "--target", "plix"])


def timed(cmd):
    start = time.perf_counter()
    run(cmd)
    return time.perf_counter() - start


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            m = re.search(r"^model name\s*:\s*(.*)$", f.read(), re.M)
            cpu = m.group(1) if m else cpu
    except OSError:
        pass
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True).stdout.strip() or "unknown"
    return "%s, %s CPUs (nproc), Linux %s, load average %.1f, commit %s" % (
        cpu, len(os.sched_getaffinity(0)), platform.release(), os.getloadavg()[0], commit)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--reps", type=int, default=5, help="runs of each format (default 5)")
    ap.add_argument("--dpi", type=int, default=2400, help="the big sheet's resolution (default 2400)")
    ap.add_argument("--no-build", action="store_true", help="use the plix already in build-formats/")
    ap.add_argument("--scratch", default=os.path.join(BUILD, "work"), help="where the sheet and images go")
    args = ap.parse_args()
    if not args.no_build:
        build()
    os.makedirs(args.scratch, exist_ok=True)
    run([sys.executable, os.path.join(BENCH, "gen.py"), args.scratch, "--workload", "big",
         "--dpi", str(args.dpi), "--name", "big"])
    drawing = os.path.join(args.scratch, "big.txt")

    times = {name: [] for name, _, _ in FORMATS}
    sizes = {}
    for rep in range(args.reps):
        for name, ext, _ in FORMATS:  # in turns, so that a slow minute touches every format alike
            image = os.path.join(args.scratch, "big" + ext)
            if os.path.exists(image):
                os.remove(image)
            os.sync()
            times[name].append(timed([PLIX, "-q", "-o", image, drawing]))
            sizes[name] = os.path.getsize(image)
        log("run %d of %d done" % (rep + 1, args.reps))

    bmp = statistics.median(times["bmp"])
    print("The big sheet at %d dpi, %.1f MB canvas; the median of %d runs of `plix -q -o big.FORMAT big.txt`."
          % (args.dpi, (sizes["bmp"] - 62) / 1e6, args.reps))
    print("Machine: %s.\n" % machine())
    print("| format | s | × BMP | target | met | file MB |")
    print("|---|---|---|---|---|---|")
    for name, _, target in FORMATS:
        t = statistics.median(times[name])
        ratio = t / bmp
        print("| %s | %.3f | %.2f | %s | %s | %.2f |" % (
            name, t, ratio, "≤ %.1f" % target if target else "–",
            ("yes" if ratio <= target else "no") if target else "–", sizes[name] / 1e6))


if __name__ == "__main__":
    main()
