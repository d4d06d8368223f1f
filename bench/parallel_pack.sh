#!/usr/bin/env bash
# What packing several files at once gives: wall time, CPU time (user + system) and peak memory of
# `kvr a` with -j 1 and -j 2 at methods 1, 4 and 7, on a folder of many headers (a copy of
# /usr/include) and a folder of system libraries, each cut to about MEGABYTES. Also checks that both
# runs wrote the same archive. Needs the default preset built and /usr/bin/time.
#   bash bench/parallel_pack.sh [MEGABYTES] [METHODS]     (defaults: 100 and "1 4 7")
set -euo pipefail
cd "$(dirname "$0")/.."
kvr=$PWD/build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
mb=${1:-100}
methods=${2:-"1 4 7"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Copies regular files below $1 (in name order, skipping those that would overshoot) into $2 until
# about $mb MiB.
copy_up_to() {
  local from=$1 to=$2
  mkdir -p "$to"
  find "$from" -type f -printf '%s\t%P\n' | sort -t$'\t' -k2 |
    awk -F'\t' -v left=$((mb << 20)) '$1 <= left { print $2; left -= $1 } left <= 0 { exit }' > "$to.list"
  tar -C "$from" -cf - -T "$to.list" | tar -C "$to" -xf -
  rm "$to.list"
}
copy_up_to /usr/include "$work/headers"
copy_up_to /usr/lib/x86_64-linux-gnu "$work/libraries"

echo "cores: $(nproc), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %6s %5s %4s | %8s %8s %9s | %9s %9s\n' corpus MiB files m "wall-j1" "wall-j2" "j1/j2" "cpu-j1" "cpu-j2"
printf '%-10s %6s %5s %4s | %8s %8s %9s | %9s %9s | %s\n' "" "" "" "" s s "" s s "peak RSS MiB j1 / j2, packed %"
for corpus in headers libraries; do
  size=$(du -sb "$work/$corpus" | cut -f1)
  files=$(find "$work/$corpus" -type f | wc -l)
  for m in $methods; do
    declare -A wall cpu rss
    for j in 1 2; do
      rm -f "$work/out$j.kvr"
      (cd "$work" && /usr/bin/time -f '%e %U %S %M' -o "$work/time$j" "$kvr" a -m "$m" -j "$j" "out$j.kvr" "$corpus" \
        >/dev/null 2>"$work/err") || { cat "$work/err" >&2; exit 1; }
      read -r e u s k < "$work/time$j"
      wall[$j]=$e
      cpu[$j]=$(python3 -c "print(f'{$u + $s:.2f}')")
      rss[$j]=$((k / 1024))
    done
    cmp -s "$work/out1.kvr" "$work/out2.kvr" || echo "!! -j 1 and -j 2 archives differ" >&2
    printf '%-10s %6.1f %5d %4s | %8s %8s %9.2f | %9s %9s | %s / %s, %.1f%%\n' "$corpus" \
      "$(python3 -c "print($size/1048576)")" "$files" "$m" "${wall[1]}" "${wall[2]}" \
      "$(python3 -c "print(${wall[1]}/${wall[2]})")" "${cpu[1]}" "${cpu[2]}" "${rss[1]}" "${rss[2]}" \
      "$(python3 -c "print(100*$(stat -c %s "$work/out1.kvr")/$size)")"
    unset wall cpu rss
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
