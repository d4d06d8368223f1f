#!/usr/bin/env bash
# Whole-process comparison of method 4 with gzip, zstd and xz on three corpora (text, binary,
# incompressible): decode speed in MB/s of output (kvr t / gzip -d / zstd -d, nothing written) and
# compressed size as a ratio. Prints one table; needs the default preset built.
#   bash bench/compare.sh [MEGABYTES]
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for tool in hyperfine zstd xz gzip; do command -v "$tool" >/dev/null || need+=("$tool"); done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    hyperfine zstd xz-utils gzip
fi
kvr=build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
mb=${1:-32}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Text: documentation and licences shipped with the system; binary: system programs; random bytes.
source bench/corpora.sh
write_corpora "$work" "$mb"
head -c $((mb << 20)) /dev/urandom > "$work/random"

printf '%-8s %10s | %9s %9s %9s | %8s %8s %8s %8s | %s\n' corpus MiB kvr-MB/s gzip-MB/s zstd-MB/s \
  kvr% gzip9% xz6% zstd% "kvr/gzip speed"
for corpus in text binary random; do
  f="$work/$corpus"
  size=$(stat -c %s "$f")
  (cd "$work" && "$OLDPWD/$kvr" a -m 4 --dict 4m "$corpus.kvr" "$corpus" >/dev/null)
  gzip -9 -k -c "$f" > "$f.gz"
  xz -6 -k -c "$f" > "$f.xz"
  zstd -q -19 -c "$f" > "$f.zst"
  hyperfine -N -w 1 -r 5 --export-json "$work/$corpus.json" \
    "$kvr t $f.kvr" "gzip -d -c $f.gz" "zstd -q -d -c $f.zst" >/dev/null 2>&1 ||
    hyperfine -w 1 -r 5 --export-json "$work/$corpus.json" \
      "$kvr t $f.kvr > /dev/null" "gzip -d -c $f.gz > /dev/null" "zstd -q -d -c $f.zst > /dev/null" >/dev/null
  read -r tk tg tz < <(python3 -c "import json,sys; r=json.load(open('$work/$corpus.json'))['results']; print(*[x['mean'] for x in r])")
  pct() { python3 -c "print(f'{100*$(stat -c %s "$1")/$size:.1f}')"; }
  speed() { python3 -c "print(f'{$size/1e6/$1:.0f}')"; }
  printf '%-8s %10.1f | %9s %9s %9s | %8s %8s %8s %8s | %.2f\n' "$corpus" "$(python3 -c "print($size/1048576)")" \
    "$(speed "$tk")" "$(speed "$tg")" "$(speed "$tz")" \
    "$(pct "$f.kvr")" "$(pct "$f.gz")" "$(pct "$f.xz")" "$(pct "$f.zst")" "$(python3 -c "print($tg/$tk)")"
done
