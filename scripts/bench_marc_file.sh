#!/usr/bin/env bash
# Reads a file of 100,000 real UTF-8 records (Debian's sample MARCXML
# collections turned into ISO 2709 by yaz, repeated) with the file reader to
# its end, and the same file with `yaz-marcdump -n` (reads and checks every
# record, prints nothing); best of three runs each. Prints both rates and the
# ratio (1.0 or more means ours is no slower per record), then the reader's
# peak resident size for 1,000 records and for the whole file, which must be
# about the same: the reader holds one record and one block, never the file;
# and the same with each record loaded into one record object and written out,
# which keeps its tables from one record to the next.
#
# Then damaged and crafted files, each read by the same program against a
# file of sound small records of the same size, at 2, 10 and 30 MB: runs of
# 900 small records that lost their terminators; runs of 2,600 leader-shaped
# pieces; runs of records that are a leader and a directory whose spans reach
# the run's end; 99,999- and 1,000-octet records that hold a leader's shape
# every 12 octets whose length spells its distance to the record's end;
# 1,000-octet pieces with such a length every 6 octets; pieces dense in field
# terminators ("0", 998 of them, a record terminator; the same with a
# delimiter after each); 49-octet records whose length says 50; stretches of
# a megabyte of field terminators (at 10 and 30 MB also stretches of the
# largest stretch); small records whose terminators became line feeds, and
# small records without terminators whose length fields tell what is left;
# stretches of 113,000 37-octet leader shapes (4.18 MB) and of 100,000
# 38-octet ones; and 2-octet pieces. The figures are the reader's own
# timer, the median of five runs taken in turn, and each one's ratio to the
# sound file's (within 4 is linear; the 2-octet pieces hold some 50 times as
# many records as the sound file), with the peak resident size. Then
# segmented files (records of 94 to 993 octets in 300-octet segments) at 4
# and 16 MB against a sound segmented file of the same size: a foreign octet
# or line after every record (`#`, Ctrl-Z, a date line, the first octet of a
# header), every record's first segment typed `x`, every record cut after
# its second segment (records of three or four segments), and segments of
# random lengths (6 to 600 octets, drawn from a fixed seed). Last, a file
# of five records whose fourth is a record of 1,096,887 octets with its
# numbers past five digits written 99999 (its first reading, and its second
# in the same process, with the page faults of the first), ten records of
# 990,000 octets of that shape, and 20 MB without a record terminator.
#
# With MARC_FILE_READ_OLD naming the marc_file_read of another build, that
# build reads every file too, in turn with this one, in a second column.
# Usage: scripts/bench_marc_file.sh [--no-install] [--no-build] [RECORDS]
#   --no-install skips the package install, --no-build the configure and build.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/common.sh
bench_setup marc_file_read 100000 build/bench-iso2709 "$@"
bench_records "$records" "$input"
bench_records 1000 "$work/records-1000.mrc"

ours=$(best build/bin/marc_file_read "$input")
yaz=$(best yaz-marcdump -n "$input")
report_rates "$records" "$ours" "$yaz"
# The peak resident size of a reading, from the reader's own line.
peak_of() { sed 's/.*peak_rss_kb \([0-9]*\).*/\1/'; }
for n in 1000 "$records"; do
  echo "peak resident size, $n records: $(build/bin/marc_file_read "$work/records-$n.mrc" | peak_of) KiB"
done
# The same with each record loaded into one record object and written out.
for n in 1000 "$records"; do
  echo "peak resident size, $n records loaded: $(build/bin/marc_file_read --load "$work/records-$n.mrc" | peak_of) KiB"
done
old=${MARC_FILE_READ_OLD:-}
if [ -n "$old" ]; then
  echo "the other build ($old): $(python3 -c "import sys; print(f'{float(sys.argv[1]) * 1e6 / int(sys.argv[2]):.2f}')" \
    "$(best "$old" "$input")" "$records") us/record, this build's above"
fi

# Damaged and crafted files against sound small records of the same size.
largest=$(sed -n 's/.*kLargestStretch = \([0-9]*\);.*/\1/p' marc/record/marc_file.h)
python3 - "$work/shapes" "${largest:-1000000}" build/bin/marc_file_read $old <<'PY'
import bisect
import os
import random
import re
import signal
import statistics
import subprocess
import sys

work, largest, binaries = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
os.makedirs(work, exist_ok=True)
RUNS = 5

def record(i, pad):
    # A small record: leader, directory of 001 and 500, the fields.
    fields = [(b"001", b"r%07d" % i), (b"500", b"  \x1fa" + b"x" * pad)]
    directory, data = b"", b""
    for tag, content in fields:
        directory += tag + b"%04d%05d" % (len(content) + 1, len(data))
        data += content + b"\x1e"
    base = 24 + len(directory) + 1
    body = b"nam a22%05d a 4500" % base + directory + b"\x1e" + data + b"\x1d"
    return b"%05d" % (len(body) + 5) + body

