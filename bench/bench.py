#!/usr/bin/python3
"""plix's benchmark. Run it through run.sh, which installs what it needs.

Builds plix (Release, build-bench/) and the reference with the literal loops
(build-plain/), generates the workloads (gen.py), runs plix, the reference,
Cairo, Pillow and the floor on each, plix and Cairo also pinned to one CPU and
to two, checks that plix's bitmaps and console output equal the reference's
and each other's byte for byte, and prints Markdown tables. Everything it
writes goes under build-bench/ (or --scratch).
"""
import argparse
import datetime
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import time

from gen import frame_size  # beside this file

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
PEER_PYTHON = "/usr/bin/python3"  # Debian's, which sees python3-cairo and python3-pil
GNU_TIME = "/usr/bin/time"
MAIN_CASES = (("dial", 1200, None), ("big", 2400, None), ("many", 300, None), ("proof", 300, None),
              ("copies", 300, None), ("overdraw", 300, None), ("fill", 2400, None), ("polygons", 1200, None))
SCALED = ("dial", "big", "many")  # the workloads of the scaling tables
SCALING_DPIS = (300, 600, 1200, 2400)
SCALING_RECORDS = (25000, 50000, 100000, 200000)
DEFAULT_RECORDS = {"many": 100000, "overdraw": 20000}  # gen.py's
# Every figure with its largest fields: no peer draws it, and the literal
# loops would walk billions of samples; its time bounds what the tests only
# check the refusals of.
EXTREME = os.path.join(ROOT, "tests", "fixtures", "extreme.txt")
REF_MAX_DPI = {"dial": 1200}  # the literal loops take minutes on the dial above this
MIB = 1 << 20
HEADER = 62
REPS, BUDGET = 5, 30.0  # set from the command line
# plix and Cairo also run pinned: "plix@1" on the one CPU, "plix@2" on the two
# (the first of them and another); set from the command line or found idle.
PINNED = ("plix", "cairo")
CPUS = {"1": [], "2": []}


class BenchError(Exception):
    pass


def log(text):
    print(text, file=sys.stderr, flush=True)


def shell(cmd, logfile, **kw):
    with open(logfile, "a") as f:
        f.write("$ " + " ".join(cmd) + "\n")
        f.flush()
        r = subprocess.run(cmd, stdout=f, stderr=subprocess.STDOUT, **kw)
    if r.returncode != 0:
        with open(logfile) as f:
            tail = f.read()[-4000:]
        raise BenchError("%s failed (exit %d); the end of %s:\n%s" %
                         (" ".join(cmd), r.returncode, logfile, tail))


# ---------------------------------------------------------------- building

BUILD = os.path.join(ROOT, "build-bench")   # plix and the floor
PLAIN = os.path.join(ROOT, "build-plain")   # the reference
EXE = {"plix": os.path.join(BUILD, "plix"), "ref": os.path.join(PLAIN, "plix"),
       "floor": os.path.join(BUILD, "bench", "floor")}


def has_plain_option():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return "PLIX_PLAIN_LOOPS" in f.read()


def build(scratch, jobs):
    logfile = os.path.join(scratch, "build.log")
    open(logfile, "w").close()
    for where, plain, targets in ((BUILD, "OFF", ["plix", "floor"]), (PLAIN, "ON", ["plix"])):
        log("building %s in %s" % (" and ".join(targets), where))
        shell(["cmake", "-S", ROOT, "-B", where, "-DCMAKE_BUILD_TYPE=Release", "-DPLIX_TESTS=OFF",
               "-DPLIX_PLAIN_LOOPS=" + plain, "-DPLIX_BENCH=" + ("ON" if "floor" in targets else "OFF")],
              logfile)
        shell(["cmake", "--build", where, "-j", str(jobs), "--target"] + targets, logfile)


# ---------------------------------------------------------------- running

class Case:
    def __init__(self, workload, dpi, records, name):
        self.workload, self.dpi, self.records, self.name = workload, dpi, records, name
        self.results = {}     # program -> Result
        self.checks = []      # (what, ok, detail)
        self.agreement = {}   # peer -> (black pixels, differing pixels)


class Result:
    def __init__(self):
        self.times, self.rss = [], []

    def median(self):
        return statistics.median(self.times)


