#!/usr/bin/env bash
# Installs dependencies, builds everything in the default preset, and runs the main job: packs a
# sample folder into a KVR archive (also as a three-part volume set), lists it, tests it, and
# extracts it again, comparing the result with the original.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default

kvr=build/default/tools/kvr
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sample/docs" "$work/sample/empty-folder"
cp README.md "$work/sample/docs/"
cp resources/lang/english.ini "$work/sample/"
head -c 300000 /dev/urandom > "$work/sample/random.bin"
: > "$work/sample/empty.txt"

echo "== kvr a (one archive, and a volume set of 128 KiB parts)"
"$kvr" a --comment "kvr demo archive" "$work/demo.kvr" "$work/sample"
"$kvr" a --volume-size 128k "$work/set.kvr" "$work/sample"
ls -l "$work"
echo "== kvr l"
"$kvr" l "$work/demo.kvr"
echo "== kvr t"
"$kvr" t "$work/set.kvr"
echo "== kvr x"
"$kvr" x "$work/set.kvr" -o "$work/out"
diff -r "$work/sample" "$work/out/sample"
echo "== extracted tree matches the original"
