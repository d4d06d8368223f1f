#!/usr/bin/env bash
# Checks that the self-extractor needs nothing at run time but the C library: no C++ runtime or GCC
# support library among its needed libraries, no C library symbol newer than the documented floor, and
# a self-extractor built from it runs with an empty environment.
#   bash scripts/check-stub-runtime.sh STUB KVR [GLIBC_FLOOR]
set -euo pipefail
stub=$1
kvr=$2
floor=${3:-2.34}
status=0

needed=$(readelf -d "$stub" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
echo "needed libraries: $needed"
for library in $needed; do
  case "$library" in
    libc.so.* | libm.so.* | ld-linux*.so.*) ;;
    *) echo "FAIL: $library is needed at run time" >&2; status=1 ;;
  esac
done

newest=$(objdump -T "$stub" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
echo "newest C library symbol version: $newest (floor $floor)"
if [ "$(printf '%s\n%s\n' "$newest" "$floor" | sort -V | tail -n 1)" != "$floor" ]; then
  echo "FAIL: needs GLIBC_$newest, newer than the floor GLIBC_$floor" >&2
  status=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'portable\n' > "$work/file.txt"
(cd "$work" && "$kvr" sfx --stub "$stub" -m 7 --silent --folder "$work/out" demo.run file.txt >/dev/null)
if env -i LD_LIBRARY_PATH= "$work/demo.run" --check >/dev/null; then
  echo "a self-extractor runs with an empty environment"
else
  echo "FAIL: a self-extractor did not run with an empty environment" >&2
  status=1
fi
exit $status
