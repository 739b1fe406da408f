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
# ended by one with its terminator, and runs of 2,600 38-octet leader-shaped
# pieces; the ratio of each to the sound file's time (within 4 is linear).
# Usage: scripts/bench_marc_file.sh [RECORDS]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench_records.sh
bench_build marc_file_read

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

def write(name, pieces):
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

write("sound-small.mrc", sound)
write("runs-900.mrc", runs)
write("runs-2600-shaped.mrc", shaped)
PY
}
damaged_files
sound_time=$(best build/bin/marc_file_read "$work/sound-small.mrc")
echo "sound small records, 10 MB: ${sound_time} s"
for f in runs-900 runs-2600-shaped; do
  t=$(best build/bin/marc_file_read "$work/$f.mrc")
  echo "$f, 10 MB: ${t} s, ratio to the sound file: $(python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.2f}')" "$t" "$sound_time")"
done
