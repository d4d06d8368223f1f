#!/usr/bin/env bash
# Method 5 against flac on the same WAV files: real desktop sounds (the freedesktop sound theme and
# the ALSA test sounds, converted to 44.1 kHz 16-bit stereo) and synthetic tones. Prints decode
# time ratios from one run (best of several timings of whole processes) and size ratios.
#   bash bench/audio_compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
command -v flac >/dev/null || need+=(flac)
command -v sox >/dev/null || need+=(sox libsox-fmt-all)
[ -d /usr/share/sounds/freedesktop ] || need+=(sound-theme-freedesktop)
[ -d /usr/share/sounds/alsa ] || need+=(alsa-utils)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
fi
kvr=$PWD/build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
runs=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/real" "$work/synth" "$work/long"
for f in /usr/share/sounds/freedesktop/stereo/*.oga /usr/share/sounds/alsa/*.wav; do
  sox "$f" -r 44100 -b 16 -c 2 "$work/real/$(basename "${f%.*}").wav" 2>/dev/null
done
sox -n -r 44100 -b 16 -c 2 "$work/synth/tone440.wav" synth 20 sine 440 gain -3
sox -n -r 44100 -b 16 -c 2 "$work/synth/chord.wav" synth 20 sine 262 sine 330 sine 392 remix 1,2 3 gain -6
sox -n -r 44100 -b 16 -c 2 "$work/synth/sweep.wav" synth 20 sine 50-8000 gain -3
sox -n -r 44100 -b 16 -c 1 "$work/synth/pluck-mono.wav" synth 20 pluck 220 gain -3
# One long file of all the real sounds, so that process start-up does not dominate the timing.
sox "$work"/real/*.wav "$work/long/all-real.wav"

# Seconds of the best of $runs runs of a command.
best() {
  python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times.append(time.perf_counter() - start)
print(min(times))
PY
}
ratio() { python3 -c "print(f'{$1/$2:.2f}')"; }

printf '%-8s %5s %9s | %8s %8s %8s | %9s %9s %9s | %s\n' set files MiB kvr flac-8 flac-8np \
  "size/f8" "size/f8np" "t-vs-d" "x-vs-d  t-vs-t  (time ratios: flac / kvr)"
for set in real synth long; do
  dir="$work/$set"
  files=("$dir"/*.wav)
  raw=$(cat "${files[@]}" | wc -c)
  (cd "$dir" && "$kvr" a -m 5 "$work/$set.kvr" ./*.wav >/dev/null)
  mkdir -p "$work/$set-f8" "$work/$set-f8np" "$work/$set-out" "$work/$set-x"
  flac -s -8 -f --output-prefix="$work/$set-f8/" "${files[@]}"
  flac -s -8 -f --no-padding --no-seektable --output-prefix="$work/$set-f8np/" "${files[@]}"
  kvr_size=$(stat -c %s "$work/$set.kvr")
  f8=$(cat "$work/$set-f8"/*.flac | wc -c)
  f8np=$(cat "$work/$set-f8np"/*.flac | wc -c)
  t_kvr=$(best "$kvr" t "$work/$set.kvr")
  x_kvr=$(best "$kvr" x -y -o "$work/$set-x" "$work/$set.kvr")
  d_flac=$(best flac -s -d -f --output-prefix="$work/$set-out/" "$work/$set-f8np"/*.flac)
  t_flac=$(best flac -s -t "$work/$set-f8np"/*.flac)
  printf '%-8s %5d %9.2f | %8d %8d %8d | %9s %9s %9s | %s   %s\n' "$set" "${#files[@]}" \
    "$(python3 -c "print($raw/1048576)")" "$kvr_size" "$f8" "$f8np" "$(ratio "$kvr_size" "$f8")" \
    "$(ratio "$kvr_size" "$f8np")" "$(ratio "$d_flac" "$t_kvr")" "$(ratio "$d_flac" "$x_kvr")" \
    "$(ratio "$t_flac" "$t_kvr")"
  cmp <(cat "${files[@]}") <(cd "$work/$set-x" && cat $(cd "$dir" && ls ./*.wav)) || echo "extracted files differ!"
done