def generate(case, scratch):
    indir = os.path.join(scratch, "in")
    cmd = [PEER_PYTHON, "-B", os.path.join(BENCH, "gen.py"), indir, "--workload", case.workload,
           "--dpi", str(case.dpi), "--name", case.name]
    if case.records is not None:
        cmd += ["--records", str(case.records)]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    m = re.search(r"(\d+) x (\d+) pixels, (\d+) records", out)
    case.XPIX, case.YPIX, case.record_count = (int(g) for g in m.groups())
    case.canvas = case.XPIX // 8 * case.YPIX
    case.txt = os.path.join(indir, case.name + ".txt")
    case.json = os.path.join(indir, case.name + ".json")


def fixture_case(path, name):
    """A drawing of the tests as a case for plix alone: its canvas's size
    from its B and F records, as plix forms it."""
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    dpi = next(int(line[4:8]) for line in lines if line.startswith("B "))
    frame = next(line for line in lines if line.startswith("F "))
    case = Case(name, dpi, None, name)
    _, case.XPIX, case.YPIX = frame_size(dpi, float(frame[20:29]), float(frame[30:39]))
    case.canvas = case.XPIX // 8 * case.YPIX
    case.record_count = len(lines)
    case.txt, case.json = path, None
    return case


def commands(case, scratch, programs):
    """program -> (argv, working directory, bitmap written, console output file).
    Every program writes into a directory of its own, the pinned ones too, so
    that their bitmaps can be compared."""
    progs = {}
    for prog in programs:
        base, cpus = pinned(prog)
        d = os.path.join(scratch, prog)
        os.makedirs(d, exist_ok=True)
        bmp, out = os.path.join(d, case.name + ".bmp"), os.path.join(d, case.name + ".out")
        if base in ("plix", "ref"):
            # plix names the bitmap after its argument: give it a plain file name.
            shutil.copyfile(case.txt, os.path.join(d, case.name + ".txt"))
            argv, cwd = [EXE[base], case.name + ".txt"], d
        elif base == "floor":
            argv, cwd = [EXE["floor"], bmp, str(case.XPIX), str(case.YPIX)], scratch
        else:
            argv, cwd = [PEER_PYTHON, "-B", os.path.join(BENCH, "peer_%s.py" % base), case.json, bmp], BENCH
        if cpus is not None:
            argv = ["taskset", "-c", ",".join(map(str, cpus))] + argv
        progs[prog] = (argv, cwd, bmp, out)
    return progs


def pinned(prog):
    """The program a key names ("plix@1" is plix), and the CPUs it is pinned to."""
    base, _, mode = prog.partition("@")
    return base, CPUS[mode] if mode else None


def idle_cpus(count, seconds=1.0):
    """The `count` CPUs this process may use that were idlest over `seconds`,
    CPU 0 last: it takes most of the machine's interrupts."""
    def idle_times():
        times = {}
        with open("/proc/stat") as f:
            for line in f:
                m = re.match(r"cpu(\d+) (.*)", line)
                if m:
                    fields = [int(v) for v in m.group(2).split()]
                    times[int(m.group(1))] = fields[3] + fields[4]  # idle, iowait
        return times
    before = idle_times()
    time.sleep(seconds)
    after = idle_times()
    usable = sorted(os.sched_getaffinity(0))
    return sorted(usable, key=lambda c: (c == 0, -(after.get(c, 0) - before.get(c, 0))))[:count]


def run_once(argv, cwd, bmp, out):
    """Wall time and peak RSS (bytes) of one run, from a clean slate.

    The peak RSS comes from GNU time, not from wait4 here: Linux carries the
    high-water mark of the process that forks over into the child, so a
    child of this driver would report at least the driver's own size."""
    if os.path.exists(bmp):
        os.unlink(bmp)
    os.sync()  # no write-back of earlier runs' files during this one
    usage = out + ".rss"
    with open(out, "wb") as so, open(out + ".err", "wb") as se:
        t0 = time.perf_counter()
        r = subprocess.run([GNU_TIME, "-q", "-f", "%M", "-o", usage] + argv, cwd=cwd, stdout=so, stderr=se)
        elapsed = time.perf_counter() - t0
    if r.returncode != 0 or not os.path.exists(bmp):
        with open(out + ".err", errors="replace") as f:
            err = f.read()[-2000:]
        raise BenchError("%s (in %s) failed: exit %d%s\n%s" % (
            " ".join(argv), cwd, r.returncode, "" if os.path.exists(bmp) else ", no " + bmp, err))
    with open(usage) as f:
        return elapsed, int(f.read().split()[-1]) * 1024


