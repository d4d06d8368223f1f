#!/usr/bin/env bash
# Decryption throughput of an encrypted entry, whole processes: `kvr t` on a stored (-m 0) AES-256
# entry against `openssl enc -d -aes-256-ecb -nopad` on the very same cipher text (the entry's packed
# bytes, cut from the archive), both timed with hyperfine. Prints both means and their ratio.
#   bash bench/encrypted_test.sh [MEGABYTES]
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in hyperfine openssl python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
kvr=$PWD/build/default/tools/kvr
[ -x "$kvr" ] || { echo "build the default preset first" >&2; exit 1; }
mb=${1:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c $((mb << 20)) /dev/urandom > "$work/data"
printf 'bench password\n' > "$work/password"
(cd "$work" && "$kvr" a -m 0 --aes 256 --password-file password enc.kvr data >/dev/null)
# One entry whose size is a whole number of 16-byte blocks: its packed bytes end the archive.
tail -c $((mb << 20)) "$work/enc.kvr" > "$work/packed"
key=$(printf 'bench password' | openssl dgst -sha256 -r | cut -d' ' -f1)
"$kvr" t --password-file "$work/password" "$work/enc.kvr" >/dev/null

hyperfine -N -w 1 -r 10 --export-json "$work/times.json" \
  "$kvr t --password-file $work/password $work/enc.kvr" \
  "openssl enc -d -aes-256-ecb -nopad -K $key -in $work/packed -out /dev/null" >/dev/null
python3 - "$work/times.json" "$mb" <<'PY'
import json, sys
ours, theirs = (r["mean"] for r in json.load(open(sys.argv[1]))["results"])
mb = int(sys.argv[2])
print(f"kvr t:       {ours * 1000:8.1f} ms  {mb / ours:8.1f} MiB/s")
print(f"openssl enc: {theirs * 1000:8.1f} ms  {mb / theirs:8.1f} MiB/s")
print(f"kvr t takes {ours / theirs:.2f} times as long as openssl enc")
PY
