#!/usr/bin/env bash
# Makes the demo library alone, without the desk: in the build folder BUILD
# (default build; one configured with -DEXITDESK_DESK=OFF serves as well) it
# builds the SQLite compatibility extension, the normal-forms program and the
# reader's example program, then makes the demo library (a SQLite database of a
# few thousand items with its data source, settings files and sounds) in
# BUILD/demo. Demo barcodes: BUILD/demo/demo-barcodes.txt.
# Usage: scripts/demo.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
demo_build=${1:-build}

if [ ! -f "$demo_build/CMakeCache.txt" ]; then
  echo "$demo_build is not configured; first: cmake -S . -B $demo_build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo" >&2
  exit 1
fi
if [ ! -f "$demo_build/odbc/odbcinst.ini" ]; then
  echo "$demo_build has no SQLite ODBC driver: the configure found no SQLite 3, its ODBC driver, Python 3 or GoogleTest" >&2
  exit 1
fi
cmake --build "$demo_build" --target sqlite_compat normal_forms reader_example
make_demo "$demo_build/demo" --items "${DEMO_ITEMS:-3000}"
echo "Demo library in $demo_build/demo; its barcodes in $demo_build/demo/demo-barcodes.txt"
