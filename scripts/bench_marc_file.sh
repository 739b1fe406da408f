#!/usr/bin/env bash
# Reads a file of 100,000 real UTF-8 records (Debian's sample MARCXML
# collections turned into ISO 2709 by yaz, repeated) with the file reader to
# its end, and the same file with `yaz-marcdump -n` (reads and checks every
# record, prints nothing); best of three runs each. Prints both rates and the
# ratio (1.0 or more means ours is no slower per record), then the reader's
# peak resident size for 1,000 records and for the whole file, which must be
# about the same: the reader holds one record and one block, never the file;
# and the same with each record loaded into one record object and written out,
# which keeps its tables from one record to the next. Last, damaged files read
# by the same program against sound ones of the same size (10 MB of small
# records): runs of 900 small records that lost their terminators, each run
# ended by one with its terminator; runs of 2,600 38-octet leader-shaped
# pieces; runs of about 99,000 octets of records that are a leader and a
# directory whose spans reach the run's end; and 2 MB of 99,999-octet records, their length
# and terminator right and their base address past their end, that hold a
# leader's shape every 12 octets whose length spells its distance to the
# record's end. The ratio of each to the time of a sound file of its size
# (within 4 is linear).
# Usage: scripts/bench_marc_file.sh [--no-install] [--no-build] [RECORDS]
#   --no-install skips the package install, --no-build the configure and build.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/common.sh
source scripts/bench_records.sh
take_switches "$@"
set -- "${args[@]}"

install_and_build marc_file_read

records=${1:-100000}
work=build/bench-iso2709
bench_records "$records" "$work/records-$records.mrc"
bench_records 1000 "$work/records-1000.mrc"
input="$work/records-$records.mrc"

ours=$(best build/bin/marc_file_read "$input")
yaz=$(best yaz-marcdump -n "$input")
report_rates "$records" "$ours" "$yaz"
for n in 1000 "$records"; do
  echo "peak resident size, $n records: $(build/bin/marc_file_read "$work/records-$n.mrc" | sed 's/.*peak_rss_kb //') KiB"
done
# The same with each record loaded into one record object and written out.
for n in 1000 "$records"; do
  echo "peak resident size, $n records loaded: $(build/bin/marc_file_read --load "$work/records-$n.mrc" | sed 's/.*peak_rss_kb //') KiB"
done

# Damaged runs against sound small records of the same size.
damaged_files() {
  python3 - "$work" <<'PY'
import bisect
import sys
work = sys.argv[1]
size = 10_000_000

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

def write(name, pieces, size=size):
    with open(f"{work}/{name}", "wb") as out:
        written = 0
        for piece in pieces():
            out.write(piece)
            written += len(piece)
            if written >= size:
                return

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

def shaped():
    # 39-octet records of one empty field that lost their terminators.
    piece = b"00039nam a2200037 a 4500" + b"245000100000" + b"\x1e\x1e"
    i = 0
    while True:
        yield piece + b"\x1d" if i % 2600 == 2599 else piece
        i += 1

def candidates():
    # 99,999 octets; from octet 26, every 12 octets, five digits that spell
    # the distance to the record's end, a letter, and the next candidate's
    # digits as its base address: whole entries up to the one field
    # terminator, 13 octets before the end.
    n = 99_999
    body = bytearray(b"99999nam a2299999 a 4500xx")
    while len(body) + 12 <= n - 13:
        body += b"%05dabcdefg" % (n - len(body))
    body += b"x" * (n - 13 - len(body)) + b"\x1e" + b"x" * 11 + b"\x1d"
    while True:
        yield bytes(body)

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

write("sound-small.mrc", sound)
write("runs-900.mrc", runs)
write("runs-2600-shaped.mrc", shaped)
write("runs-spans-to-end.mrc", spans_to_the_end)
write("sound-small-2mb.mrc", sound, 2_000_000)
write("candidates-every-12.mrc", candidates, 2_000_000)
PY
}
damaged_files
# ratio FILE SOUND SIZE: the time of a damaged file and its ratio to the sound one's.
ratio() {
  local t
  t=$(best build/bin/marc_file_read "$work/$1.mrc")
  echo "$1, $3: ${t} s, ratio to the sound file: $(python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.2f}')" "$t" "$2")"
}
sound_time=$(best build/bin/marc_file_read "$work/sound-small.mrc")
echo "sound small records, 10 MB: ${sound_time} s"
for f in runs-900 runs-2600-shaped runs-spans-to-end; do
  ratio "$f" "$sound_time" "10 MB"
done
sound_2mb=$(best build/bin/marc_file_read "$work/sound-small-2mb.mrc")
echo "sound small records, 2 MB: ${sound_2mb} s"
ratio candidates-every-12 "$sound_2mb" "2 MB"
