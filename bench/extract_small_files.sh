#!/usr/bin/env bash
# Extraction of many small files: /usr/include packed with `kvr a -m 1`, then `kvr x` into a fresh
# folder timed with hyperfine, for this build and (when given) another kvr binary to compare with.
# Prints the mean times and new/old as a ratio.
#   bash bench/extract_small_files.sh [OTHER_KVR]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || {
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends hyperfine
}
kvr=$PWD/build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
other=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd /usr && "$kvr" a -m 1 "$work/include.kvr" include >/dev/null)
echo "archive: $(stat -c %s "$work/include.kvr") bytes, $(find /usr/include -type f | wc -l) files"
commands=("$kvr x $work/include.kvr -o $work/new -y")
[ -n "$other" ] && commands+=("$other x $work/include.kvr -o $work/old -y")
hyperfine -N --warmup 2 --runs 10 --prepare "rm -rf $work/new $work/old" \
  --export-json "$work/times.json" "${commands[@]}"
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
for r in results:
    print(f"{r['mean'] * 1000:9.1f} ms  ± {r['stddev'] * 1000:5.1f}  {r['command'].split()[0]}")
if len(results) == 2:
    print(f"new/old: {results[0]['mean'] / results[1]['mean']:.3f}")
PY
