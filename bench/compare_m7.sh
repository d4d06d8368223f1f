#!/usr/bin/env bash
# Method 7 against xz and zstd on two corpora of C headers and of system programs and libraries, from
# one run each: decode time (`kvr t` on a -m 7 archive against `xz -dc` and `zstd -dc`, whole
# processes, nothing written), packed size against xz -6, xz -9 and zstd -19, compression time against
# xz -9, and -m 4 size and time against zstd -19. Ratios above 1 mean kvr is slower or larger.
#   bash bench/compare_m7.sh [MEGABYTES] [KVR_OPTIONS...]     (default 32, "-m 7 --dict 32m")
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for tool in hyperfine zstd xz; do command -v "$tool" >/dev/null || need+=("$tool"); done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    hyperfine zstd xz-utils
fi
kvr=$PWD/build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
mb=${1:-32}
shift || true
opts=("$@")
[ ${#opts[@]} -gt 0 ] || opts=(-m 7 --dict 32m)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source bench/corpora.sh
write_header_corpora "$work" "$mb"

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); python3 -c "print($e-$s)"; }
ratio() { python3 -c "print(f'{$1/$2:.3f}')"; }

printf '%-7s %6s | %-23s | %-23s | %-17s | %-15s\n' corpus MiB "decode kvr/xz kvr/zstd" \
  "size kvr/xz6 /xz9 /zstd19" "ctime kvr/xz9" "m4 size,time/zstd19"
for corpus in text binary; do
  f="$work/$corpus"
  size=$(stat -c %s "$f")
  tk=$(cd "$work" && seconds "$kvr" a "${opts[@]}" -f "$corpus.kvr" "$corpus")
  tx9=$(seconds sh -c "xz -9 -k -c '$f' > '$f.xz9'")
  xz -6 -k -c "$f" > "$f.xz6"
  tz=$(seconds sh -c "zstd -q -19 -c '$f' > '$f.zst'")
  t4=$(cd "$work" && seconds "$kvr" a -m 4 --dict 4m -f "$corpus.m4.kvr" "$corpus")
  hyperfine -N -w 1 -r 5 --export-json "$work/$corpus.json" \
    "$kvr t $f.kvr" "xz -dc $f.xz9" "zstd -q -dc $f.zst" >/dev/null 2>&1 ||
    hyperfine -w 1 -r 5 --export-json "$work/$corpus.json" \
      "$kvr t $f.kvr > /dev/null" "xz -dc $f.xz9 > /dev/null" "zstd -q -dc $f.zst > /dev/null" >/dev/null
  read -r dk dx dz < <(python3 -c "import json; r=json.load(open('$work/$corpus.json'))['results']; print(*[x['mean'] for x in r])")
  sk=$(stat -c %s "$f.kvr"); s6=$(stat -c %s "$f.xz6"); s9=$(stat -c %s "$f.xz9"); sz=$(stat -c %s "$f.zst")
  s4=$(stat -c %s "$f.m4.kvr")
  printf '%-7s %6.1f | %11s %11s | %7s %7s %7s | %17s | %7s %7s\n' "$corpus" "$(python3 -c "print($size/1048576)")" \
    "$(ratio "$dk" "$dx")" "$(ratio "$dk" "$dz")" "$(ratio "$sk" "$s6")" "$(ratio "$sk" "$s9")" \
    "$(ratio "$sk" "$sz")" "$(ratio "$tk" "$tx9")" "$(ratio "$s4" "$sz")" "$(ratio "$t4" "$tz")"
  printf '        seconds: kvr t %.2f, xz -dc %.2f, zstd -dc %.2f; kvr a %.1f, xz -9 %.1f, zstd -19 %.1f, kvr -m 4 %.1f\n' \
    "$dk" "$dx" "$dz" "$tk" "$tx9" "$tz" "$t4"
done