def run_case(case, scratch, programs, reps, budget, ref_reps):
    """Runs the programs in turns, one run each per round, so that a change
    in the machine's load falls on all of them alike."""
    progs = commands(case, scratch, programs)
    for prog in programs:
        case.results[prog] = Result()
    for _ in range(max(reps, ref_reps)):
        for prog in programs:
            r = case.results[prog]
            limit = ref_reps if prog == "ref" else reps
            if len(r.times) >= limit or (r.times and sum(r.times) >= budget):
                continue
            t, rss = run_once(*progs[prog])
            r.times.append(t)
            r.rss.append(rss)
            log("  %-8s %-18s run %d: %7.3f s, %6.1f MiB" % (prog, case.name, len(r.times), t, rss / MIB))
    check(case, progs, programs)


# ---------------------------------------------------------------- checking

def first_difference(a, b, chunk=1 << 24):
    """Offset of the first byte where files a and b differ, or None."""
    with open(a, "rb") as fa, open(b, "rb") as fb:
        at = 0
        while True:
            x, y = fa.read(chunk), fb.read(chunk)
            if x != y:
                n = min(len(x), len(y))
                i = next((i for i in range(n) if x[i] != y[i]), n)
                return at + i
            if not x:
                return None
            at += len(x)


def compare(case, progs, a, b, label):
    """Whether the bitmaps and the console outputs of programs a and b are the
    same bytes: one check each, named `label` + what."""
    for what, i in (("bitmap", 2), ("console", 3)):
        at = first_difference(progs[a][i], progs[b][i])
        detail = ""
        if at is not None:
            detail = "%s of %s and %s differ from byte %d" % (what, a, b, at)
            if what == "bitmap" and at >= HEADER:
                row, col = divmod(at - HEADER, case.XPIX // 8)
                detail += " (row %d from the bottom, pixels %d to %d)" % (row, col * 8, col * 8 + 7)
            detail += ": %s, %s" % (progs[a][i], progs[b][i])
        case.checks.append((label + what, at is None, detail))


def check(case, progs, programs):
    """The bitmap is as large as the geometry says; plix equals the reference,
    and plix pinned to one CPU or two equals plix on all."""
    bmp, out = progs["plix"][2], progs["plix"][3]
    with open(out, errors="replace") as f:
        m = re.search(r"^  XPIX=(\d+) +\n  YPIX=(\d+) ", f.read(), re.M)
    size_ok = bool(m) and (int(m.group(1)), int(m.group(2))) == (case.XPIX, case.YPIX) and \
        os.path.getsize(bmp) == HEADER + case.canvas
    case.checks.append(("size", size_ok, "plix's canvas is not the %d x %d of the geometry file" %
                        (case.XPIX, case.YPIX)))
    if "ref" in programs:
        compare(case, progs, "plix", "ref", "")
    for mode in ("1", "2"):
        if "plix@" + mode in programs:
            compare(case, progs, "plix@" + mode, "plix", "cpus %s " % mode)
    for what, ok, detail in case.checks:
        if not ok:
            log("\n!!! MISMATCH on %s: %s\n" % (case.name, detail))


def black_pixels(path, other=None, chunk=1 << 24):
    """Black pixels of a BMP, and the pixels where it differs from `other`."""
    black = differ = 0
    with open(path, "rb") as f, open(other or path, "rb") as g:
        f.seek(int.from_bytes(f.read(14)[10:14], "little"))
        g.seek(int.from_bytes(g.read(14)[10:14], "little"))
        while True:
            x, y = f.read(chunk), g.read(chunk)
            if not x:
                return black, differ
            a, b = int.from_bytes(x, "big"), int.from_bytes(y, "big")
            black += len(x) * 8 - a.bit_count()
            differ += (a ^ b).bit_count()


def agreement(case, scratch, programs):
    plix = os.path.join(scratch, "plix", case.name + ".bmp")
    case.agreement["plix"] = black_pixels(plix)
    for peer in ("cairo", "pillow"):
        if peer in programs:
            case.agreement[peer] = black_pixels(os.path.join(scratch, peer, case.name + ".bmp"), plix)


# ---------------------------------------------------------------- reporting

def secs(case, prog):
    r = case.results.get(prog)
    if not r:
        return "–"
    t = r.median()
    return ("%.3f" % t if t < 10 else "%.2f" % t) + ("" if len(r.times) == REPS else " (%d)" % len(r.times))


def ratio(case, a, b, fmt="%.2f"):
    if a in case.results and b in case.results:
        return fmt % (case.results[a].median() / case.results[b].median())
    return "–"


def rss(case, prog):
    r = case.results.get(prog)
    return "%.1f" % (max(r.rss) / MIB) if r else "–"


def verdict(case, pinned_checks=False):
    """The checks against the reference, or (`pinned_checks`) of the pinned
    runs against the unpinned one."""
    mine = [(what, ok) for what, ok, _ in case.checks if what.startswith("cpus ") == pinned_checks]
    bad = [what for what, ok in mine if not ok]
    if bad:
        return "**DIFFERS: %s**" % ", ".join(bad)
    return "equal" if any(what != "size" for what, _ in mine) else "not run"


def table(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)


def machine(load):
    def out(cmd):
        try:
            return subprocess.run(cmd, capture_output=True, text=True).stdout.strip()
        except OSError:
            return "?"
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        m = re.search(r"^model name\s*:\s*(.*)$", f.read(), re.M)
        cpu = m.group(1) if m else cpu
    commit = out(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"])
    dirty = " with uncommitted changes" if out(["git", "-C", ROOT, "status", "--porcelain",
                                                 "--untracked-files=no"]) else ""
    versions = out([PEER_PYTHON, "-c", "import cairo, PIL, platform; print(platform.python_version(),"
                    " cairo.version, cairo.cairo_version_string(), PIL.__version__)"]).split()
    gxx = out(["g++", "-dumpfullversion"])
    lines = [
        "plix benchmark, %s" % datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "",
        "- machine: %s, **%s cores** (nproc), %d MiB memory, Linux %s; load average %.1f "
        "when the benchmark started (the end of the output gives it when it ended)" % (
            cpu, out(["nproc"]), os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") // MIB,
            platform.release(), load),
        "- pinned runs (taskset): one CPU = CPU %s, two CPUs = CPUs %s; unpinned = all %d CPUs "
        "this process may use" % (",".join(map(str, CPUS["1"])) or "–", ",".join(map(str, CPUS["2"])) or "–",
                                  len(os.sched_getaffinity(0))),
        "- plix: commit %s%s, g++ %s, Release; reference: the same commit built with %s" % (
            commit, dirty, gxx, "-DPLIX_PLAIN_LOOPS=ON" if has_plain_option() else
            "-DPLIX_PLAIN_LOOPS=ON, **an option CMakeLists.txt does not define yet: the reference "
            "is the same code as plix**"),
        "- peers: Python %s, pycairo %s (cairo %s), Pillow %s" % tuple(versions + ["?"] * 4)[:4],
        "- time: wall clock of the whole process, median of %d runs (fewer, in brackets, once a "
        "program's runs of a case pass %g s), the programs in turns run by run; every program writes "
        "its bitmap to a temporary file, fsyncs it and renames it into place" % (REPS, BUDGET),
    ]
    return "\n".join(lines)


MODES = (("1", "1 CPU"), ("2", "2 CPUs"), ("", "all CPUs"))


def key(prog, mode):
    return prog + ("@" + mode if mode else "")


# The targets the times decide: (issue, workload, what, program, over, at most
# or, with `least`, at least).
TARGETS = (
    (6, "dial", "all CPUs: plix/Cairo", "plix", "cairo", 1.0, False),
    (6, "dial", "reference/plix", "ref", "plix", 80, True),
    (6, "big", "all CPUs: plix/floor", "plix", "floor", 1.3, False),
    (6, "many", "all CPUs: plix/Cairo", "plix", "cairo", 0.5, False),
    (13, "dial", "1 CPU: plix/Cairo", "plix@1", "cairo@1", 0.7, False),
    (13, "many", "1 CPU: plix/Cairo", "plix@1", "cairo@1", 0.7, False),
    (13, "proof", "1 CPU: plix/Cairo", "plix@1", "cairo@1", 1.0, False),
    (13, "overdraw", "1 CPU: plix/Cairo", "plix@1", "cairo@1", 1.0, False),
    (13, "big", "1 CPU: plix/floor", "plix@1", "floor", 1.2, False),
    (22, "fill", "1 CPU: plix/floor", "plix@1", "floor", 1.2, False),
    (22, "polygons", "1 CPU: plix/Cairo", "plix@1", "cairo@1", 0.5, False),
    (13, "dial", "all CPUs: plix/Cairo", "plix", "cairo", 0.25, False),
    (13, "many", "all CPUs: plix/Cairo", "plix", "cairo", 0.25, False),
    (13, "proof", "all CPUs: plix/Cairo", "plix", "cairo", 0.3, False),
    (13, "overdraw", "all CPUs: plix/Cairo", "plix", "cairo", 0.5, False),
    (24, "copies", "1 CPU: plix/Cairo", "plix@1", "cairo@1", 1.0, False),
    (24, "copies", "all CPUs: plix/Cairo", "plix", "cairo", 0.3, False),
)


def plix_rss_max(case):
    return max(max(r.rss) for p, r in case.results.items() if pinned(p)[0] == "plix")


def report_main(cases):
    rows = []
    for c in cases:
        rows.append([c.workload, c.dpi, c.record_count, "%.1f" % (c.canvas / 1e6),
                     secs(c, "plix"), secs(c, "ref"), secs(c, "cairo"), secs(c, "pillow"), secs(c, "floor"),
                     ratio(c, "ref", "plix", "%.1f"), ratio(c, "plix", "cairo"), ratio(c, "plix", "pillow"),
                     ratio(c, "plix", "floor"), verdict(c)])
    print(table(["workload", "dpi", "records", "canvas MB", "plix s", "reference s", "Cairo s",
                 "Pillow s", "floor s", "reference/plix", "plix/Cairo", "plix/Pillow", "plix/floor",
                 "plix = reference"], rows))
    print()
    rows = []
    for c in cases:
        row = [c.workload]
        for mode, _ in MODES:
            row += [secs(c, key("plix", mode)), secs(c, key("cairo", mode)),
                    ratio(c, key("plix", mode), key("cairo", mode))]
        rows.append(row + [verdict(c, pinned_checks=True)])
    head = ["workload"]
    for _, name in MODES:
        head += ["plix %s s" % name, "Cairo %s s" % name, "plix/Cairo %s" % name]
    print("plix and Cairo pinned to the same CPUs (taskset), and unpinned:\n")
    print(table(head + ["bitmap and console the same on 1, 2 and all CPUs"], rows))
    print()
    rows = []
    for c in cases:
        limit = c.canvas + 8 * MIB
        rows.append([c.workload, "%.1f" % (c.canvas / MIB), "%.1f" % (limit / MIB), rss(c, "plix@1"),
                     rss(c, "plix@2"), rss(c, "plix"), rss(c, "ref"), rss(c, "cairo"), rss(c, "pillow"),
                     rss(c, "floor"), "yes" if plix_rss_max(c) <= limit else "**no**"])
    print("Peak RSS, MiB:\n")
    print(table(["workload", "canvas", "canvas + 8 MiB", "plix 1 CPU", "plix 2 CPUs", "plix", "reference",
                 "Cairo", "Pillow", "floor", "plix within canvas + 8 MiB"], rows))
    print()
    rows = []
    for c in cases:
        for issue, workload, what, a, b, bound, least in TARGETS:
            if workload != c.workload or a not in c.results or b not in c.results:
                continue
            v = ratio_of(c, a, b)
            met = v >= bound if least else v <= bound
            rows.append([issue, workload, "%s %s %g" % (what, "≥" if least else "≤", bound),
                         "%.1f" % v if least else "%.2f" % v, "yes" if met else "**no**"])
        rows.append([13, c.workload, "peak RSS within canvas + 8 MiB, every run",
                     "%.1f MiB" % (plix_rss_max(c) / MIB), "yes" if plix_rss_max(c) <= c.canvas + 8 * MIB
                     else "**no**"])
        same = verdict(c, pinned_checks=True)
        rows.append([13, c.workload, "the same bitmap on 1, 2 and all CPUs", same,
                     "yes" if same == "equal" else "**no**"])
    print("Targets (of issues 6 and 13):\n")
    print(table(["issue", "workload", "target", "measured", "met"], rows))
    print()
    rows = []
    for c in cases:
        black = c.agreement["plix"][0]
        row = [c.workload, black]
        for peer in ("cairo", "pillow"):
            b, d = c.agreement.get(peer, (0, 0))
            row += ["%.3f" % (b / black), "%.3f" % (d / black)] if black else ["–", "–"]
        rows.append(row)
    print("The peers draw the same geometry (black pixels, and pixels differing from plix's, "
          "relative to plix's black pixels):\n")
    print(table(["workload", "plix black pixels", "Cairo black", "Cairo differing", "Pillow black",
                 "Pillow differing"], rows))
    print()


def report_extreme(case):
    row = [os.path.relpath(EXTREME, ROOT), case.record_count]
    row += [secs(case, key("plix", mode)) for mode, _ in MODES]
    row += ["%.1f" % (plix_rss_max(case) / MIB), verdict(case, pinned_checks=True)]
    print("plix alone on the tests' drawing of extreme records (%d x %d pixels):\n" % (case.XPIX, case.YPIX))
    print(table(["drawing", "lines"] + ["plix %s s" % name for _, name in MODES] +
                ["peak RSS MiB", "the same on 1, 2 and all CPUs"], rows=[row]))
    print()


def ratio_of(case, a, b):
    if a in case.results and b in case.results:
        return case.results[a].median() / case.results[b].median()
    return float("nan")


def report_scaling(groups):
    for title, cases in groups:
        rows, prev = [], None
        for c in cases:
            grow = lambda p: ("×%.2f" % (c.results[p].median() / prev.results[p].median())
                              if prev and p in c.results and p in prev.results else "")
            rows.append([c.workload, c.dpi, c.record_count, "%.1f" % (c.canvas / 1e6),
                         "×%.2f" % (c.canvas / prev.canvas) if prev else "",
                         secs(c, "plix"), grow("plix"), secs(c, "cairo"), grow("cairo"), secs(c, "floor"),
                         ratio(c, "plix", "cairo"), rss(c, "plix"), verdict(c)])
            prev = c
        print(title + ":\n")
        print(table(["workload", "dpi", "records", "canvas MB", "canvas growth", "plix s", "plix growth",
                     "Cairo s", "Cairo growth", "floor s", "plix/Cairo", "plix RSS MiB",
                     "plix = reference"], rows))
        print()


# ---------------------------------------------------------------- main

def main():
    global REPS, BUDGET
    load = os.getloadavg()[0]  # before the build adds its own
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--reps", type=int, default=5, help="runs of each program on each case (5)")
    ap.add_argument("--budget", type=float, default=30,
                    help="stop repeating a program on a case once its runs took this many seconds (30)")
    ap.add_argument("--scaling", action="store_true",
                    help="after the main table, time %s at %s dpi and many at %s records" %
                    (", ".join(SCALED), ", ".join(map(str, SCALING_DPIS)), ", ".join(map(str, SCALING_RECORDS))))
    ap.add_argument("--scaling-only", action="store_true", help="the scaling tables alone")
    ap.add_argument("--workloads", default=",".join([w for w, _, _ in MAIN_CASES] + ["extreme"]),
                    help="a comma-separated subset")
    ap.add_argument("--cpus", help="A,B: pin to CPU A for one CPU, to A and B for two "
                    "(default: the two idlest when the runs start)")
    ap.add_argument("--ref-max-dpi", type=int, default=REF_MAX_DPI["dial"],
                    help="the dial's highest dpi to run the reference at (%d)" % REF_MAX_DPI["dial"])
    ap.add_argument("--no-build", action="store_true", help="use the builds as they are")
    ap.add_argument("--scratch", default=os.path.join(ROOT, "build-bench", "work"),
                    help="where workloads and outputs go (build-bench/work)")
    args = ap.parse_args()
    REPS, BUDGET = args.reps, args.budget
    REF_MAX_DPI["dial"] = args.ref_max_dpi
    workloads = [w for w in args.workloads.split(",") if w]
    scratch = os.path.abspath(args.scratch)
    if "." in scratch:
        ap.error("plix names its bitmap after the path up to its first full stop: "
                 "--scratch must have none")
    os.makedirs(os.path.join(scratch, "in"), exist_ok=True)
    if not args.no_build:
        build(scratch, len(os.sched_getaffinity(0)))
    cpus = [int(v) for v in args.cpus.split(",")] if args.cpus else idle_cpus(2)
    if len(cpus) != 2 or len(set(cpus)) != 2 or not set(cpus) <= os.sched_getaffinity(0):
        ap.error("--cpus needs two different CPUs this process may use, not %s" % cpus)
    CPUS["1"], CPUS["2"] = cpus[:1], sorted(cpus)
    log("pinned runs on CPU %d, and on CPUs %d and %d" % (cpus[0], cpus[0], cpus[1]))

    done = {}

    def run(workload, dpi, records, name, programs, reps, ref_reps):
        if dpi > REF_MAX_DPI.get(workload, dpi):
            programs = [p for p in programs if p != "ref"]
        key = (workload, dpi, records or DEFAULT_RECORDS.get(workload))
        if key in done and set(programs) <= set(done[key].results):
            return done[key]  # the scaling rows reuse the main table's cases
        case = done[key] = Case(workload, dpi, records, name)
        generate(case, scratch)
        log("%s: %d dpi, %d records, canvas %.1f MB" % (name, dpi, case.record_count, case.canvas / 1e6))
        run_case(case, scratch, programs, reps, args.budget, ref_reps)
        return case

    failed = []
    print(machine(load))
    print()
    main_programs = ["ref"] + [key(p, m) for m, _ in MODES for p in PINNED] + ["pillow", "floor"]
    if not args.scaling_only:
        cases = []
        for w, dpi, records in MAIN_CASES:
            if w in workloads:
                cases.append(run(w, dpi, records, w, main_programs, args.reps, args.reps))
                agreement(cases[-1], scratch, cases[-1].results)
        skipped = [c.workload for c in cases if "ref" not in c.results]
        if skipped:
            print("The reference was not run on %s (above %d dpi its literal loops take minutes).\n" %
                  (", ".join(skipped), args.ref_max_dpi))
        report_main(cases)
        failed += cases
        if "extreme" in workloads:
            extreme = fixture_case(EXTREME, "extreme")
            log("extreme: %s" % EXTREME)
            run_case(extreme, scratch, [key("plix", m) for m, _ in MODES], args.reps, args.budget, 0)
            report_extreme(extreme)
            failed.append(extreme)
        sys.stdout.flush()
    if args.scaling or args.scaling_only:
        groups = []
        programs = ["plix", "ref", "cairo", "floor"]
        for w in (w for w in workloads if w in SCALED):
            groups.append(("%s by resolution" % w,
                           [run(w, dpi, None, "%s_%d" % (w, dpi), programs, args.reps, 1)
                            for dpi in SCALING_DPIS]))
        if "many" in workloads:
            groups.append(("many by record count, %d dpi" % MAIN_CASES[2][1],
                           [run("many", MAIN_CASES[2][1], n, "many_%d" % n, programs, args.reps, 1)
                            for n in SCALING_RECORDS]))
        print("Scaling (the reference is run once per case, but not on the dial above %d dpi; "
              "growth is against the row above):\n" % args.ref_max_dpi)
        report_scaling(groups)
        failed += [c for _, cs in groups for c in cs]
    print("Load average when the benchmark ended: %.1f" % os.getloadavg()[0])
    bad = [(c.name, detail) for c in failed for _, ok, detail in c.checks if not ok]
    if bad:
        for name, detail in bad:
            log("!!! %s: %s" % (name, detail))
        log("\n!!! plix's output differs from the reference's, or between runs: the benchmark FAILS")
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BenchError as e:
        log("\n!!! " + str(e))
        sys.exit(2)
