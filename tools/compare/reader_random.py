#!/usr/bin/env python3
"""Random files of records for the comparison of two builds of the file reader
(scripts/compare_readers.sh --random), and the judgement of what each build
delivered from them.

  reader_random.py run OLD_PRINTER NEW_PRINTER SEED MINUTES DIR
      writes files into DIR in batches, reads each batch with both printers
      (tools/compare/file_pieces.cpp built against each build) and judges
      what they delivered, until MINUTES are spent; then prints the summary.
      Exit status 1 where the new build loses a record that lies whole in a
      file, loses one the old build delivered, or makes up a piece holding a
      segment header; 0 otherwise.
  reader_random.py write SEED INDEX FILE
      writes the file (SEED, INDEX) alone, and prints its shapes and the
      records that lie whole in it.

Each file is determined by its seed and index. It is made of one to three
stretches of records of testdata/records, each plain or segmented (both
layouts joined in either order), with leader/05-11 as the record has it,
blank, or blank with 20-23; a segmented stretch is written in segments of
one length (the fixed families' sizes, with the header or without it, or any
from 6 to 9,999 octets with the header) or of lengths drawn segment by
segment (each header states its own segment's length; a record that fits in
its first segment is one type-0 segment). A plain stretch may hold a long
record (001, 245 and thousands of 75-octet 974 fields holding `d20150228`;
past 99,999 octets its length, base address and starts are written 99999).
Lines with and without digits (a date, a time, a count, bare digits, `END`),
Ctrl-Z, NULs and byte-order marks may stand before, between and after
records and between the stretches; one damage may be done (a segment header
retyped, typed `x`, its length off by one, a length digit made a letter; a
plain record's length digit damaged; a plain record cut inside its
directory). The file is then the whole of that, or `split -b` parts of it
joined out of order and/or repeated, one part, the file after its first N
octets, or its first N octets (`head -c`).

The generator knows where each octet of the file was written. A record lies
whole where every octet it was written as (plain: the record; segmented: all
of its segments with their headers) stands unbroken, in order, in the file,
once for each time it does. A record's head is its length digits and leader,
as a plain record or as the first 24 octets of its segments' data. The judge
counts per build: the records that lie whole delivered whole and lost; the
pieces holding one of the file's segment headers (the damaged one aside;
found by the file's own octets about each header, six either side where the
piece has them), bare headers delivered as pieces, pieces holding a record
whole and 12 octets or more of a record besides; and the heads of records
that do not lie whole for which no piece begins with the head's octets
(compared from the sixth octet on, since a plain record cut at its
terminator has its length rewritten): a stretch holding a leader passed over
without a piece.
"""

import bisect
import collections
import concurrent.futures
import math
import os
import random
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reader_families  # noqa: E402

WRITE_AGAIN = "python3 tools/compare/reader_random.py write %s %d FILE"
BATCH = 40
# Seconds a printer may take over a batch, and over one file read again alone.
BATCH_SECONDS, FILE_SECONDS = 300, 60

CODES = ["letters", "blank 05-11", "blank 05-11, 20-23"]
EQUAL_SIZES = [99, 300, 990, 1000, 9994]
LONG_FIELD = (b"  \x1fbMIU\x1fcMIU\x1fd20150228\x1fsgoogle\x1fumdp.39015012345678\x1fy1972" + b"x" * 74)[:74]
LONG_FIELDS = (1300, 3500)
HEAD = 24
BOM = b"\xef\xbb\xbf"


def with_codes(record, codes):
    """The record with its leader codes as drawn: as it has them, blank at
    05-11, or blank at 05-11 and 20-23."""
    if codes == "letters":
        return record
    record = record[:5] + b" " * 7 + record[12:]
    return record if codes == "blank 05-11" else record[:20] + b" " * 4 + record[24:]


