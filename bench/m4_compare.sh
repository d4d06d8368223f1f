#!/usr/bin/env bash
# -m 4 against zstd -19 and xz -6 on 32 MiB of C headers and of system programs and libraries: packed
# size and CPU seconds (user + system of the whole process; the minimum and the median of several
# runs, as the machine is shared), each as a ratio kvr/other (above 1: kvr larger or slower).
#   bash bench/m4_compare.sh [MEGABYTES] [RUNS] [KVR_OPTIONS...]   (default 32, 3, "-m 4 --dict 4m")
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for tool in zstd xz; do command -v "$tool" >/dev/null || need+=("$tool"); done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends zstd xz-utils
fi
kvr=${KVR:-$PWD/build/default/tools/kvr}  # KVR=path measures another build
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
mb=${1:-32}
runs=${2:-3}
shift 2 || shift $# || true
opts=("$@")
[ ${#opts[@]} -gt 0 ] || opts=(-m 4 --dict 4m)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same corpora as compare_m7.sh.
source bench/corpora.sh
write_header_corpora "$work" "$mb"

# CPU seconds (user + system) of one command and its children; its output goes to the file named first.
cpu() {
  python3 - "$@" <<'EOF'
import resource, subprocess, sys
with open(sys.argv[1], "wb") as out:
    subprocess.run(sys.argv[2:], stdout=out, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{r.ru_utime + r.ru_stime:.2f}")
EOF
}

printf '%-7s | %-21s | %-33s | %-33s\n' corpus "kvr size, CPU s" "vs zstd -19: size, CPU min, med" \
  "vs xz -6: size, CPU min, med"
for corpus in text binary; do
  f="$work/$corpus"
  tk=() tz=() tx=()
  for _ in $(seq "$runs"); do
    tz+=("$(cpu "$f.zst" zstd -q -19 -c "$f")")
    tx+=("$(cpu "$f.xz" xz -6 -c "$f")")
    rm -f "$f.kvr"
    tk+=("$(cpu /dev/null "$kvr" a "${opts[@]}" -f "$f.kvr" "$f")")
  done
  python3 - "$corpus" "$(stat -c %s "$f.kvr")" "$(stat -c %s "$f.zst")" "$(stat -c %s "$f.xz")" \
    "${tk[*]}" "${tz[*]}" "${tx[*]}" <<'EOF'
import statistics, sys
corpus, sk, sz, sx = sys.argv[1], *map(int, sys.argv[2:5])
tk, tz, tx = ([float(v) for v in a.split()] for a in sys.argv[5:8])
def vs(size, times):
    return (f"{sk / size:5.3f}, {min(tk) / min(times):5.3f}, "
            f"{statistics.median(tk) / statistics.median(times):5.3f}")
print(f"{corpus:7} | {sk:10,} {min(tk):5.1f} s | {vs(sz, tz):33} | {vs(sx, tx):33}")
print(f"        CPU s: kvr {tk}, zstd -19 {tz}, xz -6 {tx}")
EOF
done
