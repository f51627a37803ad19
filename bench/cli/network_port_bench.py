#!/usr/bin/env python3
"""A network serial port beside a pty, in one run.

1. `tarvo send-file` of a file to `velda-sim --sink` (raw sink mode), once over a pty pair and once
   through `velda-sim --rfc2217` on localhost, the routes taking turns, best of three each: the
   rate the simulator counted, and the ratio of the network rate to the pty rate (target: at
   least 0.8).
2. `tarvo monitor` round trip: a request (GAP_READ_LOCAL_BDA) written on its stdin to its confirm
   printed on its stdout, many times over each route: median and 90th percentile, and the ratio.

Usage: bench/cli/network_port_bench.py [BUILD_DIR=build] [MIB=16] [ROUND_TRIPS=200]
"""
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
MIB = int(sys.argv[2]) if len(sys.argv) > 2 else 16
ROUND_TRIPS = int(sys.argv[3]) if len(sys.argv) > 3 else 200
SIM = os.path.join(BUILD, "sim", "velda-sim")
TARVO = os.path.join(BUILD, "cli", "tarvo")

REQUEST = "02 52 05 00 00 57 03\n"  # GAP_READ_LOCAL_BDA
CONFIRM = "Rx(RAW):  02,43,05,"
ROUTES = [("pty", []), ("rfc2217", ["--rfc2217", "0"])]
RUNS = 3


class Sim:
    """velda-sim in the background; the first line of its output names the port."""

    def __init__(self, extra):
        self.process = subprocess.Popen(
            [SIM, "--quiet", "--no-stdin"] + extra, stdout=subprocess.PIPE, text=True)
        self.port = self.process.stdout.readline().strip()
        if not self.port:
            raise SystemExit("velda-sim did not start")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        out, _ = self.process.communicate(timeout=30)
        return out


def send_file_rate(route_args, path):
    sim = Sim(["--sink"] + route_args)
    start = time.monotonic()
    sent = subprocess.run([TARVO, "send-file", "--port", sim.port, path],
                          capture_output=True, text=True, timeout=600)
    wall = time.monotonic() - start
    # tarvo ends once its last bytes are handed over; over TCP up to some MiB of them may still be
    # on their way. The simulator's rate runs from its first counted byte to its last, so waiting
    # here costs the figure nothing.
    time.sleep(1)
    out = sim.stop()
    if sent.returncode != 0:
        raise SystemExit(f"tarvo send-file failed: {sent.stderr}")
    counted = re.search(r"sink: (\d+) bytes in [0-9.]+ s, (\d+) bytes/s", out)
    if not counted or int(counted.group(1)) != os.path.getsize(path):
        raise SystemExit(f"velda-sim did not count the whole file: {out}")
    return int(counted.group(2)), os.path.getsize(path) / wall


def round_trips(route_args):
    sim = Sim(route_args)
    monitor = subprocess.Popen([TARVO, "monitor", "--port", sim.port, "--raw", "--wait", "0"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    out = monitor.stdout.fileno()
    pending = b""  # read from tarvo's stdout, not yet a whole line
    times = []
    for _ in range(ROUND_TRIPS + 1):
        start = time.monotonic()
        monitor.stdin.write(REQUEST.encode())
        monitor.stdin.flush()
        confirmed = False
        while not confirmed:
            if b"\n" not in pending:
                ready, _, _ = select.select([out], [], [], 10)
                if not ready:
                    raise SystemExit("no confirm within 10 s")
                chunk = os.read(out, 65536)
                if not chunk:
                    raise SystemExit("tarvo monitor ended")
                pending += chunk
                continue
            line, pending = pending.split(b"\n", 1)
            confirmed = line.decode().startswith(CONFIRM)
        times.append(time.monotonic() - start)
    monitor.stdin.close()
    monitor.wait(timeout=30)
    sim.stop()
    times = times[1:]  # the first one also waits for the port to settle
    times.sort()
    return statistics.median(times) * 1000, times[int(len(times) * 0.9)] * 1000


def main():
    with tempfile.NamedTemporaryFile(prefix="tarvo-net-bench-") as data:
        data.write(os.urandom(MIB << 20))
        data.flush()
        # The routes take turns and each keeps its best run, so a burst of load on a shared
        # machine does not decide the ratio.
        rates = {}
        for _ in range(RUNS):
            for name, args in ROUTES:
                counted, wall = send_file_rate(args, data.name)
                best = rates.get(name, (0, 0))
                rates[name] = (max(best[0], counted), max(best[1], wall))
    rtts = {name: round_trips(args) for name, args in ROUTES}

    print(f"tarvo send-file of {MIB} MiB to velda-sim --sink, best of {RUNS} (rate counted by "
          "velda-sim; wall clock of tarvo in brackets)")
    for name, _ in ROUTES:
        counted, wall = rates[name]
        print(f"  {name:8} {counted / 1e6:8.2f} MB/s  ({wall / 1e6:.2f} MB/s)")
    ratio = rates["rfc2217"][0] / rates["pty"][0]
    print(f"  rfc2217 / pty: {ratio:.2f} (target at least 0.80)")
    print(f"tarvo monitor round trip, request to confirm, {ROUND_TRIPS} times")
    for name, _ in ROUTES:
        median, p90 = rtts[name]
        print(f"  {name:8} median {median:6.2f} ms, 90% {p90:6.2f} ms")
    print(f"  rfc2217 / pty (median): {rtts['rfc2217'][0] / rtts['pty'][0]:.2f}")


if __name__ == "__main__":
    main()
