#!/usr/bin/env bash
# End-to-end receive: velda-sim floods the smallest frames it floods (SPP_INCOMING_DATA with a 3-byte
# payload, 10 bytes a frame) over a pty as fast as the pty takes them, while `tarvo monitor` logs
# them with interpretation on. Prints frames per second, lost frames, CPU seconds per 1000 frames
# and the flood's rate as a multiple of a 921600 bit/s UART.
# Usage: bench/cli/monitor_flood.sh [BUILD_DIR=build] [FRAMES=200000]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
frames=${2:-200000}
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/sim.out"
"$build/sim/velda-sim" --flood "$frames" --flood-size 3 --quiet --no-stdin >"$work/sim.out" 2>/dev/null &
sim_pid=$!
exec 3<"$work/sim.out"
read -r port <&3
cat <&3 >/dev/null &

# GAP_READ_LOCAL_BDA starts the flood. The monitor's closing wait is long enough for any receiver
# of at least 10,000 frames per second; the rate is taken from the first and last frame logged.
wait_ms=$((2000 + frames / 10))
/usr/bin/time -f "%U %S" -o "$work/cpu" "$build/cli/tarvo" monitor --port "$port" --no-cts \
  --defs "$root/data" --wait "$wait_ms" <<<"02 52 05 00 00 57 03" 2>"$work/err" |
  python3 -c '
import sys, time
first = last = None
count = 0
for line in sys.stdin:
    if "SPP_INCOMING_DATA" in line:
        last = time.monotonic()
        first = first or last
        count += 1
print(count, (last - first) if count > 1 else 0.0)
' >"$work/result"

python3 - "$frames" $(cat "$work/result") $(cat "$work/cpu") <<'PY'
import sys
frames, received = int(sys.argv[1]), int(sys.argv[2])
elapsed, user, system = max(float(sys.argv[3]), 1e-9), float(sys.argv[4]), float(sys.argv[5])
rate = received / elapsed
bits = received * 10 * 10  # 10 bytes a frame, 10 bits a byte on a UART
print(f"frames sent {frames}, logged {received}, lost {frames - received} (target 0)")
print(f"frames per second: {rate:,.0f}")
print(f"CPU seconds per 1000 frames (tarvo monitor, whole run): {(user + system) / max(received, 1) * 1000:.4f}")
print(f"flood rate: {bits / elapsed:,.0f} bit/s = {bits / elapsed / 921600:.2f} x 921600 bit/s")
PY
