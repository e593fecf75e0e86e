#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the shell and runs every test (unit and end-to-end; the
# end-to-end tests start their own X server).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default --timeout 600 -j "$(nproc)"
