#!/usr/bin/env bash
# Method 6 on text against xz -9: packed size as a ratio, and decode speed of `kvr t` against
# `xz -d` (whole processes, nothing written). The text is the first MEGABYTES MiB of the system's C
# headers in sorted order, the standard text input of the project's benchmarks.
#   bash bench/ppm_compare.sh [MEGABYTES] [ORDER] [MEMORY]
set -euo pipefail
cd "$(dirname "$0")/.."
kvr=$PWD/build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
mb=${1:-32}
order=${2:-16}
memory=${3:-64m}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find /usr/include -type f -name '*.h' | sort | xargs cat 2>/dev/null | head -c $((mb << 20)) > "$work/text.bin" || true
size=$(stat -c %s "$work/text.bin")
(cd "$work" && "$kvr" a -m 6 --order "$order" --mem "$memory" text.kvr text.bin >/dev/null)
xz -9 -k -c "$work/text.bin" > "$work/text.xz"
seconds() {  # best of three runs
  python3 - "$@" <<'PY'
import subprocess, sys, time
best = None
for _ in range(3):
    t = time.perf_counter()
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
    d = time.perf_counter() - t
    best = d if best is None or d < best else best
print(best)
PY
}
tk=$(seconds "$kvr" t "$work/text.kvr")
tx=$(seconds xz -d -c "$work/text.xz")
kvrSize=$(stat -c %s "$work/text.kvr")
xzSize=$(stat -c %s "$work/text.xz")
python3 - <<PY
size, k, x, tk, tx = $size, $kvrSize, $xzSize, $tk, $tx
print(f"text {size / 1048576:.1f} MiB, method 6 order $order memory $memory")
print(f"  size: kvr {k} ({100 * k / size:.1f} %), xz -9 {x} ({100 * x / size:.1f} %), kvr/xz {k / x:.3f}")
print(f"  decode: kvr t {size / 1e6 / tk:.1f} MB/s, xz -d {size / 1e6 / tx:.1f} MB/s, kvr/xz speed {tx / tk:.2f}")
PY
