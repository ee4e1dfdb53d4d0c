#!/usr/bin/env python3
"""Summarises a --frame-stats file: frames, the share over the 60 fps budget, the seconds whose
own work missed it, the worst frame, the render scales used and how often they changed, and the
memory curve (a sample every `--every` seconds plus the peak).

    bench/frame_stats_summary.py run.stats [--every 60] [--skip 2]
"""
import argparse
import statistics
import sys

BUDGET_MS = 1000.0 / 60.0


def read(path):
    seconds = []
    with open(path) as f:
        for line in f:
            fields = dict(kv.split("=", 1) for kv in line.split() if "=" in kv)
            if "t" not in fields:
                continue
            seconds.append({k: float(v) for k, v in fields.items()})
    return seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("stats")
    ap.add_argument("--every", type=int, default=60, help="seconds between memory samples")
    ap.add_argument("--skip", type=int, default=0, help="leading seconds left out of the frame figures")
    args = ap.parse_args()
    all_seconds = read(args.stats)
    if not all_seconds:
        sys.exit("no frame-stats lines in " + args.stats)
    seconds = [s for s in all_seconds if s["t"] > args.skip] or all_seconds
    frames = sum(s["fps"] for s in seconds)
    print(f"seconds {len(all_seconds)}, frames {int(frames)} (figures from t>{args.skip})")
    if all("over" in s for s in seconds):
        over = sum(s["over"] for s in seconds)
        print(f"frames over {BUDGET_MS:.1f} ms: {int(over)} ({100.0 * over / max(1, frames):.2f} %)")
        # The loop paces itself to about 62 frames a second, so the time between presents sits
        # near 16.1 ms and a sleep woken a millisecond late already crosses the budget: a second
        # counts as missed when a frame's own work ran past it.
        missed = sum(1 for s in seconds if s["over"] > 0)
        print(f"seconds with a frame over the budget: {missed} ({100.0 * missed / len(seconds):.1f} %)")
    else:
        missed = sum(1 for s in seconds if s["p99"] > BUDGET_MS)
        print(f"seconds whose p99 missed the budget: {missed} ({100.0 * missed / len(seconds):.1f} %)")
    print(f"median of the seconds' p50 {statistics.median(s['p50'] for s in seconds):.1f} ms, "
          f"of their p99 {statistics.median(s['p99'] for s in seconds):.1f} ms, "
          f"worst frame {max(s['max'] for s in seconds):.1f} ms, mean fps {frames / len(seconds):.1f}")
    print("main thread per frame (means): step %.2f  walk %.2f  submit %.2f ms" %
          tuple(statistics.mean(s[k] for s in seconds) for k in ("step", "walk", "submit")))
    scales = {}
    for s in seconds:
        scales[s["scale"]] = scales.get(s["scale"], 0) + 1
    print("render scale (seconds): " + ", ".join(f"{k:.2f}: {v} ({100.0 * v / len(seconds):.1f} %)"
                                                for k, v in sorted(scales.items())))
    # How settled the choice is: its changes after the first 20 s (its start-up), a minute.
    settled = [s for s in seconds if s["t"] > 20]
    changes = sum(1 for a, b in zip(settled, settled[1:]) if a["scale"] != b["scale"])
    minutes = max(1, len(settled)) / 60.0
    print(f"scale changes after 20 s: {changes} ({changes / minutes:.2f} a minute); "
          f"seconds below 0.5: {sum(1 for s in seconds if s['scale'] < 0.5)}")
    mem = [(int(s["t"]), s["mem"]) for s in all_seconds if "mem" in s]
    if mem:
        curve = [f"{t}s:{m:.0f}" for t, m in mem if t == mem[0][0] or t % args.every == 0] + [
            f"end {mem[-1][0]}s:{mem[-1][1]:.0f}"]
        peak = max(mem, key=lambda x: x[1])
        print("memory MB: " + " ".join(curve) + f"  (peak {peak[1]:.0f} at {peak[0]}s)")


if __name__ == "__main__":
    main()
