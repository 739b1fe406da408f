#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the README's example
# program against the installed tree as an outside project would, once with
# CMake's find_package and once with pkg-config; each program must write the
# example's MARCXML and ISO 2709 files as the build's own example does.
# Usage: check_installed_package.sh BUILD SOURCE CXX CMAKE
set -euo pipefail
build=$1 source=$2 cxx=$3 cmake=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log"
# Nothing but the library's headers and libraries, its package and pkg-config files.
test -f "$prefix/include/exitdesk/marc/record/marc_record.h"
test -f "$prefix/lib/exitdesk/libmarc.a"
if find "$prefix" -name '*test*' | grep -q .; then
  echo "test files installed:"; find "$prefix" -name '*test*'; exit 1
fi

check() {  # PROGRAM WHAT
  "$1" "$source/testdata/records/bib-utf8.mrc" "$work/out.xml" "$work/out.mrc"
  cmp "$work/out.xml" "$source/testdata/xml/record_example.xml"
  cmp "$work/out.mrc" "$source/testdata/iso2709/record_example.mrc"
  echo "$2: the example builds against the installed tree and writes what the README says"
}

# find_package(ExitDesk), the install prefix on CMAKE_PREFIX_PATH.
"$cmake" -S "$source/cmake/installed_example" -B "$work/cmake-build" -G Ninja \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLE_SOURCE="$source/marc/record/record_example.cpp" \
  > "$work/configure.log" || { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/cmake-build" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
check "$work/cmake-build/record_example" "find_package"

# pkg-config, the installed .pc files on PKG_CONFIG_PATH.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
"$cxx" -std=c++20 $(pkg-config --cflags exitdesk) "$source/marc/record/record_example.cpp" \
  $(pkg-config --libs exitdesk) -o "$work/record_example_pc"
check "$work/record_example_pc" "pkg-config"
pkg-config --exists --print-errors exitdesk-db