def long_record(fields):
    """001, 245 and `fields` 75-octet 974 fields; numbers past five digits written 99999."""
    entries = [(b"001", b"long%06d" % fields), (b"245", b"10\x1faHoldings of a serial /\x1fcwritten long.")]
    entries += [(b"974", LONG_FIELD)] * fields
    directory, at = [], 0
    for tag, text in entries:
        directory.append(tag + b"%04d%05d" % (len(text) + 1, min(at, 99999)))
        at += len(text) + 1
    base = HEAD + 12 * len(entries) + 1
    leader = b"%05dcas a22%05d a 4500" % (min(base + at + 1, 99999), min(base, 99999))
    return leader + b"".join(directory) + b"\x1e" + b"".join(text + b"\x1e" for _, text in entries) + b"\x1d"


class Record:
    """A record as written into the base: its text, its span, its head's span."""

    def __init__(self, name, text, tags):
        self.name, self.text, self.tags = name, text, tags
        self.start = self.end = self.head_start = self.head_end = 0
        self.damaged = False


class Base:
    """The octets written before any cutting, with every record, segment
    header and foreign stretch in it."""

    def __init__(self):
        self.data = bytearray()
        self.records = []
        self.headers = {}  # place -> sound (not the damaged one)

    def foreign(self, octets):
        self.data += octets

    def plain(self, record):
        record.start = record.head_start = len(self.data)
        self.data += record.text
        record.end = len(self.data)
        record.head_end = record.start + min(HEAD, len(record.text))
        self.records.append(record)

    def segmented(self, record, lengths):
        """The record in segments holding `lengths` octets of its data each."""
        record.start = len(self.data)
        at = 0
        for n, length in enumerate(lengths):
            kind = b"0" if len(lengths) == 1 else b"1" if n == 0 else b"3" if n == len(lengths) - 1 else b"2"
            self.headers[len(self.data)] = True
            self.data += kind + b"%04d" % (length + 5)
            if at < HEAD <= at + length:
                record.head_end = len(self.data) + HEAD - at
            if n == 0:
                record.head_start = len(self.data)
            self.data += record.text[at:at + length]
            at += length
        record.end = len(self.data)
        self.records.append(record)


def log_uniform(rng, low, high):
    return min(high, int(math.exp(rng.uniform(math.log(low), math.log(high + 1)))))


def segment_lengths(rng, scheme, size):
    """How many octets of a record of `size` octets each segment holds."""
    if scheme[0] == "equal":
        width = scheme[1] - 5
        return [min(width, size - at) for at in range(0, size, width)]
    lengths, left = [], size
    while left:
        n = min(left, rng.randint(scheme[1], scheme[2]))
        lengths.append(n)
        left -= n
    return lengths


def foreign_octets(rng, kind):
    line_end = rng.choice([b"\n", b"\r\n"])
    if kind == "a line with digits":
        return rng.choice([b"2024-01-05", b"12:00:00", b"Records: 10", b"12"]) + line_end
    if kind == "a line of bare digits":
        return b"%d" % rng.randrange(10 ** rng.randint(1, 9)) + line_end
    if kind == "a line without digits":
        return rng.choice([b"END", b"", b"Records follow", b"-- end of export --"]) + line_end
    if kind == "Ctrl-Z":
        return b"\x1a"
    if kind == "NULs":
        return b"\0" * rng.randint(1, 40)
    return BOM


FOREIGN_KINDS = ["a line with digits", "a line of bare digits", "a line without digits", "Ctrl-Z", "NULs",
                 "a byte-order mark"]
DAMAGES_SEGMENTED = ["a segment header retyped", "a segment header typed x", "a segment length off by one",
                     "a segment length digit a letter"]
DAMAGES_PLAIN = ["a plain record's length digit damaged", "a plain record cut inside its directory"]
OPERATIONS = [("the whole file", 30), ("split -b parts out of order", 12), ("split -b parts repeated", 8),
              ("split -b parts out of order and repeated", 8), ("one split -b part", 14),
              ("its first octets lost", 14), ("head -c", 14)]


