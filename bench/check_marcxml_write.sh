#!/usr/bin/env bash
# marcxml_write on files of 1, 20 and 100,000 records (the sample records of
# testdata/records/ repeated): each run writes one document; the MARCXML
# collection is valid for xmllint against the MARC 21 slim schema and holds
# every record, the MODS collection is well-formed and holds every
# bibliographic record. xmllint reads the large documents as a stream.
# Usage: check_marcxml_write.sh MARCXML_WRITE SOURCE [COUNTS...]
# (ctest runs 1, 20 and 2,000 records; the 100,000 case, some minutes, is run
# by hand: bash bench/check_marcxml_write.sh build/bin/marcxml_write . 100000)
set -euo pipefail
program=$1 source=$2
shift 2
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 20 100000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
schema=$source/testdata/schemas/MARC21slim.xsd

for n in "${counts[@]}"; do
  python3 - "$source/testdata/records" "$work/records.mrc" "$n" <<'PY'
import os, sys
folder, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
samples = []
# Bibliographic records first, so that even the smallest file has a MODS document.
for name in ["bib-utf8.mrc", "bib-marc8.mrc", "microlif.mrc", "auth-utf8.mrc", "auth-marc8.mrc"]:
    if os.path.exists(os.path.join(folder, name)):
        data = open(os.path.join(folder, name), "rb").read()
        samples += [r + b"\x1d" for r in data.split(b"\x1d") if r.strip(b"\x00\r\n ")]
with open(out, "wb") as f:
    for i in range(n):
        f.write(samples[i % len(samples)])
PY
  for form in marcxml mods; do
    args=()
    [ "$form" = mods ] && args=(--mods)
    "$program" "${args[@]}" "$work/records.mrc" > "$work/out.xml" 2> "$work/err.txt"
    # The last line counts; each refused record has a line of its own before it.
    read -r _ read_ _ written _ refused _ < <(tail -n 1 "$work/err.txt")
    reported=$(grep -c '^record [0-9]* refused: ..*' "$work/err.txt" || true)
    [ "$reported" = "$refused" ] || { echo "$n records, $form: $refused refused, $reported named"; exit 1; }
    if [ "$form" = marcxml ]; then
      [ "$written" = "$n" ] || { echo "$n records: MARCXML wrote $written of $read_"; exit 1; }
      xmllint --noout --nonet --stream --schema "$schema" "$work/out.xml" 2> "$work/lint.txt" ||
        { head -5 "$work/lint.txt"; echo "$n records: the MARCXML collection is not valid"; exit 1; }
      records=$(grep -c '<marc:record>' "$work/out.xml" || true)
    else
      xmllint --noout --nonet --stream "$work/out.xml" 2> "$work/lint.txt" ||
        { head -5 "$work/lint.txt"; echo "$n records: the MODS collection is not well-formed"; exit 1; }
      records=$(grep -c '<mods>' "$work/out.xml" || true)
    fi
    roots=$(grep -c '<?xml' "$work/out.xml" || true)
    [ "$roots" = 1 ] || { echo "$n records, $form: $roots XML declarations"; exit 1; }
    [ "$records" = "$written" ] || { echo "$n records, $form: $records record elements, $written written"; exit 1; }
    echo "$n records: $form collection of $written records, one document, read by xmllint"
  done
done
