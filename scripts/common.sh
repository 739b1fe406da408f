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
