#!/usr/bin/env bash
# Installs dependencies, then builds and runs every test: once in the default preset (GCC, optimised,
# assertions on) and once under AddressSanitizer + UndefinedBehaviorSanitizer (Clang).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for preset in default asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