class File:
    """A generated file: its octets, its shapes and where each record,
    segment header and head lies in it."""

    def __init__(self, seed, index, every):
        rng = random.Random("%s/%d" % (seed, index))
        self.seed, self.index = seed, index
        self.tags = []
        base = Base()
        names = list(every)

        # The stretches: one layout, or both joined in either order.
        count = rng.choices([1, 2, 3], [70, 25, 5])[0]
        layouts = [rng.choice(["plain", "segmented"])]
        while len(layouts) < count:
            layouts.append("plain" if layouts[-1] == "segmented" else "segmented")
        self.tags.append("layout: " + " then ".join(layouts))
        scheme = None
        if "segmented" in layouts:
            draw = rng.random()
            if draw < 0.25:
                # A size counts the header, or the data alone (a header of 1,005 for 1,000).
                scheme = ("equal", rng.choice(EQUAL_SIZES) + rng.choice([0, 5]))
                self.tags.append("segments of one fixed-family size")
            elif draw < 0.5:
                scheme = ("equal", log_uniform(rng, 6, 9999))
                self.tags.append("segments of one random size")
            else:
                draw = rng.random()
                if draw < 0.25:
                    scheme = ("random", 100, 600)
                elif draw < 0.5:
                    scheme = ("random", 1, log_uniform(rng, 1, 9994))
                else:
                    high = log_uniform(rng, 50, 9994)
                    scheme = ("random", rng.randint(1, high), high)
                self.tags.append("segments of random lengths")
        codes = rng.choice(CODES + ["mixed"])
        self.tags.append("leader codes: " + ("mixed" if codes == "mixed" else codes))

        # Foreign octets: the kinds this file uses, and where.
        kinds = rng.sample(FOREIGN_KINDS, rng.randint(1, 3))
        between_rate = rng.choice([0, 0, 0.3, 1])
        places = {"before the records": rng.random() < 0.3, "after the records": rng.random() < 0.3,
                  "between the layouts": count > 1 and rng.random() < 0.6, "between records": between_rate > 0}
        used = set()

        def foreign(place):
            kind = rng.choice(kinds)
            used.add(kind)
            if "foreign " + place not in self.tags:
                self.tags.append("foreign " + place)
            base.foreign(foreign_octets(rng, kind))

        # The records of each stretch, and which one the damage strikes.
        stretches = []
        for layout in layouts:
            n = rng.choice([rng.randint(1, 5), rng.randint(6, 15), rng.randint(16, 45)])
            stretches.append([rng.choice(names) for _ in range(n)])
        if "plain" in layouts and rng.random() < 0.15:
            # First in its stretch as often as not, so that a lost head often falls in it.
            plain = stretches[layouts.index("plain")]
            plain.insert(0 if rng.random() < 0.5 else rng.randrange(len(plain) + 1), "long")
            self.tags.append("a long record")
        damage = None
        if rng.random() < 0.35:
            which = [(s, r) for s, layout in enumerate(layouts) for r in range(len(stretches[s]))
                     if stretches[s][r] != "long"]
            s, r = rng.choice(which)
            damage = (s, r, rng.choice(DAMAGES_PLAIN if layouts[s] == "plain" else DAMAGES_SEGMENTED))
            self.tags.append("damage: " + damage[2])
        else:
            self.tags.append("no damage")

        if places["before the records"]:
            foreign("before the records")
        for s, layout in enumerate(layouts):
            if s and places["between the layouts"]:
                foreign("between the layouts")
            for r, name in enumerate(stretches[s]):
                if r and rng.random() < between_rate:
                    foreign("between records")
                record_codes = rng.choice(CODES) if codes == "mixed" else codes
                if name == "long":
                    text = long_record(rng.randint(*LONG_FIELDS))
                    tags = ["a long record (plain)"]
                else:
                    text = every[name]
                    tags = []
                text = with_codes(text, record_codes)
                tags.append("leader codes: " + record_codes)
                record = Record(name, text, tags)
                hit = damage is not None and damage[:2] == (s, r)
                if layout == "plain":
                    if hit and damage[2] == DAMAGES_PLAIN[1]:
                        cut = rng.randint(HEAD + 1, int(text[12:17]) - 1)
                        record.text = text[:cut]
                    elif hit:
                        digit = rng.randrange(5)
                        new = rng.choice([b"O", b"l", b"%d" % ((text[digit] - 47 + rng.randrange(9)) % 10)])
                        record.text = text[:digit] + new + text[digit + 1:]
                    if name != "long":
                        tags.append("plain")
                    base.plain(record)
                else:
                    lengths = segment_lengths(rng, scheme, len(text))
                    tags.append("one type-0 segment" if len(lengths) == 1 else
                                "segments of random lengths" if scheme[0] == "random" else "segments of one length")
                    before = len(base.data)
                    base.segmented(record, lengths)
                    if hit:
                        self.damage_header(rng, base, [p for p in base.headers if p >= before], damage[2])
                record.damaged = hit
        if places["after the records"]:
            foreign("after the records")
        self.tags += ["foreign: " + kind for kind in FOREIGN_KINDS if kind in used]
        self.records = base.records
        self.cut(rng, base)

    @staticmethod
    def damage_header(rng, base, places, kind):
        """Damages one of the record's segment headers, which then counts as
        none of the file's headers: a reader may take it for data."""
        place = rng.choice(places)
        header = base.data[place:place + 5]
        if kind == DAMAGES_SEGMENTED[0]:
            header[0] = rng.choice([t for t in b"0123" if t != header[0]])
        elif kind == DAMAGES_SEGMENTED[1]:
            header[0:1] = b"x"
        elif kind == DAMAGES_SEGMENTED[2]:
            length = int(header[1:]) + (rng.choice([-1, 1]) if header[1:] != b"9999" else -1)
            header[1:] = b"%04d" % length
        else:
            header[rng.randint(1, 4)] = rng.choice(b"OlI")
        base.data[place:place + 5] = header
        base.headers[place] = False

    def cut(self, rng, base):
        """The file's octets as the base cut, joined, repeated: its chunks
        (start, end) of the base."""
        data, size = bytes(base.data), len(base.data)
        operation = rng.choices([o for o, _ in OPERATIONS], [w for _, w in OPERATIONS])[0]
        self.tags.append(operation)
        chunks = [(0, size)]
        if operation.startswith("split") or operation == "one split -b part":
            part = log_uniform(rng, max(100, size // 1000), max(100, size - 1))
            parts = [(at, min(size, at + part)) for at in range(0, size, part)]
            if operation == "one split -b part":
                chunks = [rng.choice(parts)]
            else:
                if "repeated" in operation:
                    if rng.random() < 0.5:
                        parts = parts + parts
                    else:
                        parts = [p for p in parts for _ in range(rng.choice([1, 1, 2, 3]))]
                if "out of order" in operation:
                    rng.shuffle(parts)
                chunks = parts
        elif operation == "its first octets lost":
            chunks = [(rng.randrange(1, size), size)]
        elif operation == "head -c":
            chunks = [(0, rng.randrange(1, size))]
        self.octets = b"".join(data[a:b] for a, b in chunks)
        self.locate(base, chunks)

    def locate(self, base, chunks):
        """Which records lie whole in the file, where its sound segment
        headers stand, and the heads of records that do not lie whole."""
        runs = []
        at = 0
        for start, end in chunks:
            if runs and runs[-1][1] == start:
                runs[-1][1] = end
            else:
                runs.append([start, end, at])
            at += end - start
        records = sorted(base.records, key=lambda r: r.start)
        starts = [r.start for r in records]
        places = sorted(p for p, sound in base.headers.items() if sound)
        self.whole = []       # records lying whole, once each time
        self.header_places = []
        self.heads = collections.Counter()
        for start, end, offset in runs:
            for p in places[bisect.bisect_left(places, start):bisect.bisect_right(places, end - 5)]:
                self.header_places.append(offset + p - start)
            # The record before the first that begins in the run may have
            # its head there (after its first segment's header).
            for record in records[max(0, bisect.bisect_left(starts, start) - 1):bisect.bisect_left(starts, end)]:
                if record.start >= start and record.end <= end and not record.damaged:
                    self.whole.append(record)
                elif record.head_start >= start and record.head_end <= end:
                    head = record.text[5:HEAD]
                    self.heads[head] += 1
        self.header_places.sort()

    def describe(self):
        whole = ", ".join("%s %s (%d)" % (r.name, "; ".join(r.tags), len(r.text)) for r in self.whole)
        return ("seed %s index %d: %d octets; %s\nrecords lying whole: %d%s\nsegment headers in the file: %d; "
                "heads of records not lying whole: %d" % (
                    self.seed, self.index, len(self.octets), "; ".join(self.tags), len(self.whole),
                    (": " + whole) if whole else "", len(self.header_places), sum(self.heads.values())))


class Records:
    """The texts of the records written into a file, and (made when first
    asked for) every stretch of K octets of them."""

    K = 12

    def __init__(self, file):
        self.texts = {r.text for r in file.records}
        self.grams = None

    def any_in(self, octets):
        """Whether the octets hold K octets of a record of the file."""
        if self.grams is None:
            self.grams = {text[at:at + self.K] for text in self.texts for at in range(len(text) - self.K + 1)}
        return any(octets[at:at + self.K] in self.grams for at in range(len(octets) - self.K + 1))


HEADER_CANDIDATE = re.compile(rb"(?=[0-3][0-9]{4})")
FIGURES = ["whole", "lost", "header", "bare", "two", "passed"]


class Verdict:
    """What one build made of one file."""

    def __init__(self, file, pieces, records, headers):
        owed = collections.Counter(r.text for r in file.whole)
        self.got = collections.Counter()
        others = []
        for piece in pieces:
            if self.got[piece] < owed[piece]:
                self.got[piece] += 1
            else:
                others.append(piece)
        self.lost = []
        left = collections.Counter(self.got)
        for record in file.whole:
            if left[record.text]:
                left[record.text] -= 1
            else:
                self.lost.append(record)
        self.figures = dict.fromkeys(FIGURES, 0)
        self.figures["whole"] = sum(self.got.values())
        self.figures["lost"] = len(self.lost)
        begun = collections.Counter()
        for piece in others:
            begun[piece[5:HEAD]] += 1
            if headers.bare(piece):
                self.figures["bare"] += 1
            elif headers.inside(piece):
                self.figures["header"] += 1
            if two_records(piece, records):
                self.figures["two"] += 1
        self.figures["passed"] = sum((file.heads - begun).values())


def two_records(piece, records):
    """Whether the piece holds a record of the file whole and octets of a record besides."""
    for text in records.texts:
        if len(text) < len(piece):
            at = piece.find(text)
            if at >= 0:
                return records.any_in(piece[:at]) or records.any_in(piece[at + len(text):])
    return False


class HeaderWindows:
    """The file's sound segment headers with the octets about them: a piece
    holds a header where it holds the header's octets with as many of the
    file's octets before and after it, up to six, as the piece has there."""

    SIDE = 6

    def __init__(self, octets, places):
        self.octets, self.places = octets, places
        self.texts = {octets[p:p + 5] for p in places}
        self.windows = {}

    def window(self, before, after):
        found = self.windows.get((before, after))
        if found is None:
            found = self.windows[(before, after)] = {
                self.octets[p - before:p + 5 + after] for p in self.places
                if p >= before and p + 5 + after <= len(self.octets)}
        return found

    def bare(self, piece):
        return len(piece) == 5 and piece in self.texts

    def inside(self, piece):
        if not self.texts:
            return False
        for match in HEADER_CANDIDATE.finditer(piece):
            at = match.start()
            if piece[at:at + 5] in self.texts:
                before, after = min(self.SIDE, at), min(self.SIDE, len(piece) - at - 5)
                if piece[at - before:at + 5 + after] in self.window(before, after):
                    return True
        return False


class Tally:
    """The figures of every file, per shape and build."""

    def __init__(self):
        self.files = 0
        self.by_file = collections.OrderedDict()    # tag -> [files, whole, {build: figures}]
        self.by_record = collections.OrderedDict()  # tag -> [whole, {build: [delivered, lost]}]
        self.listed, self.old_only = [], []
        self.counts = collections.Counter()
        self.raised = collections.Counter()

    def add(self, file, verdicts, problems):
        self.files += 1
        for tag in file.tags + ["all files"]:
            row = self.by_file.setdefault(tag, [0, 0, {b: dict.fromkeys(FIGURES, 0) for b in verdicts}])
            row[0] += 1
            row[1] += len(file.whole)
            for build, verdict in verdicts.items():
                for name, value in verdict.figures.items():
                    row[2][build][name] += value
        lost = {build: collections.Counter(id(r) for r in v.lost) for build, v in verdicts.items()}
        for record in file.whole:
            for tag in record.tags:
                row = self.by_record.setdefault(tag, [0, {b: [0, 0] for b in verdicts}])
                row[0] += 1
                for build in verdicts:
                    row[1][build][1 if lost[build][id(record)] else 0] += 1
            for build in verdicts:
                lost[build][id(record)] -= lost[build][id(record)] > 0
        for build, problem in problems.items():
            if problem:
                self.raised[build, problem] += 1
        old, new = verdicts["old"], verdicts["new"]
        fewer = sum((old.got - new.got).values())
        notes = []
        if new.lost:
            notes.append("new loses %d of %d lying whole (%s)" % (len(new.lost), len(file.whole), names(new.lost)))
            self.counts["new loses a record lying whole"] += 1
        if fewer:
            notes.append("new loses %d the old delivered" % fewer)
            self.counts["new loses a record the old delivered"] += 1
        made_up = new.figures["header"] + new.figures["bare"]
        if made_up:
            notes.append("new makes up %d piece%s holding a header" % (made_up, "s" if made_up > 1 else ""))
            self.counts["new makes up a piece holding a header"] += 1
        if old.lost:
            notes.append("old loses %d of %d lying whole (%s)" % (len(old.lost), len(file.whole), names(old.lost)))
            self.counts["old loses a record lying whole"] += 1
        if notes:
            # The files that set the status first, then those of the old build's losses alone.
            listed = self.listed if not notes[0].startswith("old") else self.old_only
            listed.append("  index %d: %s; written again by %s" % (file.index, "; ".join(notes), WRITE_AGAIN % (
                file.seed, file.index)))

    def report(self, out):
        builds = ["old", "new"]
        out.write("by the shape of the file: files; records lying whole; per build: delivered whole, lost, pieces "
                  "holding a segment header, bare headers, pieces holding a record whole and octets of another, "
                  "heads passed over without a piece\n")
        line = "%-48s %6s %7s | %7s %6s %5s %5s %5s %6s | %7s %6s %5s %5s %5s %6s\n"
        out.write(line % (("shape", "files", "whole") + ("old:", "lost", "hdr", "bare", "two", "passed") +
                          ("new:", "lost", "hdr", "bare", "two", "passed")))
        for tag in sorted(self.by_file, key=lambda t: (t == "all files", t)):
            files, whole, figures = self.by_file[tag]
            out.write(line % ((tag[:48], files, whole) + tuple(figures[b][n] for b in builds for n in FIGURES)))
        out.write("\nby the shape of the record: records lying whole; per build: delivered whole, lost\n")
        line = "%-48s %7s | %7s %6s | %7s %6s\n"
        out.write(line % ("shape", "whole", "old:", "lost", "new:", "lost"))
        for tag in sorted(self.by_record):
            whole, figures = self.by_record[tag]
            out.write(line % ((tag, whole) + tuple(figures[b][n] for b in builds for n in (0, 1))))
        out.write("\nreadings that raised: old %d, new %d; that crashed or took over %d s: old %d, new %d\n" % (
            self.raised["old", "raised"], self.raised["new", "raised"], FILE_SECONDS,
            self.raised["old", "crashed"], self.raised["new", "crashed"]))
        if not self.listed and not self.old_only:
            out.write("no file where a build loses a record that lies whole, where the new build loses one the old "
                      "delivered or makes up a piece holding a header\n")
            return
        out.write("files where %s\n" % "; ".join("%s: %d" % item for item in sorted(self.counts.items())))
        out.write("each file where a build loses a record that lies whole, the new build loses one the old delivered "
                  "or makes up a piece holding a header, and the command that writes it again (FILE: its name):\n")
        for listed in self.listed + self.old_only:
            out.write(listed + "\n")


def names(records, shown=6):
    counted = collections.Counter(r.name if r.name != "long" else "the long record" for r in records)
    named = [name if n == 1 else "%s x%d" % (name, n) for name, n in counted.items()]
    return ", ".join(named[:shown]) + (", and %d more" % (len(named) - shown) if len(named) > shown else "")


def read_batch(printer, paths):
    """What the printer delivered from each file: {path: (pieces, problem)}
    with problem "", "raised" or "crashed". A file the batch's reading did
    not reach (a crash, or the time up) is read again alone."""
    found = {}
    try:
        done = subprocess.run([printer] + paths, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=BATCH_SECONDS)
        output = done.stdout
    except subprocess.TimeoutExpired as expired:
        output = expired.stdout or b""
    found.update(parse(output))
    for path in paths:
        if path in found:
            continue
        try:
            done = subprocess.run([printer, path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  timeout=FILE_SECONDS)
            found.update(parse(done.stdout))
        except subprocess.TimeoutExpired:
            pass
        if path not in found:
            found[path] = ([], "crashed")
    return found


def parse(output):
    """The printer's files that were read to their end."""
    pieces = {}
    at = 0
    current = None
    while at < len(output):
        end = output.find(b"\n", at)
        if end < 0:
            break
        word, _, rest = output[at:end].partition(b" ")
        at = end + 1
        if word == b"file":
            current = os.fsdecode(rest)
            found = []
        elif word == b"piece":
            n = int(rest)
            found.append(output[at:at + n])
            at += n + 1
        elif word == b"end":
            pieces[current] = (found, "raised" if rest == b"raised" else "")
    return pieces


def run(old, new, seed, minutes, folder):
    every = reader_families.testdata_records()
    tally = Tally()
    builds = {"old": old, "new": new}
    started = time.monotonic()
    index = 0
    os.makedirs(folder, exist_ok=True)
    while time.monotonic() - started < minutes * 60:
        files = {}
        for index in range(index, index + BATCH):
            file = File(seed, index, every)
            path = os.path.join(folder, "%07d.mrc" % index)
            with open(path, "wb") as out:
                out.write(file.octets)
            files[path] = file
        index += 1
        # Both builds read at once: the time goes in the printers, not here.
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            reading = {build: pool.submit(read_batch, printer, list(files)) for build, printer in builds.items()}
            read = {build: future.result() for build, future in reading.items()}
        for path, file in files.items():
            headers = HeaderWindows(file.octets, file.header_places)
            records = Records(file)
            verdicts = {build: Verdict(file, read[build][path][0], records, headers) for build in ("old", "new")}
            tally.add(file, verdicts, {build: read[build][path][1] for build in ("old", "new")})
            os.remove(path)
    spent = time.monotonic() - started
    print("random files of seed %s: %d (indices 0 to %d) in %.1f minutes, %d in a batch" % (
        seed, tally.files, tally.files - 1, spent / 60, BATCH))
    tally.report(sys.stdout)
    return 1 if tally.listed else 0


def main(argv):
    if len(argv) == 7 and argv[1] == "run":
        return run(argv[2], argv[3], argv[4], float(argv[5]), argv[6])
    if len(argv) == 5 and argv[1] == "write" and argv[3].isdigit():
        file = File(argv[2], int(argv[3]), reader_families.testdata_records())
        with open(argv[4], "wb") as out:
            out.write(file.octets)
        print(file.describe())
        return 0
    sys.stderr.write("usage: reader_random.py run OLD_PRINTER NEW_PRINTER SEED MINUTES DIR | write SEED INDEX FILE\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
