#!/usr/bin/env bash
# tarvo decode on a 64 MiB capture, raw and interpreted, beside xxd (a standard hex dumper doing
# comparable work) on the same file, in one run. Best of three runs each; output goes to /dev/null.
# Usage: bench/cli/decode_vs_xxd.sh [BUILD_DIR=build] [MiB=64]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
mib=${2:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
capture=$work/capture.bin
"$build/bench/bench_make_capture" "$capture" "$mib"
tarvo=$build/cli/tarvo

best_of_three() {
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    best=$(python3 -c "t=$end-$start; b='$best'; print(t if not b or t < float(b) else b)")
  done
  echo "$best"
}

raw=$(best_of_three "$tarvo" decode --raw "$capture")
interpreted=$(best_of_three "$tarvo" decode --defs "$root/data" "$capture")
xxd_time=$(best_of_three xxd "$capture")

python3 - "$mib" "$raw" "$interpreted" "$xxd_time" <<'PY'
import sys
mib, raw, interp, xxd = int(sys.argv[1]), *map(float, sys.argv[2:])
mb = mib * 1048576 / 1e6
print(f"{'program':<28}{'seconds':>10}{'MB/s':>10}{'speed vs xxd':>14}")
for name, t in (("tarvo decode --raw", raw), ("tarvo decode (interpreted)", interp), ("xxd", xxd)):
    print(f"{name:<28}{t:>10.3f}{mb / t:>10.1f}{xxd / t:>13.2f}x")
print(f"target: tarvo decode --raw at least as fast as xxd -> {'met' if raw <= xxd else 'NOT met'}")
PY
