#!/usr/bin/env bash
# Builds the search benchmark, makes the library of 100,000 stored
# bibliographic records with their index rows (120,000 holdings, 10,000
# authorities; once, in build/bench-records, shared with scripts/bench.sh) and
# runs the reader's searches on it: each search form's median with the first
# 20 rows fetched, the rows each term matches, and the check that every
# statement searches an index.
# Usage: scripts/bench_searches.sh [--no-install] [--no-build] [BENCHMARK-OPTION...]
#   --no-install skips the package install, --no-build the configure and build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
take_switches "$@"
set -- "${args[@]}"

install_and_build bench_searches normal_forms sqlite_compat
make_records_library
EXITDESK_BENCH_RECORDS=$PWD/$records_library build/bin/bench_searches "$@"
