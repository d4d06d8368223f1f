#!/usr/bin/env bash
# Only src/platform talks to the operating system: this fails when a file of src/ or tools/ outside
# src/platform includes an operating-system header. Run by ctest (test os_headers_only_in_platform);
# by hand: scripts/check-os-headers.sh [REPOSITORY_ROOT]. Tests may use these headers.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# POSIX and Linux interfaces, and the C++ wrappers of the ones that have them.
headers='unistd\.h|fcntl\.h|sys/[^>"]+|termios\.h|signal\.h|csignal|dirent\.h|dlfcn\.h|pwd\.h|grp\.h'
headers+='|poll\.h|pthread\.h|spawn\.h|sched\.h|pty\.h|utime\.h|utmp\.h|iconv\.h|langinfo\.h|glob\.h'
headers+='|fnmatch\.h|wordexp\.h|libgen\.h|ftw\.h|fts\.h|mntent\.h|syslog\.h|semaphore\.h|aio\.h|netdb\.h'
headers+='|arpa/[^>"]+|netinet/[^>"]+|net/[^>"]+|linux/[^>"]+|asm/[^>"]+|windows\.h|io\.h|direct\.h'
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($headers)[>\"]"

found=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' "$pattern" src tools \
          | grep -v '^src/platform/' || true)
if [[ -n "$found" ]]; then
  echo "Operating-system headers outside src/platform (move the calls behind src/platform):"
  echo "$found"
  exit 1
fi
echo "No operating-system headers outside src/platform."
