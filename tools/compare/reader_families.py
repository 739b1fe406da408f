#!/usr/bin/env python3
"""Families of files of records for the comparison of two builds of the file
reader (scripts/compare_readers.sh), and the judgement of what each build
delivered from them.

  reader_families.py make DIR
      writes the families' files into DIR/files/ and what each holds into
      DIR/manifest.json; the same files every time.
  reader_families.py judge DIR OLD_PIECES NEW_PIECES [FILE...]
      reads what file_pieces printed for each build (the families' files,
      then the FILEs) and prints, per family and build, the sound records
      delivered whole, lost, the pieces made up and joined; then the files where the
      new build loses a record the old one delivered (exit status 1 then).

The records are ten of testdata/records (bibliographic, authority and MicroLIF
ones of 549 to 5,375 octets), written plain and in segments of 99, 300, 990,
1,000 and 9,994 octets (a 5-octet header: type 0 whole record, 1 first, 2
middle, 3 last, and the segment's length, header included), with leader/05 as
they have it and blank. From each of those files: foreign octets before the
first record, between records and after the last; parts cut by size; the
first N octets lost; the first N octets alone (head -c); parts joined in the
wrong order and repeated; and, for segmented files of five records, one
damaged segment header per file (typed as the next type, typed `x`, its
length one more, a digit of its length a letter).

A record is sound in a file where the octets it was written as stand there
unbroken (all of its segments, in a segmented file). A piece is whole where it
equals, octet for octet, a record written in the file; it is made up where it
holds a segment header inside a record's data, or octets of two records one of
which it holds whole; it is "joined" where it holds octets of two records
that are both torn (the pieces of two parts joined, which nothing
tells apart); any other piece (a record cut short, junk) is none of these. A FILE named is judged
against every record of testdata/records: its whole pieces, and those made up
(a record whole with octets of another, or a header of one written in segments of the sizes
above, or of their data's length).
"""

import collections
import json
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The records: (file, number from 1) of testdata/records.
CHOSEN = [("bib-utf8.mrc", 1), ("bib-utf8.mrc", 2), ("bib-utf8.mrc", 3), ("auth-utf8.mrc", 1),
          ("auth-utf8.mrc", 2), ("bib-utf8.mrc", 7), ("bib-utf8.mrc", 17), ("microlif.mrc", 2),
          ("bib-utf8.mrc", 19), ("microlif.mrc", 3)]
SEGMENT_SIZES = [99, 300, 990, 1000, 9994]
STATUSES = ["letter", "blank"]
# The files with a loss shown one by one, at most.
SHOWN = 40


def testdata_records():
    """Every record of testdata/records, each by its name (file#number)."""
    folder = os.path.join(ROOT, "testdata", "records")
    records = {}
    for name in sorted(os.listdir(folder)):
        data = open(os.path.join(folder, name), "rb").read()
        for number, piece in enumerate((p for p in data.split(b"\x1d") if p.strip()), 1):
            records["%s#%d" % (name, number)] = piece + b"\x1d"
    return records


def sound_records():
    """The chosen records, each by its name."""
    every = testdata_records()
    return [("%s#%d" % chosen, every["%s#%d" % chosen]) for chosen in CHOSEN]


def with_status(record, status):
    return record if status == "letter" else record[:5] + b" " + record[6:]


def key(name, status):
    return "%s %s" % (name, status)


class Base:
    """A file of records as written: its octets, each record's span and
    key, and each segment's header place."""

    def __init__(self, layout, status, records, width=None):
        # layout: "plain", or the segments' length with their header (their
        # data `width` octets, 5 fewer unless given).
        self.layout, self.status = layout, status
        self.data = bytearray()
        self.spans = []    # (start, end, key) of each record
        self.headers = []  # (place, type) of each segment header
        for name, record in records:
            record = with_status(record, status)
            start = len(self.data)
            if layout == "plain":
                self.data += record
            else:
                width = width or layout - 5
                if len(record) <= width:
                    self.headers.append((len(self.data), "0"))
                    self.data += b"0%04d" % (len(record) + 5) + record
                else:
                    for at in range(0, len(record), width):
                        part = record[at:at + width]
                        kind = "1" if at == 0 else "3" if at + width >= len(record) else "2"
                        self.headers.append((len(self.data), kind))
                        self.data += kind.encode() + b"%04d" % (len(part) + 5) + part
            self.spans.append((start, len(self.data), key(name, status)))
        self.data = bytes(self.data)

    def name(self):
        return "plain" if self.layout == "plain" else "seg%d" % self.layout

    def header_at(self, place):
        """The first 5 octets a record or segment written at `place` begins with."""
        return self.data[place:place + 5]