def repeated(piece):
    def pieces():
        while True:
            yield piece
    return pieces

def sound():
    i = 0
    while True:
        yield record(i, 30 + i % 30)
        i += 1

def runs():
    i = 0
    while True:
        r = record(i, 30 + i % 30)
        yield r if i % 900 == 899 else r[:-1]
        i += 1

def line_feeds():
    # Sound small records, each ending in a line feed in place of its terminator.
    for r in sound():
        yield r[:-1] + b"\n"

def lengths_told():
    # Sound small records without their terminators, their lengths telling so.
    for r in sound():
        yield b"%05d" % (len(r) - 1) + r[5:-1]

def stretches_of(piece, count):
    # Stretches of `count` pieces, each ended by a record terminator.
    def pieces():
        i = 0
        while True:
            yield piece + b"\x1d" if i % count == count - 1 else piece
            i += 1
    return pieces

# 39-octet records of one empty field that lost their terminators.
shaped = stretches_of(b"00039nam a2200037 a 4500" + b"245000100000" + b"\x1e\x1e", 2600)

def candidates_every_12(n):
    # n octets; after the leader and a few letters, every 12 octets, five
    # digits that spell the distance to the record's end, a letter, and the
    # next candidate's digits as its base address: whole entries up to the
    # one field terminator, 13 octets before the end.
    body = bytearray(b"%05dnam a2299999 a 4500" % min(n, 99999) + b"x" * ((n - 61) % 12))
    while len(body) + 12 <= n - 13:
        body += b"%05dabcdefg" % (n - len(body))
    body += b"x" * (n - 13 - len(body)) + b"\x1e" + b"x" * 11 + b"\x1d"
    return bytes(body)

def candidates_every_6(n):
    # n octets: "0", then every 6 octets five digits that count to the end and a letter.
    body = bytearray(b"0")
    while len(body) + 6 <= n - 1:
        body += b"%05da" % (n - len(body))
    body += b"x" * (n - 1 - len(body)) + b"\x1d"
    return bytes(body)

def spans_to_the_end():
    # Runs of about 99,000 octets written from their end: each record is a
    # leader and a directory whose spans, of at most 9,999 octets, each end
    # on the furthest field terminator they can and cover the rest of the run
    # up to its last field terminator. Field terminators are kept as
    # distances from the run's end.
    i = 0
    while True:
        last = record(i, 40)
        i += 1
        records, tail = [last], len(last)
        from_end = sorted(len(last) - at for at in range(len(last)) if last[at] == 0x1E)
        while tail < 99_000:
            directory, start = b"", 0
            while start + 1 < tail:
                nearest = max(tail - start - 9998, 0)
                end = tail - from_end[bisect.bisect_left(from_end, nearest)]
                directory += b"999%04d%05d" % (end + 1 - start, start)
                start = end + 1
            base = 24 + len(directory) + 1
            records.append(b"%05dnam a22%05d a 4500" % (base + 1, base) + directory + b"\x1e")
            from_end.append(tail + 1)
            tail += base
        yield b"".join(reversed(records))

