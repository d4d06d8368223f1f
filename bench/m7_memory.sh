#!/usr/bin/env bash
# Peak memory (maximum resident set) and CPU seconds of `kvr a -m 7` at some levels on given files, to
# check that memory follows the dictionary and not the file's size.
#   bash bench/m7_memory.sh FILE... [-- LEVEL...]     (levels default to 7 and 9; add --dict with KVR_OPTS)
set -euo pipefail
cd "$(dirname "$0")/.."
kvr=$PWD/build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q time; }
files=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do files+=("$1"); shift; done
[ $# -gt 0 ] && shift
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(7 9)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-24s %6s %5s | %9s %10s %12s\n' file MiB level seconds "peak MiB" "packed MB"
for f in "${files[@]}"; do
  mib=$(python3 -c "print(f'{$(stat -c %s "$f")/1048576:.1f}')")
  for level in "${levels[@]}"; do
    rm -f "$work/out.kvr"
    # shellcheck disable=SC2086
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$kvr" a -m 7 --level "$level" ${KVR_OPTS:-} "$work/out.kvr" "$f" >/dev/null
    read -r user sys peak < "$work/time"
    printf '%-24s %6s %5s | %9s %10s %12s\n' "$(basename "$f")" "$mib" "$level" \
      "$(python3 -c "print(f'{$user + $sys:.2f}')")" "$(python3 -c "print(f'{$peak/1024:.1f}')")" \
      "$(python3 -c "print($(stat -c %s "$work/out.kvr")/1e6)")"
  done
done
