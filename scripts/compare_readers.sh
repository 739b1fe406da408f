#!/usr/bin/env bash
# Compares the file reader of an older commit with this checkout's: builds the
# older commit's libraries aside (build-compare/COMMIT/, as
# scripts/compare_builds.sh does), this checkout's in build/, the piece
# printer tools/compare/file_pieces.cpp against each, and reads with both the
# families of files tools/compare/reader_families.py makes from testdata's
# records (plain and segmented files with foreign octets before, between and
# after records, parts cut by size, the first octets lost, head -c, parts
# joined out of order and repeated, one damaged segment header). Prints, per
# family and build, the sound records delivered whole, those lost, the pieces
# made up (a record whole with octets of another, or a segment header inside)
# and those that join two torn records, then the files where this checkout
# loses a record the older commit delivered.
#
# Usage: scripts/compare_readers.sh [--no-install] [--no-build] OLD_COMMIT [FILE...]
#   Each FILE is read by both builds too; its pieces are shown side by side.
#   --no-build skips the build of this checkout (build/ must be there); the
#   older commit is built once and kept.
# Exit status: 0 when this checkout loses no record the older commit
# delivered, 1 when it does, 2 when a build or the usage fails.
set -euo pipefail
files=()
for arg in "$@"; do
  case $arg in
    --*) files+=("$arg") ;;
    *) if [ -e "$arg" ]; then files+=("$(realpath "$arg")"); else files+=("$arg"); fi ;;
  esac
done
cd "$(dirname "$0")/.."
source scripts/common.sh
compare_setup compare_readers.sh tools/compare/file_pieces.cpp "${files[@]}"

python3 tools/compare/reader_families.py make "$work/families" >&2
read_all() {  # read_all PRINTER OUT: every file's pieces; a file whose reading
  # crashed is judged as read with no piece
  printf '%s\0' "$work"/families/files/*.mrc "${extra[@]}" | xargs -0 "$1" > "$2" ||
    echo "$1 failed on some file (status $?): its files after it in the batch count as raised" >&2
}
read_all "$work/old" "$work/old.pieces"
read_all "$work/new" "$work/new.pieces"
echo "the file reader of $old (old) against the working tree (new)"
status=0
python3 tools/compare/reader_families.py judge "$work/families" "$work/old.pieces" "$work/new.pieces" \
  "${extra[@]}" || status=$?
exit $status