def serial(size, holdings):
    # A serial's record past a megabyte, as real files hold one: three
    # control fields, 69 data fields, then `holdings` fields 974 sharing the
    # rest of its `size` octets; its length, its base address past 99,999 and
    # every start past 99,999 written 99999.
    fields = [(b"001", b"003051567"), (b"005", b"20130904050510.0"),
              (b"008", b"750101c19369999miuqr p       0   a0eng  ")]
    tags = [b"010", b"022", b"035", b"040", b"050", b"082", b"210", b"222", b"245", b"246", b"260", b"300",
            b"310", b"321", b"362", b"500", b"515", b"550", b"650", b"651", b"710", b"780", b"785"]
    for i in range(69):
        fields.append((tags[i // 3], b"  \x1faField %s, number %d of its tag" % (tags[i // 3], i % 3 + 1)))
    used = 26 + sum(13 + len(text) for _, text in fields)
    each, more = divmod(size - used, holdings)
    for i in range(holdings):
        text = b"  \x1fumdp.39015%d\x1fzv.%d\x1fs" % (10000000 + i, i + 1)
        width = each - 13 + (1 if i < more else 0)
        fields.append((b"974", (text + b"x" * width)[:width]))
    directory, data = b"", b""
    for tag, text in fields:
        directory += tag + b"%04d%05d" % (len(text) + 1, min(len(data), 99999))
        data += text + b"\x1e"
    base = 24 + len(directory) + 1
    return (b"%05dcas a22%05d a 4500" % (min(base + len(data) + 1, 99999), min(base, 99999)) + directory + b"\x1e" +
            data + b"\x1d")

def write(name, pieces, size):
    path = f"{work}/{name}.mrc"
    with open(path, "wb") as out:
        written = 0
        for piece in pieces():
            out.write(piece)
            written += len(piece)
            if written >= size:
                break
    return path

# A reading that takes longer than this many seconds is stopped, and shown
# as taking more (the build before the division reads some crafted files in
# minutes).
CAP = 10

def reading(binary, path, repeat=1):
    # The reader's own line: its time, peak resident size and page faults;
    # "slow" past CAP. It runs under a shell of its own, so that its peak
    # size is not this process's.
    command = ["sh", "-c", '"$@"; exit $?', "sh", binary] + (["--repeat", str(repeat)] if repeat > 1 else []) + [path]
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          start_new_session=True) as process:
        try:
            out, _ = process.communicate(timeout=CAP)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            return "slow"
    found = dict(re.findall(r"(seconds|peak_rss_kb|first_minflt) ([0-9.]+)", out))
    return found if process.returncode == 0 and "seconds" in found else None

def medians(paths, repeat=1):
    # Each file by each build, the builds and files in turn; the median time
    # and the largest peak size and first reading's page faults of each;
    # "slow" once a reading took longer than CAP.
    got = {(b, p): [] for b in binaries for p in paths}
    for _ in range(RUNS):
        for p in paths:
            for b in binaries:
                if "slow" not in got[(b, p)]:
                    got[(b, p)].append(reading(b, p, repeat))
    figures = {}
    for key, runs in got.items():
        if "slow" in runs:
            figures[key] = "slow"
            continue
        runs = [r for r in runs if r]
        figures[key] = (statistics.median(float(r["seconds"]) for r in runs),
                        max(int(r["peak_rss_kb"]) for r in runs),
                        max(int(r.get("first_minflt", 0)) for r in runs)) if runs else None
    return figures

names = ["this build"] + (["other build"] if len(binaries) > 1 else [])
print("\nfile, size: " + " | ".join(f"{n}: seconds, ratio to sound, peak KiB" for n in names))

def table(rows, sound_path, size_name, repeat=1, sound_name="sound small records"):
    figures = medians([sound_path] + [path for _, path in rows], repeat)
    for name, path in [(sound_name, sound_path)] + rows:
        cells = []
        for b in binaries:
            f, s = figures[(b, path)], figures[(b, sound_path)]
            if f == "slow":
                cells.append(f"more than {CAP} s")
            else:
                cells.append("-" if not f or not s or s == "slow" else f"{f[0]:.4f} s {f[0] / s[0]:6.2f}x {f[1]:7d}")
        print(f"{name}, {size_name}: " + " | ".join(cells))
    return figures

shapes = [
    ("runs of 900 without terminators", runs),
    ("runs of 2,600 leader-shaped pieces", shaped),
    ("runs whose spans reach the run's end", spans_to_the_end),
    ("99,999-octet records, a candidate every 12 octets", repeated(candidates_every_12(99999))),
    ("1,000-octet records, a candidate every 12 octets", repeated(candidates_every_12(1000))),
    ("1,000-octet pieces, a candidate every 6 octets", repeated(candidates_every_6(1000))),
    ("0, 998 field terminators, #", repeated(b"0" + b"\x1e" * 998 + b"\x1d")),
    ("0, (field terminator, delimiter) x 499, #", repeated(b"0" + b"\x1e\x1f" * 499 + b"\x1d")),
    ("49-octet records whose length says 50",
     repeated(b"00050nam a2200037 a 4500245000100000" + b"\x1e" * 12 + b"\x1d")),
    ("1 MB stretches of field terminators", repeated(b"0" + b"\x1e" * 999_998 + b"\x1d")),
    ("small records ended by a line feed", line_feeds),
    ("small records without terminators, their lengths told", lengths_told),
    ("stretches of 113,000 37-octet leader shapes",
     stretches_of(b"00500nam a2200037 a 4500245000100000\x1e", 113_000)),
    ("stretches of 100,000 38-octet leader shapes",
     stretches_of(b"00039nam a2200037 a 4500245000100000\x1e\x1e", 100_000)),
    ("2-octet pieces", repeated(b"0\x1d")),
]
for size in (2_000_000, 10_000_000, 30_000_000):
    rows = [(name, write(f"shape{i}-{size}", pieces, size)) for i, (name, pieces) in enumerate(shapes)]
    if size >= 2 * largest:
        rows.insert(-1, (f"stretches of the largest stretch ({largest:,} octets)",
                         write(f"largest-{size}", repeated(b"0" + b"\x1e" * (largest - 2) + b"\x1d"), size)))
    table(rows, write(f"sound-{size}", sound, size), f"{size // 1_000_000} MB")
    for _, path in rows:
        os.remove(path)

# Segmented files: records of 94 to 993 octets in 300-octet segments (a
# 5-octet header: type, then the segment's length with the header), against a
# sound segmented file of the same size. `widths` gives the lengths of a
# record's segments' data (295 octets each unless given), `kept` how many of
# them are written.
def equal_widths(rng, size):
    return [min(295, size - at) for at in range(0, size, 295)]

def random_widths(rng, size):
    # Segments of 6 to 600 octets with the header, drawn segment by segment.
    widths = []
    while size:
        widths.append(min(size, rng.randint(1, 595)))
        size -= widths[-1]
    return widths

def segmented(after=lambda i: b"", first=None, pad=lambda i: 30 + i * 37 % 900, widths=equal_widths, kept=None):
    def pieces():
        rng = random.Random(117)
        i = 0
        while True:
            r, out, at = record(i, pad(i)), [], 0
            lengths = widths(rng, len(r))
            for n, length in enumerate(lengths[:kept]):
                kind = b"0" if len(lengths) == 1 else b"1" if n == 0 else b"3" if n == len(lengths) - 1 else b"2"
                out.append((first if first and n == 0 else kind) + b"%04d" % (length + 5) + r[at:at + length])
                at += length
            yield b"".join(out) + after(i)
            i += 1
    return pieces

junk = [b"#", b"\x1a", b"2024-01-05\n", b"1"]
for size in (4_000_000, 16_000_000):
    rows = [("segmented, a foreign octet or line after every record",
             write(f"seg-junk-{size}", segmented(after=lambda i: junk[i % len(junk)]), size)),
            ("segmented, every first segment typed x", write(f"seg-typed-x-{size}", segmented(first=b"x"), size)),
            # Records of 604 to 993 octets, three or four segments each, of which two are written.
            ("segmented, every record cut after two segments",
             write(f"seg-cut-{size}", segmented(pad=lambda i: 540 + i * 37 % 390, kept=2), size)),
            ("segmented, segments of random lengths (seeded)",
             write(f"seg-random-{size}", segmented(widths=random_widths), size))]
    table(rows, write(f"seg-sound-{size}", segmented(), size), f"{size // 1_000_000} MB",
          sound_name="sound segmented records")
    for _, path in rows:
        os.remove(path)

# 8 MB of 37-octet leader shapes in stretches of 96 KB to the largest stretch:
# the cost per octet of each against that of stretches of 0.5 MB.
shape37 = b"00500nam a2200037 a 4500245000100000\x1e"
lengths = [96_000, 500_000, 1_000_000, 2_100_000, largest - 14_000]
rows = [(f"37-octet leader shapes in stretches of {n:,} octets",
         write(f"stretch-{n}", stretches_of(shape37, n // len(shape37)), 8_000_000)) for n in lengths]
figures = table(rows, write("sound-8mb", sound, 8_000_000), "8 MB")
for b, n in zip(binaries, names):
    half = figures[(b, rows[1][1])]
    if half and half != "slow":
        print(f"{n}: seconds against stretches of 0.5 MB: " + ", ".join(
            "-" if not figures[(b, path)] or figures[(b, path)] == "slow" else f"{figures[(b, path)][0] / half[0]:.2f}"
            for _, path in rows))
for _, path in rows:
    os.remove(path)

# A file of five records whose fourth is past a megabyte, read once and
# twice in one process; ten records of 990,000 octets; 20 MB of leaders that
# say 99999 and no record terminator.
big = serial(1_096_887, 12_582)
hathi = f"{work}/serial-past-a-megabyte.mrc"
with open(hathi, "wb") as out:
    out.write(record(1, 40) + record(2, 1900) + record(3, 60) + big + record(5, 1400))
size = os.path.getsize(hathi)
sound_hathi = write("sound-hathi", sound, size)
print(f"\nfive records, the fourth of {len(big):,} octets ({size:,} octets); its longest record takes "
      f"{len(big) // 4096} pages of 4 KiB")
first = table([("five records, first reading", hathi)], sound_hathi, "1.1 MB")
second = table([("five records, second reading", hathi)], sound_hathi, "1.1 MB", repeat=2)
for b, n in zip(binaries, names):
    f, s = first[(b, hathi)], first[(b, sound_hathi)]
    if f and s and "slow" not in (f, s) and f[2] > 0:
        print(f"{n}: page faults of the first reading {f[2]}, of the sound file's {s[2]}")
ten = write("ten-stretches", repeated(serial(990_000, 11_300)), 9_900_000)
table([("ten records of 990,000 octets", ten)], write("sound-ten", sound, 9_900_000), "9.9 MB")
none = write("no-terminator", repeated(b"99999nam a2200025 a 4500"), 20_000_000)
table([("no record terminator", none)], write("sound-20mb", sound, 20_000_000), "20 MB")
PY
