#!/usr/bin/env python3
"""Prints the table of a benchmark run from its JSON output.

    bench_table.py RUN.json [--markdown]

One row per renderer, format and geometry: the time per frame at the three
positions, the worst ratio to the two-reads-one-write baseline and to the
one-frame copy, the cost per pixel, and the renderer's target at 1920 x 1080
with whether this run meets it. Then the baselines and the speed-ups of the
parallel paths.
"""
import json
import sys
from collections import OrderedDict

TARGET_GEOMETRY = "1920x1080"

# Renderers that only copy rows or runs, and those that blend or shade per
# sample; the ratio is to the two-reads-one-write baseline.
ROW_COPY = {"Erase_slide", "Bar", "Drop", "Blind", "Push", "Wind", "Roll"}
PER_SAMPLE = {"Erase", "Linear Wipe", "Flash", "Roll_right_top", "Turn"}
PARALLEL = {"DoorWay", "CrossZoom"}
PARALLEL_FACTOR = 0.6  # speed-up of at least 0.6 x cores ...
PARALLEL_MIN_CORES = 4  # ... on a machine with 4 or more cores
# Renderers with a ratio target of their own: (class name, limit). The
# packed ones are timed with the default worker threads.
OWN_TARGETS = {
    ("DoorWay", "planar"): ("door way", 15.0),
    ("DoorWay", "packed"): ("door way", 1.5),
    ("CrossZoom", "planar"): ("zoom blur", 150.0),
    ("CrossZoom", "packed"): ("zoom blur", 6.0),
}


def target_of(transition, fmt):
    """(class name, limit of the ratio or None)."""
    if (transition, fmt) in OWN_TARGETS:
        return OWN_TARGETS[(transition, fmt)]
    if transition in ROW_COPY or (transition.startswith("MoveRect") and fmt == "packed"):
        return "row copy", 1.5
    if transition in PER_SAMPLE or (transition.startswith("MoveRect") and fmt == "planar"):
        return "per sample", 3.0
    if transition in PARALLEL and fmt == "packed":
        return "parallel", None
    if transition in PARALLEL:
        return "report", None
    return "-", None


def representative_runs(benchmarks):
    """One figure set per case: the fastest of its repetitions when there
    are any (interference only adds time), else the mean of the plain
    runs."""
    plain, fastest = OrderedDict(), {}
    for run in benchmarks:
        # The case name without the library's suffixes (/min_time:..., /real_time).
        name = "/".join(part for part in run["run_name"].split("/")
                        if part != "real_time" and not part.startswith("min_time:"))
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "min":
                fastest[name] = run
                plain.setdefault(name, [])
        elif not run.get("error_occurred"):
            plain.setdefault(name, []).append(run)
    chosen = OrderedDict()
    for name, runs in plain.items():
        if name in fastest:
            chosen[name] = fastest[name]
            continue
        if not runs:
            continue
        merged = dict(runs[0])
        for key in ("real_time", "x_2r1w", "x_copy", "ns_per_pixel", "speedup",
                    "bytes_per_second"):
            values = [r[key] for r in runs if key in r]
            if values:
                merged[key] = sum(values) / len(values)
        chosen[name] = merged
    return chosen


def ms(run):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    return run["real_time"] * scale


class Table:
    def __init__(self, markdown):
        self.markdown = markdown

    def title(self, text):
        print(f"**{text}**\n" if self.markdown else text)

    def print(self, header, rows):
        cells = [header] + [[str(c) for c in row] for row in rows]
        if self.markdown:
            print("| " + " | ".join(header) + " |")
            print("|" + "|".join("---" for _ in header) + "|")
            for row in cells[1:]:
                print("| " + " | ".join(row) + " |")
        else:
            widths = [max(len(row[i]) for row in cells) for i in range(len(header))]
            for n, row in enumerate(cells):
                print("  ".join(c.ljust(w) for c, w in zip(row, widths)).rstrip())
                if n == 0:
                    print("  ".join("-" * w for w in widths))
        print()


