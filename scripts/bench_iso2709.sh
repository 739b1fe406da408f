#!/usr/bin/env bash
# Copies a file of 100,000 real UTF-8 records (Debian's sample MARCXML
# collections turned into ISO 2709 by yaz, repeated) through MarcRecordIn and
# MarcRecordOut, and the same file through `yaz-marcdump -i marc -o marc`;
# best of three runs each. Prints both rates and the ratio (ours per record
# against yaz's: 1.0 or more means ours is no slower).
# Usage: scripts/bench_iso2709.sh [--no-install] [--no-build] [RECORDS]
#   --no-install skips the package install, --no-build the configure and build.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/common.sh
bench_setup iso2709_copy 100000 build/bench-iso2709 "$@"
bench_records "$records" "$input"

ours=$(best build/bin/iso2709_copy "$input" "$work/ours.mrc")
yaz=$(best sh -c "yaz-marcdump -i marc -o marc '$input' > '$work/yaz.mrc'")
build/bin/iso2709_copy "$input" "$work/ours.mrc"
report_rates "$records" "$ours" "$yaz"
