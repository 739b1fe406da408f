#!/usr/bin/env bash
# Copies a file of 100,000 real UTF-8 records (Debian's sample MARCXML
# collections turned into ISO 2709 by yaz, repeated) through MarcRecordIn and
# MarcRecordOut (build/bin/iso2709_copy), and the same file through
# `yaz-marcdump -i marc -o marc`: whole processes pinned to one processor,
# the two run in turn, 15 pairs after one not counted, each writing into a
# file emptied before its clock starts. Prints each median
# time and the median of the pairs' ratios, yaz's time over ours (1.0 or more
# means ours is no slower per record).
# Usage: scripts/bench_iso2709.sh [--no-install] [--no-build] [RECORDS [PAIRS [CPU]]]
#   --no-install skips the package install, --no-build the configure and build;
#   PAIRS defaults to 15, CPU (the processor both are pinned to) to 0.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/common.sh
bench_setup iso2709_copy 100000 build/bench-iso2709 "$@"
bench_records "$records" "$input"
pairs=${args[1]:-15}
cpu=${args[2]:-0}

echo "records $records"
paired_ratio "$pairs" "$cpu" "$work/ours.log" "$work/yaz.mrc" "$work/ours.mrc" \
  -- build/bin/iso2709_copy "$input" "$work/ours.mrc" \
  -- yaz-marcdump -i marc -o marc "$input"