def main(argv):
    paths = [a for a in argv[1:] if not a.startswith("--")]
    markdown = "--markdown" in argv
    if len(paths) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(paths[0]) as handle:
        data = json.load(handle)
    context = data["context"]
    cores = int(context.get("cores") or context.get("num_cpus") or 0)
    threads = context.get("parallel_threads", "?")
    runs = representative_runs(data["benchmarks"])
    table = Table(markdown)

    print(f"Machine: {cores} cores, {context.get('num_cpus')} CPUs at "
          f"{context.get('mhz_per_cpu')} MHz; parallel loop: {threads} threads "
          f"({context.get('parallel_framework', '?')}); "
          f"run {context.get('date')}")
    print()
    present = int(context.get("renderers_present", 0))
    missing = [m for m in context.get("renderers_missing", "").split(", ") if m]
    print(f"Renderers present: {present} of {present + len(missing)}"
          + (f" (missing: {', '.join(missing)})" if missing else ""))
    print()

    baselines, renderers, serial = [], OrderedDict(), {}
    for name, run in runs.items():
        parts = name.split("/")
        if parts[0] == "baseline":
            baselines.append((parts, run))
        elif parts[0].endswith("-serial"):
            serial["/".join([parts[0].removesuffix("-serial")] + parts[1:])] = run
        else:
            path, transition, fmt, geometry, position = parts
            renderers.setdefault((path, transition, fmt, geometry), OrderedDict())[position] = (name, run)

    rows = []
    for (path, kind, fmt, geometry), run in [((p[1], p[1], p[2], p[3]), r) for p, r in baselines]:
        gbps = run.get("bytes_per_second", 0) / 1e9
        rows.append([f"{kind} ({'read two, write one' if kind == '2r1w' else 'memcpy'})",
                     fmt, geometry, f"{ms(run):.3f}", f"{gbps:.1f}"])
    table.title("Baselines")
    table.print(["baseline", "format", "geometry", "ms/frame", "GB/s moved"], rows)

    rows, misses = [], 0
    for (path, transition, fmt, geometry), positions in renderers.items():
        times = [f"{ms(run):.3f}" for _, run in positions.values()]
        worst = max(positions.values(), key=lambda item: item[1].get("x_2r1w", 0))[1]
        klass, limit = target_of(transition, fmt)
        if path != "table":
            # An adapter's line shows its cost beside the renderer's own.
            klass, limit = "adapter", None
        label = transition if path == "table" else f"{path}: {transition}"
        verdict = "-"
        if geometry == TARGET_GEOMETRY:
            if limit is not None:
                verdict = "yes" if worst["x_2r1w"] <= limit else "NO"
                misses += verdict == "NO"
            elif klass == "parallel":
                verdict = "see speed-ups"
            elif klass == "report":
                verdict = f"{worst['ns_per_pixel']:.2f} ns/px"
            elif klass == "adapter":
                own = renderers.get(("table", transition, fmt, geometry))
                if own:
                    extra = max(ms(run) for _, run in positions.values()) - max(
                        ms(run) for _, run in own.values())
                    verdict = f"+{max(extra, 0.0):.2f} ms"
        target = f"<= {limit:g}x" if limit is not None else klass
        rows.append([label, fmt, geometry, " / ".join(times),
                     f"{worst.get('x_2r1w', 0):.2f}", f"{worst.get('x_copy', 0):.2f}",
                     f"{worst.get('ns_per_pixel', 0):.3f}", klass, target, verdict])
    table.title("Renderers (ms/frame at positions 0.25 / 0.50 / 0.75; ratios and "
                "ns/pixel at the slowest position; target checked at 1920x1080)")
    table.print(["renderer", "format", "geometry", "ms/frame", "x 2r1w", "x copy",
                 "ns/pixel", "class", "target", "meets"], rows)

    rows = []
    goal = PARALLEL_FACTOR * cores
    for key, run in serial.items():
        _, transition, fmt, geometry, position = key.split("/")
        parallel = runs.get(key)
        if parallel is None:
            continue
        speedup = ms(run) / ms(parallel) if ms(parallel) > 0 else 0
        verdict = "-"
        if geometry == TARGET_GEOMETRY:
            if (transition, fmt) in OWN_TARGETS:
                # Held to its ratio in the renderers' table instead: a fast
                # serial path lowers the speed-up without slowing anything.
                verdict = "ratio target"
            elif cores < PARALLEL_MIN_CORES:
                verdict = f"n/a (< {PARALLEL_MIN_CORES} cores)"
            else:
                verdict = "yes" if speedup >= goal else "NO"
                misses += verdict == "NO"
        rows.append([transition, fmt, geometry, position, f"{ms(run):.3f}",
                     f"{ms(parallel):.3f}", f"{speedup:.2f}", str(threads), verdict])
    table.title(f"Parallel paths (target at {TARGET_GEOMETRY}: speed-up >= "
                f"{PARALLEL_FACTOR} x {cores} cores = {goal:.1f})")
    if rows:
        table.print(["renderer", "format", "geometry", "position", "serial ms",
                     "parallel ms", "speed-up", "threads", "meets"], rows)
    else:
        print("(no parallel renderer in the table yet)\n")
    print(f"Targets missed at {TARGET_GEOMETRY}: {misses}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
