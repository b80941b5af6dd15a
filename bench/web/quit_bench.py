#!/usr/bin/env python3
"""Time from the quit request to the process's end: with a request waiting for a server that
never answers, against the same quit with no request in flight, alternating in one run.

Usage: quit_bench.py PATH/TO/web_quit_driver [RUNS]
"""
import os
import random
import socket
import statistics
import subprocess
import sys
import time


def one_quit(driver, delay_ms, url):
    proc = subprocess.Popen([driver, str(delay_ms)] + ([url] if url else []),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = proc.stdout.read().split()
    os.waitpid(proc.pid, 0)
    ended = time.monotonic_ns()
    if len(out) != 1:
        sys.exit("driver run failed")
    return (ended - int(out[0])) / 1e6


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    driver = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    # Listens and never accepts: the kernel takes the connection and the request, nobody answers.
    stalled = socket.socket()
    stalled.bind(("127.0.0.1", 0))
    stalled.listen(64)
    url = f"http://127.0.0.1:{stalled.getsockname()[1]}/stall"
    sides = {"idle": None, "in flight": url}
    for target in sides.values():
        one_quit(driver, 200, target)  # warm the file cache
    results = {side: [] for side in sides}
    for _ in range(runs):
        # A transfer looks at its cancel flag every 50 ms: the quit falls anywhere in between.
        delay_ms = random.randint(200, 249)
        for side, target in sides.items():
            results[side].append(one_quit(driver, delay_ms, target))

    print(f"{'side':10} {'median ms':>10} {'min ms':>8} {'max ms':>8}")
    for side, times in results.items():
        print(f"{side:10} {statistics.median(times):10.1f} {min(times):8.1f} {max(times):8.1f}")
    ratio = statistics.median(results["in flight"]) / statistics.median(results["idle"])
    print(f"ratio in flight / idle: {ratio:.2f}")


if __name__ == "__main__":
    main()
