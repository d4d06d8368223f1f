#!/usr/bin/env bash
# Compression time and size of methods 1 to 4 against gzip -6 and single-threaded xz -6, on a text
# corpus and a corpus of system programs, from one run each. Times are CPU seconds (user + system) of
# whole processes, so other work on a shared machine skews them less than wall time would.
#   bash bench/compress_compare.sh [MEGABYTES] [KVR_OPTIONS...]     (default 32)
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for tool in xz gzip; do command -v "$tool" >/dev/null || need+=("$tool"); done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xz-utils gzip
fi
[ -x /usr/bin/time ] || { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q time; }
kvr=$PWD/build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
mb=${1:-32}
shift || true
opts=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same corpora as compare.sh.
source bench/corpora.sh
write_corpora "$work" "$mb"

# cpu OUTPUT COMMAND...: runs COMMAND with stdout to OUTPUT, prints its user + system seconds.
cpu() {
  local out=$1
  shift
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" > "$out"
  python3 -c "u, s = open('$work/time').read().split()[-2:]; print(f'{float(u) + float(s):.2f}')"
}
ratio() { python3 -c "print(f'{$1/$2:.2f}')"; }

printf '%-7s %6s | %-10s %7s %7s | %-31s | %s\n' corpus MiB command seconds MB "time vs gzip -6, xz -6 -T1" \
  "size vs gzip -6, xz -6"
for corpus in text binary; do
  f="$work/$corpus"
  mib=$(python3 -c "print(f'{$(stat -c %s "$f")/1048576:.1f}')")
  tg=$(cpu "$f.gz" gzip -6 -c "$f")
  tx=$(cpu "$f.xz" xz -6 -T1 -c "$f")
  sg=$(stat -c %s "$f.gz")
  sx=$(stat -c %s "$f.xz")
  for row in "gzip -6:$tg:$sg" "xz -6 -T1:$tx:$sx"; do
    IFS=: read -r name t s <<< "$row"
    printf '%-7s %6s | %-10s %7s %7.2f | %13s %17s | %13s %8s\n' "$corpus" "$mib" "$name" "$t" \
      "$(python3 -c "print($s/1e6)")" "$(ratio "$t" "$tg")" "$(ratio "$t" "$tx")" "$(ratio "$s" "$sg")" \
      "$(ratio "$s" "$sx")"
  done
  for m in 1 2 3 4; do
    rm -f "$work/$corpus.kvr"
    t=$(cd "$work" && cpu /dev/null "$kvr" a -m "$m" "${opts[@]}" "$corpus.kvr" "$corpus")
    s=$(stat -c %s "$work/$corpus.kvr")
    printf '%-7s %6s | %-10s %7s %7.2f | %13s %17s | %13s %8s\n' "$corpus" "$mib" "kvr -m $m" "$t" \
      "$(python3 -c "print($s/1e6)")" "$(ratio "$t" "$tg")" "$(ratio "$t" "$tx")" "$(ratio "$s" "$sg")" \
      "$(ratio "$s" "$sx")"
  done
done