def bases(records):
    for status in STATUSES:
        for layout in ["plain"] + SEGMENT_SIZES:
            yield Base(layout, status, records)


def sound_in(base, chunks):
    """The keys of the records whose octets stand unbroken among the chunks
    (("base", start, end) of the base's octets, or ("foreign", octets)): one
    for each time they do."""
    runs = []
    for chunk in chunks:
        if chunk[0] != "base":
            runs.append(None)
        elif runs and runs[-1] is not None and runs[-1][1] == chunk[1]:
            runs[-1] = (runs[-1][0], chunk[2])
        else:
            runs.append((chunk[1], chunk[2]))
    keys = []
    for run in runs:
        if run is None:
            continue
        for start, end, k in base.spans:
            if start >= run[0] and end <= run[1]:
                keys.append(k)
    return keys


def octets(base, chunks):
    return b"".join(base.data[c[1]:c[2]] if c[0] == "base" else c[1] for c in chunks)


FOREIGN = [("a date line", b"2024-01-05\n"), ("a text line", b"END\n"), ("Ctrl-Z", b"\x1a"),
           ("a byte-order mark", b"\xef\xbb\xbf"), ("blanks", b"   "), ("NULs", b"\0\0\0"), ("#", b"#")]


def foreign_kinds(base, place):
    """Each kind of foreign octets to write before the record or segment at
    `place`: the fixed ones, the first 1 to 4 octets of its header, and its
    header damaged (its type letter, or a plain record's length digit)."""
    kinds = list(FOREIGN)
    header = base.header_at(place)
    for n in range(1, 5):
        kinds.append(("a partial header of %d" % n, header[:n]))
    damaged = b"x" + header[1:] if base.layout != "plain" else header[:2] + b"x" + header[3:]
    kinds.append(("a damaged header", damaged))
    return kinds


