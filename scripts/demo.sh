#!/usr/bin/env bash
# Builds everything in the default preset, then makes a self-extractor from a small sample folder with
# `kvr sfx` (title, info text, a target folder under the temporary folder), shows what it built and
# runs it: in its window when there is a display, else on a terminal with the terminal interface, so
# the dialog can be seen and answered; with neither (as in CI) a second, silent copy extracts at once
# and the result is checked against the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default

kvr=$PWD/build/default/tools/kvr
# The self-extractor resolves %Temp% to $TMPDIR (else /tmp), so the work folder is made there and the
# target folder is named through the placeholder.
temp=${TMPDIR:-/tmp}
temp=${temp%/}
work=$(mktemp -d "$temp/kvr-sfx-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
target="%Temp%${work##*/}/extracted"
extracted="$work/extracted"

mkdir -p "$work/sample/docs"
printf 'Thank you for trying kvr.\nThis folder came out of a self-extractor.\n' > "$work/sample/readme.txt"
printf 'line %s\n' $(seq 1 200) > "$work/sample/numbers.txt"
printf 'Install:\n  1. Run the self-extractor.\n  2. Press Extract.\n' > "$work/sample/docs/guide.txt"
cp resources/lang/english.ini "$work/sample/docs/"

settings=(--title "kvr demo" --about "Made by scripts/demo.sh"
          --info "This self-extractor holds a small sample folder.
It will be extracted to a folder in the temporary folder."
          --folder "$target")

echo "== kvr sfx: building $work/demo.run"
"$kvr" sfx "$work/demo.run" "$work/sample" -m 4 "${settings[@]}"
ls -l "$work/demo.run"
echo "size: $(stat -c %s "$work/demo.run") bytes"
echo "== kvr l"
"$kvr" l "$work/demo.run"
echo "== kvr t"
"$kvr" t "$work/demo.run"

check_extracted() {
  diff -r "$work/sample" "$extracted/sample"
  echo "== the extracted files match the sample"
}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || test -t 0; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== running $work/demo.run in its window (the proposed folder is $extracted)"
    ui=
  else
    echo "== running $work/demo.run in the terminal interface (the proposed folder is $extracted)"
    ui="tty"
  fi
  status=0
  KVRSFX_UI=$ui "$work/demo.run" || status=$?
  echo "== the self-extractor ended with exit status $status"
  if [ "$status" -eq 0 ] && [ -d "$extracted/sample" ]; then
    check_extracted
  else
    echo "(nothing to compare at $extracted: cancelled, or extracted elsewhere)"
  fi
else
  echo "== no terminal: building a silent copy and running it"
  # A silent self-extractor shows no info box, so it is built without the info text.
  "$kvr" sfx "$work/demo-silent.run" "$work/sample" -m 4 --title "kvr demo" --folder "$target" --silent
  echo "== what it holds (its own --info and --check)"
  "$work/demo-silent.run" --info
  "$work/demo-silent.run" --check
  KVRSFX_UI=none "$work/demo-silent.run" < /dev/null
  check_extracted
fi
