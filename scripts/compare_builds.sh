#!/usr/bin/env bash
# Compares the record object of an older commit with this checkout's, member
# group by member group: builds the older commit's libraries aside
# (build-compare/COMMIT/), this checkout's in build/, the member driver
# tools/compare/record_members.cpp against each, runs both over the same
# records (each loaded from every input set M U O V L into every output set
# M U O V; the groups include the record's tables as the load leaves them,
# the record loaded after a record of each other order family against a
# fresh object, records made with NewRecord and given fields of each family
# on a fresh object and after loads of every family, and the record loaded
# twice after ClearSfdOrder and after an empty order folder) and prints every
# difference, old line "-", new line "+".
#
# Usage: scripts/compare_builds.sh [--no-install] [--no-build] OLD_COMMIT [FILE...]
#   The records: testdata/records/*.mrc read by the file reader,
#   testdata/damaged/*.mrc each one record as it stands, and any FILE given,
#   read by the file reader.
#   --no-build skips the build of this checkout (build/ must be there); the
#   older commit is built once and kept.
# Exit status: 0 when the builds agree, 1 when they differ, 2 when a build
# or the usage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
# This checkout's record library, the older commit's aside (once), the
# driver against each; both read the same empty settings folder and a fixed
# clock.
compare_setup compare_builds.sh tools/compare/record_members.cpp "$@"
read_files=(testdata/records/*.mrc "${extra[@]}")
whole_files=(testdata/damaged/*.mrc)
run() {  # run DRIVER ARGS...: the reader's files, then the whole ones
  "$@" "${read_files[@]}"
  "$@" --whole "${whole_files[@]}"
}
run "$work/old" --digest > "$work/old.digest"
run "$work/new" --digest > "$work/new.digest"

# Each key and group whose digest differs, shown line by line: every
# difference once, with the number of records and set pairs that show it and
# the first of them.
diff "$work/old.digest" "$work/new.digest" | sed -n 's/^[<>] \(.*\): #.*/\1/p' | sort -u > "$work/differing" || true
entries=$(wc -l < "$work/new.digest")
if [ ! -s "$work/differing" ]; then
  echo "no difference: $entries groups of records and set pairs agree ($old against the working tree)"
  exit 0
fi
sed 's/ [a-z0-9]*$//' "$work/differing" | sort -u > "$work/keys"
run "$work/old" --keys "$work/keys" > "$work/old.lines"
run "$work/new" --keys "$work/keys" > "$work/new.lines"
python3 - "$work/differing" "$work/old.lines" "$work/new.lines" <<'PY'
import collections, difflib, sys

differing = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8", errors="surrogateescape")]
wanted = set(differing)

# The lines of the differing groups alone (the keys' other groups agree).
def lines_by_entry(path):
    by = collections.defaultdict(list)
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        head, sep, rest = line.rstrip("\n").partition(": ")
        if head in wanted:
            by[head].append(rest)
    return by

old, new = lines_by_entry(sys.argv[2]), lines_by_entry(sys.argv[3])
shapes = collections.OrderedDict()
for entry in differing:
    group = entry.rsplit(" ", 1)[1]
    # The lines each side has and the other has not, block by block (whole
    # lines compared: a character-wise pairing of long similar lines would
    # take hours over thousands of groups).
    a, b = old.get(entry, []), new.get(entry, [])
    body = []
    for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
        if tag != "equal":
            body += ["- " + line for line in a[i1:i2]] + ["+ " + line for line in b[j1:j2]]
    shapes.setdefault((group, tuple(body)), []).append(entry.rsplit(" ", 1)[0])
for (group, body), keys in shapes.items():
    shown = ", ".join(keys[:3]) + (", ..." if len(keys) > 3 else "")
    print("== %s, in %d record%s and set pair%s: %s" % (group, len(keys), "" if len(keys) == 1 else "s",
                                                       "" if len(keys) == 1 else "s", shown))
    for line in body:
        print(line)
# The files whose records differ, and in which groups.
by_file = collections.OrderedDict()
for entry in differing:
    key, group = entry.rsplit(" ", 1)
    file = key[:-len(" reader")] if key.endswith(" reader") else key.split("#")[0]
    by_file.setdefault(file, collections.Counter())[group] += 1
print("== summary: the files whose records differ, each group with its number of records and set pairs")
for file, groups in by_file.items():
    print("%s: %s" % (file, ", ".join("%s %d" % item for item in sorted(groups.items()))))
print("%d groups of records and set pairs differ, in %d distinct differences" % (len(differing), len(shapes)))
PY
echo "($entries groups compared; $old against the working tree)"
exit 1
