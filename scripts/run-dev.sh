#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the shell and runs it with the development core service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
exec ./build/vantorelle
