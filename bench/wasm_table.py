"""The WebAssembly package against the native library at 1920x1080: reads
erasefx_bench's JSON (run at the plain vector level) and the lines of
bench/wasm_bench.mjs, and prints per renderer the native and the wasm
milliseconds per frame (each the mean over positions 10, 20 and 30 of 40 of
the fastest repetition) and their ratio, for frames in the module's memory
and for frames copied in and out. The packed DoorWay and CrossZoom, and
the planar CrossZoom, are compared with their native runs on one thread
(table-serial), since the module has one.

    python3 bench/wasm_table.py NATIVE_JSON WASM_LINES [--markdown]
"""
import json
import sys
from collections import defaultdict


def loose(name):
    return "".join(c for c in name.lower() if c not in " _-")


def native_times(path):
    times = defaultdict(list)
    for case in json.load(open(path))["benchmarks"]:
        if case.get("aggregate_name") != "min":
            continue
        kind, transition, format_, geometry, _position = case["run_name"].split("/")[:5]
        if geometry != "1920x1080":
            continue
        scale = {"ms": 1, "us": 1e-3, "ns": 1e-6}[case["time_unit"]]
        times[(kind, loose(transition), format_)].append(case["real_time"] * scale)
    return {key: sum(v) / len(v) for key, v in times.items()}


def main():
    native = native_times(sys.argv[1])
    markdown = "--markdown" in sys.argv
    rows = []
    for line in open(sys.argv[2]):
        case = json.loads(line)
        key = (loose(case["transition"]), case["format"])
        serial = ("table-serial",) + key
        one_thread = serial in native
        native_ms = native[serial] if one_thread else native[("table",) + key]
        rows.append((case["transition"], case["format"] + (" (1 thread)" if one_thread else ""),
                     native_ms, case["ms"], case["ms"] / native_ms,
                     case["copiedMs"], case["copiedMs"] / native_ms))
    header = ("renderer", "format", "native plain ms", "wasm ms", "wasm / native",
              "copied ms", "copied / native")
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for name, format_, n, w, r, c, cr in rows:
            print(f"| {name} | {format_} | {n:.2f} | {w:.2f} | {r:.2f}x | {c:.2f} | {cr:.2f}x |")
    else:
        print(f"{header[0]:16} {header[1]:20} {header[2]:>16} {header[3]:>9} {header[4]:>14}"
              f" {header[5]:>10} {header[6]:>16}")
        for name, format_, n, w, r, c, cr in rows:
            print(f"{name:16} {format_:20} {n:16.2f} {w:9.2f} {r:13.2f}x {c:10.2f} {cr:15.2f}x")
    worst = max(rows, key=lambda row: row[4])
    print(f"\nslowest relative to native: {worst[0]} {worst[1]}, {worst[4]:.2f}x")


if __name__ == "__main__":
    main()
