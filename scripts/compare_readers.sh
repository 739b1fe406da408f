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
# With --random, files drawn at random by tools/compare/reader_random.py
# instead, batch after batch until MINUTES are spent: plain and segmented
# stretches joined, segments of one length or of random lengths, leader codes
# blank, lines, NULs, byte-order marks, one damage, long records, split -b
# parts out of order and repeated, heads lost, head -c. Each file is
# determined by the seed and its index; the generator knows which records lie
# whole in it. Prints, per shape of file and build, the records lying whole
# delivered and lost, the pieces holding a segment header, bare headers, the
# pieces holding a record whole and octets of another, the record heads
# passed over without a piece; the same records per shape of record; then
# every file where a build loses a record that lies whole, where this
# checkout loses one the older commit delivered or makes up a piece holding a
# header, each with the command that writes it again.
#
# Usage: scripts/compare_readers.sh [--no-install] [--no-build] OLD_COMMIT [FILE...]
#        scripts/compare_readers.sh [--no-install] [--no-build] --random --seed S --minutes M OLD_COMMIT
#   Each FILE is read by both builds too; its pieces are shown side by side.
#   --no-build skips the build of this checkout (build/ must be there); the
#   older commit is built once and kept.
# Exit status: 0 when this checkout loses no record the older commit
# delivered (with --random: and none that lies whole, and makes up no piece
# holding a segment header), 1 when it does, 2 when a build or the usage
# fails. The older commit's losses are shown but leave the status alone.
set -euo pipefail
usage() {
  echo "usage: scripts/compare_readers.sh [--no-install] [--no-build] OLD_COMMIT [FILE...]" >&2
  echo "       scripts/compare_readers.sh [--no-install] [--no-build] --random --seed S --minutes M OLD_COMMIT" >&2
  exit 2
}
files=()
random=0 seed="" minutes="" named=0
while [ $# -gt 0 ]; do
  case $1 in
    --random) random=1 ;;
    --seed | --minutes)
      [ $# -ge 2 ] || usage
      if [ "$1" = --seed ]; then seed=$2; else minutes=$2; fi
      shift ;;
    --*) files+=("$1") ;;
    *) named=$((named + 1))
       if [ -e "$1" ]; then files+=("$(realpath "$1")"); else files+=("$1"); fi ;;
  esac
  shift
done
if [ "$random" = 1 ]; then
  [[ $seed =~ ^[0-9]+$ && $minutes =~ ^[0-9]*\.?[0-9]+$ && $named = 1 ]] || usage
  awk -v m="$minutes" 'BEGIN { exit !(m > 0) }' || usage
elif [ -n "$seed$minutes" ]; then
  usage
fi
cd "$(dirname "$0")/.."
source scripts/common.sh
compare_setup compare_readers.sh tools/compare/file_pieces.cpp "${files[@]}"

if [ "$random" = 1 ]; then
  echo "the file reader of $old (old) against the working tree (new)"
  status=0
  python3 tools/compare/reader_random.py run "$work/old" "$work/new" "$seed" "$minutes" "$work/random" || status=$?
  exit $status
fi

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
