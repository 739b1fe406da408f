#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# Usage: scripts/test.sh [--no-install] [--no-build]
#   --no-install skips the package install, --no-build the configure and build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
take_switches "$@"

install_and_build
ctest --test-dir build --output-on-failure -j "$(nproc)"
