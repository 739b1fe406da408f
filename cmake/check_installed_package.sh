#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds programs against the
# installed tree as an outside project would, with CMake's find_package and
# with pkg-config, each on a system of its own: a copy of this one (links to
# its files, the compiler's --sysroot and CMake's CMAKE_SYSROOT) without the
# development files that the program's library does not need.
# - The MARC program (the README's example, ExitDesk::marc, exitdesk) on a
#   system without those of ODBC, libsndfile, ALSA and GoogleTest; it must
#   write the example's MARCXML and ISO 2709 files as the build's own does.
# - The README's reader example (db/reader_example.cpp: ExitDesk::db,
#   exitdesk-db) on a system with ODBC's, where the build has the reader: with
#   an empty settings folder it names the missing setting and exits 1; on a
#   demo library made with the build's SQLite ODBC driver, extension and
#   normal-forms program (when given) it looks an item up.
# Every installed header is one the installed libraries' own sources use, and
# compiles alone with the package's flags on the system of its library.
# Usage: check_installed_package.sh BUILD SOURCE CXX CMAKE [DRIVER EXTENSION NORMAL_FORMS]
set -euo pipefail
build=$1 source=$2 cxx=$3 cmake=$4
driver=${5:-} extension=${6:-} normal_forms=${7:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
example=$source/cmake/installed_example
triplet=$("$cxx" -dumpmachine)

fail() { echo "$*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log"
# Nothing but the library's headers and libraries, its package and pkg-config files.
test -f "$prefix/include/exitdesk/marc/record/marc_record.h"
test -f "$prefix/lib/exitdesk/libmarc.a"
has_db=0
[ -f "$prefix/lib/exitdesk/libdb.a" ] && has_db=1
if find "$prefix" -name '*test*' | grep -q .; then
  echo "test files installed:"; find "$prefix" -name '*test*'; exit 1
fi

# make_system DIR PACKAGE...: this system as links under DIR (its /usr/include,
# /usr/lib and /usr/share), without the headers, libraries, pkg-config and
# CMake files of the Debian packages named; the prefix is its /opt/exitdesk.
make_system() {
  local dir=$1 f a; shift
  mkdir -p "$dir/usr" "$dir/opt"
  ln -s /usr/include /usr/lib /usr/lib64 /usr/share "$dir/usr/"
  ln -s usr/lib "$dir/lib"
  ln -s usr/lib64 "$dir/lib64"
  ln -s "$prefix" "$dir/opt/exitdesk"
  # A link to a folder that holds a file to hide becomes a folder of links to
  # its entries, down to the file's own link, which goes: only links that this
  # function made are removed, never what they point to.
  dpkg-query -L "$@" | grep -E '^/usr/(include|lib|share/pkgconfig)/' | while read -r f; do
    if [ -d "$f" ] && [ ! -L "$f" ]; then continue; fi
    a=
    for part in $(dirname "$f" | tr / ' '); do
      a=$a/$part
      if [ -L "$dir$a" ]; then
        rm "$dir$a"; mkdir "$dir$a"
        (shopt -s dotglob nullglob; entries=("$a"/*); [ ${#entries[@]} -eq 0 ] || ln -s "${entries[@]}" "$dir$a/")
      fi
    done
    if [ -L "$dir$f" ]; then rm "$dir$f"; fi
  done
}
marc_system=$work/marc-system db_system=$work/db-system
make_system "$marc_system" unixodbc-dev libsndfile1-dev libasound2-dev libgtest-dev libgmock-dev
make_system "$db_system" libsndfile1-dev libasound2-dev libgtest-dev libgmock-dev

# system_pc SYSTEM: the system's own pkg-config folders.
system_pc() { echo "$1/usr/lib/$triplet/pkgconfig:$1/usr/lib/pkgconfig:$1/usr/share/pkgconfig"; }
# on SYSTEM COMMAND...: pkg-config sees only the system's own files and the prefix's.
on() {
  local sys=$1; shift
  env -u PKG_CONFIG_PATH PKG_CONFIG_LIBDIR="$sys/opt/exitdesk/lib/pkgconfig:$(system_pc "$sys")" "$@"
}
# The MARC program's system has none of those packages' headers or pkg-config files.
for h in sql.h sndfile.h alsa/asoundlib.h gtest/gtest.h; do
  if echo "#include <$h>" | "$cxx" --sysroot="$marc_system" -fsyntax-only -x c++ - 2> /dev/null; then
    fail "the MARC program's system still has $h"
  fi
done
for m in odbc sndfile alsa gtest; do
  if on "$marc_system" pkg-config --exists $m; then fail "the MARC program's system still has $m.pc"; fi
done

# Every installed header is used by the installed libraries' sources (the
# build's compile commands) or by another installed header: no test helper.
python3 - "$build/compile_commands.json" "$prefix/include/exitdesk" <<'EOF'
import json, os, re, sys
commands, root = sys.argv[1], sys.argv[2]
sources = [c["file"] for c in json.load(open(commands))
           if re.search(r"CMakeFiles/(common|chars|marc|db)\.dir/", c["command"])]
headers = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)
used = set()
for f in sources + [os.path.join(root, h) for h in headers]:
    used.update(re.findall(r'^\s*#\s*include\s*"([^"]+)"', open(f, errors="replace").read(), re.M))
unused = [h for h in headers if h not in used]
if unused:
    sys.exit("installed, but no installed library's source uses them: " + " ".join(unused))
EOF
# Each header compiles alone with the package's flags, on the system of its library.
header_check() {  # SYSTEM MODULE < HEADERS
  local sys=$1 module=$2 flags
  flags=$(on "$sys" pkg-config --cflags "$module")
  xargs -P 4 -I{} sh -c \
    "$cxx -std=c++20 --sysroot='$sys' $flags -include '{}' -fsyntax-only -x c++ /dev/null || { echo 'does not compile alone: {}'; exit 255; }"
}
cd "$prefix/include/exitdesk"
find . -name '*.h' ! -path './db/*' | header_check "$marc_system" exitdesk
if [ "$has_db" = 1 ]; then find ./db -name '*.h' | header_check "$db_system" exitdesk-db; fi
cd "$work"

check() {  # PROGRAM WHAT
  "$1" "$source/testdata/records/bib-utf8.mrc" "$work/out.xml" "$work/out.mrc"
  cmp "$work/out.xml" "$source/testdata/xml/record_example.xml"
  cmp "$work/out.mrc" "$source/testdata/iso2709/record_example.mrc"
  echo "$2: the example builds against the installed tree and writes what the README says"
}
# links_none LOG WHAT LIB...: the linker (its --trace in LOG) opened none of the
# libraries. (The compiler's own library folders lie outside the copy, so the
# link is read from the linker's trace.)
links_none() {
  local log=$1 what=$2 lib; shift 2
  for lib in "$@"; do
    if grep -q "lib$lib\." "$log"; then fail "$what links lib$lib"; fi
  done
}
# links_odbc LOG WHAT: the reader's program did link ODBC (so the trace is read right).
links_odbc() {
  grep -q "libodbc\." "$1" || { cat "$1"; fail "$2: no ODBC library in the linker's trace"; }
}

# find_package(ExitDesk) on SYSTEM: CMake finds packages, headers and libraries in it only.
configure() {  # SYSTEM BUILD-DIR CMAKE-ARGS...
  local sys=$1 dir=$2; shift 2
  cat > "$work/toolchain-$(basename "$sys").cmake" <<EOF
set(CMAKE_SYSROOT "$sys")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
  on "$sys" "$cmake" -S "$example" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-$(basename "$sys").cmake" -DCMAKE_PREFIX_PATH=/opt/exitdesk \
    -DCMAKE_EXE_LINKER_FLAGS=-Wl,--trace "$@"
}

# The MARC program: find_package(ExitDesk), ExitDesk::marc.
configure "$marc_system" "$work/marc-cmake" -DEXAMPLE_SOURCE="$source/marc/record/record_example.cpp" \
  > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "find_package(ExitDesk) failed"; }
"$cmake" --build "$work/marc-cmake" -v > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
links_none "$work/build.log" "ExitDesk::marc" odbc sndfile asound
check "$work/marc-cmake/record_example" "find_package"
# There, the database reader is refused for want of ODBC, and says so.
if configure "$marc_system" "$work/db-cmake-no" -DEXAMPLE_DB_SOURCE="$source/db/reader_example.cpp" \
  > "$work/configure.log" 2>&1; then
  fail "find_package(ExitDesk COMPONENTS db) found without ODBC"
fi
grep -q "ODBC" "$work/configure.log" || { cat "$work/configure.log"; fail "the refusal does not name ODBC"; }

# The README's two lines that build a program by hand with pkg-config, taken
# from the README as it prints them, so that the two cannot drift apart.
readme_lines=$(sed -n '/^    export PKG_CONFIG_PATH=/,/^    c++ /p' "$source/README.md" | sed 's/^    //')
[ "$(echo "$readme_lines" | wc -l)" = 2 ] && [[ $readme_lines == *'$(pkg-config --cflags exitdesk) my_program.cpp $(pkg-config --libs exitdesk)' ]] ||
  fail "the README's pkg-config lines are not there as expected: $readme_lines"
# by_hand SYSTEM MODULE SOURCE OUTPUT: the README's lines run by a shell of
# their own with nothing exported but what pkg-config needs to see only the
# system's own files (PKG_CONFIG_PATH unset), so that the package is found
# through the README's PKG_CONFIG_PATH alone; the system's prefix for
# /opt/exitdesk, its compiler for c++, the module, the program and the
# linker's trace to read.
by_hand() {
  local sys=$1 module=$2 program=$3 output=$4 lines
  lines=${readme_lines//\/opt\/exitdesk/"$sys/opt/exitdesk"}
  lines=${lines//"exitdesk)"/"$module)"}
  lines=${lines//my_program.cpp/"$program -Wl,--trace -o $output"}
  lines=${lines/"c++ -std"/"$cxx --sysroot=$sys -std"}
  env -u PKG_CONFIG_PATH PKG_CONFIG_LIBDIR="$(system_pc "$sys")" bash -euo pipefail -c "$lines"
}
# The MARC program by hand: pkg-config exitdesk.
by_hand "$marc_system" exitdesk "$source/marc/record/record_example.cpp" "$work/record_example_pc" \
  > "$work/link.log" || fail "the README's pkg-config lines failed"
links_none "$work/link.log" "pkg-config exitdesk" odbc sndfile asound
check "$work/record_example_pc" "pkg-config"
if on "$marc_system" pkg-config --exists exitdesk-db; then fail "exitdesk-db found without ODBC"; fi

if [ "$has_db" = 0 ]; then
  echo "the class library was installed without the database reader"
  exit 0
fi

# reader_check PROGRAM WHAT: with an empty settings folder the reader names
# the setting it lacks; on the demo library one look-up works.
reader_check() {
  local program=$1 what=$2 out
  mkdir -p "$work/no-settings"
  if out=$(EXITDESK_SETTINGS_DIR=$work/no-settings "$program" 31234000000016 2>&1); then
    fail "$what: looked up with no settings"
  fi
  echo "$out" | grep -q "No TableNamePrefix supplied" || fail "$what: \"$out\" names no missing setting"
  if [ -n "$driver" ]; then
    if [ ! -d "$work/demo" ]; then
      python3 "$source/tools/demo/make_demo.py" --schema "$source/testdata/library_schema.sql" --driver "$driver" \
        --extension "$extension" --normal-forms "$normal_forms" --out "$work/demo" --items 20 --records 0 > /dev/null
    fi
    out=$(ODBCSYSINI=$work/demo ODBCINI=$work/demo/odbc.ini EXITDESK_SETTINGS_DIR=$work/demo/settings \
      "$program" 31234000000016 2>&1) || fail "$what: the look-up on the demo library failed: $out"
    [[ $out == "item 100001, "* ]] || fail "$what: the demo library's item gave \"$out\""
    echo "$what: the reader example names a missing setting and looks an item up on a demo library"
  else
    echo "$what: the reader example names a missing setting (no demo library: the build has no SQLite ODBC driver)"
  fi
}

# The database program on a system with ODBC's development files (and no sound's).
configure "$db_system" "$work/db-cmake" -DEXAMPLE_DB_SOURCE="$source/db/reader_example.cpp" \
  > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "find_package(ExitDesk COMPONENTS db) failed"; }
"$cmake" --build "$work/db-cmake" -v > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
links_none "$work/build.log" "ExitDesk::db" sndfile asound
links_odbc "$work/build.log" "ExitDesk::db"
reader_check "$work/db-cmake/reader_example" "find_package"
by_hand "$db_system" exitdesk-db "$source/db/reader_example.cpp" "$work/reader_example_pc" > "$work/link.log" ||
  fail "the README's pkg-config lines failed for exitdesk-db"
links_none "$work/link.log" "pkg-config exitdesk-db" sndfile asound
links_odbc "$work/link.log" "pkg-config exitdesk-db"
reader_check "$work/reader_example_pc" "pkg-config"
echo "the database reader builds with find_package and pkg-config where ODBC is, without sound libraries"
