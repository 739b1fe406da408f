#!/usr/bin/env bash
# Sourced by the entry scripts, from the top of the source tree: their two
# switches, the install and the build, the benchmarks' set-up, and the demo
# libraries they make.

# take_switches ARGS...: takes the switches out of ARGS and leaves the rest, in
# their order, in the array args:
#   --no-install  skips the package install (scripts/install-deps.sh);
#   --no-build    skips the configure and the build (build/ must be there).
no_install=0
no_build=0
args=()
take_switches() {
  local arg
  for arg in "$@"; do
    case $arg in
      --no-install) no_install=1 ;;
      --no-build) no_build=1 ;;
      *) args+=("$arg") ;;
    esac
  done
}

# install_and_build [TARGET...]: the packages, then the release build of the
# TARGETs (of everything without one); each skipped by its switch.
install_and_build() {
  if [ "$no_install" = 0 ]; then
    bash scripts/install-deps.sh
  fi
  if [ "$no_build" = 0 ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    if [ $# -gt 0 ]; then
      cmake --build build --target "$@"
    else
      cmake --build build
    fi
  fi
}

# build_aside COMMIT: the libraries of an older commit (its `marc` target),
# built once in build-compare/COMMIT/build from its tree in
# build-compare/COMMIT/src, and kept; names that folder `aside`.
build_aside() {
  aside=build-compare/$1
  if [ ! -f "$aside/build/marc/libmarc.a" ]; then
    rm -rf "$aside"
    mkdir -p "$aside/src"
    git archive "$1" | tar -x -C "$aside/src"
    cmake -S "$aside/src" -B "$aside/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DEXITDESK_BENCH=OFF -DEXITDESK_DESK=OFF -Wno-dev >&2
    cmake --build "$aside/build" --target marc >&2
  fi
}

# build_against SOURCE_TREE BUILD_TREE PROGRAM OUT: the one-file PROGRAM
# (a path) compiled against the sources and the libraries of a build, so that
# the same program runs on an older commit's library and this checkout's.
build_against() {
  c++ -std=c++20 -O2 -I"$1" "$3" "$2/marc/libmarc.a" "$2/chars/libchars.a" "$2/common/libcommon.a" -o "$4"
}

# compare_setup SCRIPT PROGRAM ARGS...: the set-up of a comparison of builds:
# takes the switches out of ARGS, names `old` the older commit (the first
# argument left) and `extra` the rest, or exits 2 with SCRIPT's usage; builds
# this checkout's `marc` and the older commit's aside, the one-file PROGRAM
# against each as $work/old and $work/new in the folder `work` (removed at
# the exit), and gives both an empty settings folder; exits 2 when a build
# fails.
compare_setup() {
  local script=$1 program=$2
  shift 2
  take_switches "$@"
  if [ ${#args[@]} -lt 1 ]; then
    echo "usage: scripts/$script [--no-install] [--no-build] OLD_COMMIT [FILE...]" >&2
    exit 2
  fi
  old=$(git rev-parse --verify --quiet "${args[0]}^{commit}") || {
    echo "not a commit: ${args[0]}" >&2
    exit 2
  }
  extra=("${args[@]:1}")
  # A failed install or build ends the comparison with status 2, not with the
  # failed command's own status, which would read as the builds differing.
  set -E
  trap 'echo "the build failed" >&2; exit 2' ERR
  install_and_build marc >&2
  build_aside "$old"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  build_against "$aside/src" "$aside/build" "$PWD/$program" "$work/old"
  build_against "$PWD" "$PWD/build" "$PWD/$program" "$work/new"
  trap - ERR
  set +E
  mkdir "$work/settings"
  export EXITDESK_SETTINGS_DIR=$work/settings
}

# bench_setup TARGETS RECORDS WORK ARGS...: the set-up of a benchmark on a file
# of records. Sources scripts/bench_records.sh, takes the switches out of ARGS,
# installs and builds the TARGETS (one word, blank-separated), and names
#   records  the first argument left in ARGS, else RECORDS;
#   work     the folder WORK, made;
#   input    $work/records-$records.mrc, which the script writes when it is not there.
bench_setup() {
  local targets default=$2
  read -ra targets <<< "$1"
  work=$3
  shift 3
  source scripts/bench_records.sh
  take_switches "$@"
  install_and_build "${targets[@]}"
  records=${args[0]:-$default}
  mkdir -p "$work"
  input="$work/records-$records.mrc"
}

# make_demo FOLDER OPTION...: a library made in FOLDER by the demo generator,
# on the SQLite ODBC driver, compatibility extension and normal-forms program
# of the build folder $demo_build (build unless set); the OPTIONs are the
# generator's (--items, --records, ...).
demo_build=build
make_demo() {
  local folder=$1
  shift
  local driver
  driver=$(sed -n 's/^Driver=//p' "$demo_build/odbc/odbcinst.ini" | head -n 1)
  python3 tools/demo/make_demo.py --schema testdata/library_schema.sql --driver "$driver" \
    --extension "$demo_build/lib/libcompat.so" --normal-forms "$demo_build/bin/normal_forms" --out "$folder" "$@"
}

# make_records_library: the library of $BENCH_RECORDS (default 100,000) stored
# bibliographic records with their index rows and 1,000 items, in
# $records_library, shared by the benchmarks.
# Made once; again when the record count changed, or when it was made before
# the generator wrote the index rows.
records_library=build/bench-records
make_records_library() {
  local records=${BENCH_RECORDS:-100000}
  if [ ! -f "$records_library/library.db" ] ||
     [ "$(cat "$records_library/records" 2>/dev/null)" != "$records indexed" ]; then
    make_demo "$records_library" --items 1000 --records "$records"
    echo "$records indexed" > "$records_library/records"
  fi
}
