#!/usr/bin/env python3
"""Process start to main window painted, and peak RSS: the program, whose main window shows only
after the update check against the stand-in of the remote side, against a bare window with the
same widgets, same platform plugin, alternating in one run.

Usage: start_bench.py PATH/TO/app_start_driver PATH/TO/ftq_standin [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time


def one_start(driver, side, base):
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    start = time.monotonic_ns()
    proc = subprocess.Popen([driver, side, base], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    out = proc.stdout.read().split()
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0 or len(out) != 2:
        sys.exit(f"{side} run failed (status {status})")
    painted_ms = (int(out[0]) - start) / 1e6
    return painted_ms, usage.ru_maxrss / 1024


def start_standin(path):
    """The stand-in, up to date, on a free loopback port; returns it and its address."""
    proc = subprocess.Popen([path, "--scenario", "current"], stdout=subprocess.PIPE, text=True)
    words = proc.stdout.readline().split()
    if len(words) != 2 or words[0] != "port":
        proc.kill()
        sys.exit("the stand-in did not start")
    return proc, f"http://127.0.0.1:{words[1]}"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    driver, standin_path = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    standin, base = start_standin(standin_path)
    try:
        one_start(driver, "bare", base)  # warm the file cache
        one_start(driver, "app", base)
        results = {"bare": [], "app": []}
        for _ in range(runs):
            for side in ("bare", "app"):
                results[side].append(one_start(driver, side, base))
    finally:
        standin.terminate()
        standin.wait()

    def median(side, i):
        return statistics.median(r[i] for r in results[side])

    def spread(side, i):
        values = [r[i] for r in results[side]]
        return min(values), max(values)

    print(f"{'side':6} {'painted ms: median (min-max)':>30} {'peak RSS MiB: median':>22}")
    for side in ("bare", "app"):
        low, high = spread(side, 0)
        print(f"{side:6} {median(side, 0):12.1f} ({low:6.1f}-{high:6.1f}) {median(side, 1):22.1f}")
    ratios = sorted(a[0] / b[0] for a, b in zip(results["app"], results["bare"]))
    time_ratio = median("app", 0) / median("bare", 0)
    rss_ratio = median("app", 1) / median("bare", 1)
    print(f"ratio  {time_ratio:12.2f} (pairs {ratios[0]:.2f}-{ratios[-1]:.2f}) "
          f"{rss_ratio:16.2f}   (targets: time <= 1.50 with the update check, RSS <= 1.30)")


if __name__ == "__main__":
    main()