def families(records):
    """(family, base, chunks) of every file."""
    for base in bases(records):
        size = len(base.data)
        whole = [("base", 0, size)]
        yield "sound", base, whole
        starts = [s[0] for s in base.spans]
        ends = [s[1] for s in base.spans]
        # Foreign octets before the first record, between every two, after the last.
        for index, (kind, _) in enumerate(foreign_kinds(base, 0)):
            yield "foreign before: " + kind, base, [("foreign", foreign_kinds(base, 0)[index][1])] + whole
            between = []
            for r, (start, end, _) in enumerate(base.spans):
                between.append(("base", start, end))
                if r + 1 < len(base.spans):
                    between.append(("foreign", foreign_kinds(base, ends[r])[index][1]))
            yield "foreign between: " + kind, base, between
            yield "foreign after: " + kind, base, whole + [("foreign", foreign_kinds(base, 0)[index][1])]
        # Parts cut by size.
        for part in (700, 1000, 1500, 2300, 3449, 5000, 7700, 12000):
            for at in range(0, size, part):
                yield "cut by size", base, [("base", at, min(size, at + part))]
        # The first N octets lost: twelve places in each of the first two records.
        for r in (0, 1):
            length = ends[r] - starts[r]
            for j in range(1, 13):
                yield "first octets lost", base, [("base", starts[r] + length * j // 13, size)]
        # The first N octets alone: six places in each of the last three
        # records, and the first 1 to 4 octets of the third record's header.
        for r in range(len(base.spans) - 3, len(base.spans)):
            length = ends[r] - starts[r]
            for j in range(1, 7):
                yield "head -c", base, [("base", 0, starts[r] + length * j // 7)]
        for n in range(1, 5):
            yield "head -c", base, [("base", 0, starts[2] + n)]
        # Parts joined in the wrong order, and repeated.
        for part in (1500, 3449):
            parts = [("base", at, min(size, at + part)) for at in range(0, size, part)]
            shuffled = list(parts)
            random.Random(part).shuffle(shuffled)
            yield "parts joined out of order", base, parts[::-1]
            yield "parts joined out of order", base, shuffled
            yield "parts repeated", base, [p for p in parts for _ in (0, 1)]
            yield "parts repeated", base, parts + parts
    # One damaged segment header, in segmented files of five records.
    for status in STATUSES:
        for layout in SEGMENT_SIZES:
            base = Base(layout, status, records[:5])
            size = len(base.data)
            for place, kind in base.headers:
                header = base.data[place:place + 5]
                retyped = str((int(kind) + 1) % 4).encode()
                length = int(header[1:])
                for damaged in (retyped + header[1:], b"x" + header[1:], header[:1] + b"%04d" % (length + 1),
                                header[:2] + b"O" + header[3:]):
                    yield ("one damaged segment header", base,
                           [("base", 0, place), ("foreign", damaged), ("base", place + 5, size)])


def make(folder):
    records = sound_records()
    os.makedirs(os.path.join(folder, "files"), exist_ok=True)
    manifest = []
    for n, (family, base, chunks) in enumerate(families(records)):
        name = os.path.join(folder, "files", "%05d-%s-%s.mrc" % (n, base.name(), base.status))
        with open(name, "wb") as out:
            out.write(octets(base, chunks))
        manifest.append({"file": name, "family": family, "layout": "plain" if base.layout == "plain" else "segmented",
                         "sound": sound_in(base, chunks)})
    with open(os.path.join(folder, "manifest.json"), "w") as out:
        json.dump(manifest, out)
    print("%d files in %s" % (len(manifest), folder))


def read_pieces(path):
    """What file_pieces printed: {file: (pieces, raised)}."""
    data = open(path, "rb").read()
    at, found, current = 0, {}, None
    while at < len(data):
        line_end = data.index(b"\n", at)
        word, _, rest = data[at:line_end].partition(b" ")
        at = line_end + 1
        if word == b"file":
            current = os.fsdecode(rest)
            found[current] = ([], False)
        elif word == b"piece":
            n = int(rest)
            found[current][0].append(data[at:at + n])
            at += n + 1
        elif word == b"end":
            found[current] = (found[current][0], rest == b"raised")
    return found


class Judge:
    """Tells whole pieces and made-up ones: every version of the records by
    its octets, stretches of K octets found in one record only, and the
    octets about each segment header inside a record."""

    K = 20

    def __init__(self):
        self.whole = {}
        owners = collections.defaultdict(set)
        self.inside = set()
        # Every record of testdata (for the files named), a record in MARC-8
        # and in UTF-8 being one record.
        self.versions = collections.defaultdict(list)
        for name, record in testdata_records().items():
            for status in STATUSES:
                version = with_status(record, status)
                self.whole[version] = key(name, status)
                self.versions[identity(name)].append(version)
                for at in range(len(version) - self.K + 1):
                    owners[version[at:at + self.K]].add(identity(name))
        self.owner = {gram: next(iter(names)) for gram, names in owners.items() if len(names) == 1}
        # A segment header with the 6 octets before it and after it, for every
        # header that stands inside a record in segments of each size (their
        # length with the header, or their data's).
        every = list(testdata_records().items())
        for status in STATUSES:
            for layout in SEGMENT_SIZES:
                for base in (Base(layout, status, every), Base(layout, status, every, width=layout)):
                    for place, kind in base.headers:
                        if kind in "23":
                            self.inside.add(base.data[place - 6:place + 11])

    def held(self, piece):
        """Whether the piece holds a segment header inside a record, and the
        records (a MARC-8 and a UTF-8 one being one) it holds octets of."""
        inside, owners = False, set()
        for at in range(len(piece) - 16):
            inside = inside or piece[at:at + 17] in self.inside
            owner = self.owner.get(piece[at:at + self.K])
            if owner is not None:
                owners.add(owner)
        return inside, owners

    def made_up(self, piece):
        """A piece holding a segment header inside a record, or octets of two
        records one of which it holds whole; "joined" where it holds octets of
        two records none whole (the pieces of two parts joined, which nothing
        tells apart); "" otherwise."""
        if piece in self.whole:
            return ""
        inside, owners = self.held(piece)
        if len(owners) < 2 and not inside:
            return ""
        if inside or any(version in piece for owner in owners for version in self.versions[owner]):
            return "made up"
        return "joined"

    def verdict(self, pieces, sound):
        """The sound records delivered whole (by key), those lost, the pieces
        made up and those of two torn records joined."""
        owed = collections.Counter(sound)
        got = collections.Counter()
        made = collections.Counter()
        for piece in pieces:
            k = self.whole.get(piece)
            if k is not None:
                if got[k] < owed[k]:
                    got[k] += 1
            else:
                made[self.made_up(piece)] += 1
        return got, [sum(got.values()), sum(owed.values()) - sum(got.values()), made["made up"], made["joined"]]


def identity(k):
    """The record a key names, its MARC-8 and UTF-8 forms being one."""
    return k.split(" ")[0].replace("-marc8", "").replace("-utf8", "")


def judge(folder, old_path, new_path, extra):
    manifest = json.load(open(os.path.join(folder, "manifest.json")))
    builds = {"old": read_pieces(old_path), "new": read_pieces(new_path)}
    judge = Judge()
    rows = collections.OrderedDict()
    losses, raised, made_up_new = [], collections.Counter(), []
    blank = {"files": 0, "sound": 0, "old": [0, 0, 0, 0], "new": [0, 0, 0, 0]}
    for entry in manifest:
        row = rows.setdefault((entry["family"], entry["layout"]), json.loads(json.dumps(blank)))
        row["files"] += 1
        row["sound"] += len(entry["sound"])
        got = {}
        for build, found in builds.items():
            pieces, was_raised = found.get(entry["file"], ([], None))
            raised[build, "missing" if was_raised is None else "raised"] += was_raised is not False
            got[build], figures = judge.verdict(pieces, entry["sound"])
            row[build] = [a + b for a, b in zip(row[build], figures)]
            if build == "new" and figures[2]:
                made_up_new.append(entry["file"])
        fewer = [k for k in got["old"] if got["new"][k] < got["old"][k]]
        if fewer:
            losses.append((entry, fewer))
    print("sound: records written whole in the family's files; per build: whole, lost, pieces made up, "
          "pieces of two torn records joined")
    line = "%-48s %-9s %5s %6s | %6s %5s %5s %6s | %6s %5s %5s %6s"
    print(line % ("family", "layout", "files", "sound", "old:", "lost", "made", "joined", "new:", "lost", "made",
                  "joined"))
    totals = json.loads(json.dumps(blank))
    for (family, layout), row in rows.items():
        print(line % ((family, layout, row["files"], row["sound"]) + tuple(row["old"]) + tuple(row["new"])))
        for name in ("files", "sound"):
            totals[name] += row[name]
        for build in ("old", "new"):
            totals[build] = [a + b for a, b in zip(totals[build], row[build])]
    print(line % (("all", "", totals["files"], totals["sound"]) + tuple(totals["old"]) + tuple(totals["new"])))
    print("readings that raised: old %d, new %d; files missing (the reading crashed): old %d, new %d" % (
        raised["old", "raised"], raised["new", "raised"], raised["old", "missing"], raised["new", "missing"]))
    # The named files: their pieces and lengths side by side.
    for path in extra:
        for build, found in builds.items():
            pieces, was_raised = found.get(path, ([], True))
            whole = sum(1 for piece in pieces if piece in judge.whole)
            print("%s, %s build: %d pieces (%s), %d whole records of testdata's, %d made up%s" % (
                path, build, len(pieces), " ".join(str(len(p)) for p in pieces[:12]) +
                (" ..." if len(pieces) > 12 else ""), whole, sum(1 for p in pieces if judge.made_up(p)),
                ", raised" if was_raised else ""))
    for path in extra:
        old, new = ([p for p in builds[b].get(path, ([], True))[0] if p in judge.whole] for b in ("old", "new"))
        fewer = collections.Counter(old) - collections.Counter(new)
        if fewer:
            losses.append(({"file": path, "family": "named file", "layout": ""}, [judge.whole[p] for p in fewer]))
    if made_up_new:
        print("files where the new build makes up pieces: %d, the first: %s" % (
            len(made_up_new), ", ".join(os.path.basename(f) for f in made_up_new[:5])))
    if not losses:
        print("no file where the new build loses a record the old one delivered")
        return 0
    def where(entry):
        return ", ".join(filter(None, (entry["family"], entry["layout"])))

    by_family = collections.Counter(where(entry) for entry, _ in losses)
    print("files where the new build loses a record the old one delivered: %d (%s); the generated ones are "
          "written again by tools/compare/reader_families.py make DIR" % (
              len(losses), "; ".join("%s: %d" % item for item in by_family.items())))
    for entry, fewer in losses[:SHOWN]:
        print("  %s (%s): %s" % (os.path.basename(entry["file"]), where(entry), ", ".join(sorted(fewer))))
    if len(losses) > SHOWN:
        print("  ... and %d more" % (len(losses) - SHOWN))
    return 1


def main(argv):
    if len(argv) == 3 and argv[1] == "make":
        make(argv[2])
        return 0
    if len(argv) >= 5 and argv[1] == "judge":
        return judge(argv[2], argv[3], argv[4], argv[5:])
    sys.stderr.write("usage: reader_families.py make DIR | judge DIR OLD_PIECES NEW_PIECES [FILE...]\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
