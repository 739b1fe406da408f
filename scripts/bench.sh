#!/usr/bin/env bash
# Builds the benchmarks, makes a library of one million items with the demo
# generator (once; kept in build/bench-library), and runs the exit-check
# benchmark: the whole road from barcode to verdict, without the window. Then
# makes a library of 100,000 stored bibliographic records (120,000 holdings,
# 10,000 authorities; once, in build/bench-records) and runs the reader's
# record look-ups on it. BENCH_ITEMS and BENCH_RECORDS change the two counts.
# Usage: scripts/bench.sh [--no-install] [--no-build] [BENCHMARK-OPTION...]
#   --no-install skips the package install, --no-build the configure and build.
#   The benchmark options go to both benchmark programs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
take_switches "$@"
set -- "${args[@]}"

install_and_build

library=build/bench-library
items=${BENCH_ITEMS:-1000000}
# Made again when the item count changed, or when its data source is of an
# older kind that lets the driver create a missing database.
if [ ! -f "$library/library.db" ] || [ "$(cat "$library/items" 2>/dev/null)" != "$items" ] ||
   ! grep -qx 'NoCreat=1' "$library/odbc.ini" 2>/dev/null; then
  make_demo "$library" --items "$items" --sample-barcodes 20000
  echo "$items" > "$library/items"
fi
EXITDESK_BENCH_LIBRARY=$PWD/$library build/bin/bench_exit_check "$@"

make_records_library
EXITDESK_BENCH_RECORDS=$PWD/$records_library build/bin/bench_record_retrieval "$@"
