#!/usr/bin/env python3
"""Generates the canonical forms that the UTF-8 to MARC-8 writer uses where MARC-8 lacks a character.

Writes marc8/canonical_forms.cpp with three tables from current Unicode data:
- the canonical combining class of every mark (ranges of equal class; class 0 is not listed), so
  that the writer keeps marks of one class in their order;
- the full canonical decomposition (single-character decompositions included, applied again and
  again) of every character that MARC-8 lacks but whose every piece it holds; the CJK
  compatibility ideographs are left out (a reference keeps their identity), and so are the
  precomposed Latin letters of U+00C0 to U+024F and U+1E00 to U+1EFF, which the writer decomposes
  by its own table before it looks at a character;
- the pairs of a letter and a mark that MARC-8 holds only composed: the letter and mark of a
  primary composite (one that normalization form C makes) that MARC-8 holds, where MARC-8 lacks
  the mark.
The builds never run this script; its output is committed.

Source data: /usr/share/unicode/UnicodeData.txt and CompositionExclusions.txt of Debian's package
`unicode-data`. What MARC-8 holds is read from the compiled MARC-8 table of Debian's package
libmarc-charset-perl (/usr/lib/libmarc-charset-perl/Table, the source of the EACC table too),
through base Perl: the code point of every entry of every set, and ASCII.
marc8/canonical_forms_test.cpp checks every entry against this system's own translator.

Usage: python3 tools/gen_marc8_canonical_forms.py [repository-folder]   (default: .)
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_combining_mark_ranges import unicode_version  # noqa: E402  (the same data package)

UCD_DIR = "/usr/share/unicode"
UCD = os.path.join(UCD_DIR, "UnicodeData.txt")
EXCLUSIONS = os.path.join(UCD_DIR, "CompositionExclusions.txt")
MARC8_TABLE = "/usr/lib/libmarc-charset-perl/Table"
GENERATOR = "tools/gen_marc8_canonical_forms.py"

# Every code point the compiled MARC-8 table maps a MARC-8 character to, one hex number a line.
HELD_PERL = r'''
use strict; use warnings; use GDBM_File; use Storable qw(thaw); use Scalar::Util qw(reftype);
tie my %t, 'GDBM_File', $ARGV[0], &GDBM_READER, 0 or die "cannot open $ARGV[0]: $!\n";
while (my ($k, $v) = each %t) {
    my $e = thaw($v) or next;
    next unless (reftype($e) // '') eq 'HASH' && defined $e->{ucs} && $e->{ucs} =~ /^[0-9A-Fa-f]{1,6}\z/;
    print "$e->{ucs}\n";
}
'''


def read_unicode_data():
    classes = {}
    decompositions = {}
    with open(UCD, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 6:
                continue
            cp = int(fields[0], 16)
            if int(fields[3]) != 0:
                classes[cp] = int(fields[3])
            if fields[5] and not fields[5].startswith("<"):
                decompositions[cp] = [int(x, 16) for x in fields[5].split()]
    return classes, decompositions


def read_exclusions():
    excluded = set()
    with open(EXCLUSIONS, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                excluded.add(int(line.split()[0], 16))
    return excluded


def held_by_marc8():
    out = subprocess.run(["perl", "-e", HELD_PERL, MARC8_TABLE], check=True, capture_output=True, text=True).stdout
    held = {int(x, 16) for x in out.split()}
    held.update(range(0x20, 0x7F))
    return held


def full_decomposition(cp, decompositions, classes):
    if cp not in decompositions:
        return [cp]
    pieces = []
    for part in decompositions[cp]:
        pieces.extend(full_decomposition(part, decompositions, classes))
    # Canonical order: marks sorted by class, stably, between starters.
    out = []
    for p in pieces:
        c = classes.get(p, 0)
        k = len(out)
        while c and k > 0 and classes.get(out[k - 1], 0) > c:
            k -= 1
        out.insert(k, p)
    return out


def is_cjk_compatibility(cp):
    return 0xF900 <= cp <= 0xFAFF or 0x2F800 <= cp <= 0x2FA1F


def is_latin_letter_range(cp):
    return 0x00C0 <= cp <= 0x024F or 0x1E00 <= cp <= 0x1EFF


def class_ranges(classes):
    ranges = []
    for cp in sorted(classes):
        c = classes[cp]
        if ranges and ranges[-1][1] + 1 == cp and ranges[-1][2] == c:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp, c])
    return ranges


def utf8_literal(cps):
    return '"' + "".join("".join(f"\\x{b:02X}" for b in chr(cp).encode("utf-8")) for cp in cps) + '"'


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    classes, decompositions = read_unicode_data()
    excluded = read_exclusions()
    held = held_by_marc8()

    decomposing = []  # (cp, pieces)
    cjk = 0
    for cp in sorted(decompositions):
        if cp in held or is_latin_letter_range(cp):
            continue
        pieces = full_decomposition(cp, decompositions, classes)
        if not all(p in held for p in pieces):
            continue
        if is_cjk_compatibility(cp):
            cjk += 1
            continue
        decomposing.append((cp, pieces))

    pairs = []  # (base, mark, composite)
    for cp in sorted(decompositions):
        d = decompositions[cp]
        if len(d) != 2 or cp in excluded or classes.get(cp, 0) or classes.get(d[0], 0):
            continue
        if cp in held and d[1] not in held:
            pairs.append((d[0], d[1], cp))
    pairs.sort()

    ranges = class_ranges(classes)
    out = [
        f"// Generated by {GENERATOR} -- do not edit.",
        f"// Source data: {UCD_DIR}/UnicodeData.txt and CompositionExclusions.txt of the Debian package",
        f"// unicode-data (Unicode {unicode_version()}); what MARC-8 holds from {MARC8_TABLE} of the",
        "// Debian package libmarc-charset-perl.",
        f"// {len(ranges)} ranges of combining classes; {len(decomposing)} decompositions"
        f" ({len(decomposing) + cjk} with the {cjk} CJK compatibility ideographs left out);"
        f" {len(pairs)} composing pairs.",
        "",
        '#include "marc8/canonical_forms.h"',
        "",
        "#include <algorithm>",
        "#include <iterator>",
        "",
        "namespace marc8 {",
        "",
        "const ClassRange kCombiningClassRanges[] = {",
    ]
    for lo, hi, c in ranges:
        out.append(f"    {{0x{lo:04X}, 0x{hi:04X}, {c}}},")
    out += [
        "};",
        "const std::size_t kCombiningClassRangeCount = std::size(kCombiningClassRanges);",
        "",
        "const CanonicalDecomposition kMarc8Decompositions[] = {",
    ]
    for cp, pieces in decomposing:
        names = " ".join(f"U+{p:04X}" for p in pieces)
        out.append(f"    {{0x{cp:04X}, {utf8_literal(pieces)}}},  // {names}")
    out += [
        "};",
        "const std::size_t kMarc8DecompositionCount = std::size(kMarc8Decompositions);",
        "",
        "const CompositionPair kMarc8Compositions[] = {",
    ]
    for base, mark, composite in pairs:
        out.append(f"    {{0x{base:04X}, 0x{mark:04X}, 0x{composite:04X}}},")
    out += [
        "};",
        "const std::size_t kMarc8CompositionCount = std::size(kMarc8Compositions);",
        "",
        "int CanonicalCombiningClass(char32_t cp) {",
        "    const ClassRange* const end = kCombiningClassRanges + kCombiningClassRangeCount;",
        "    const ClassRange* it = std::upper_bound(kCombiningClassRanges, end, cp,",
        "                                            [](char32_t value, const ClassRange& r) { return value < r.first; });",
        "    return it != kCombiningClassRanges && cp <= (it - 1)->last ? (it - 1)->iClass : 0;",
        "}",
        "",
        "const char* Marc8Decomposition(char32_t cp) {",
        "    const CanonicalDecomposition* const end = kMarc8Decompositions + kMarc8DecompositionCount;",
        "    const CanonicalDecomposition* it = std::lower_bound(",
        "        kMarc8Decompositions, end, cp, [](const CanonicalDecomposition& d, char32_t value) { return d.cp < value; });",
        "    return it != end && it->cp == cp ? it->sUtf8 : nullptr;",
        "}",
        "",
        "char32_t Marc8Composition(char32_t base, char32_t mark) {",
        "    const CompositionPair* const end = kMarc8Compositions + kMarc8CompositionCount;",
        "    const CompositionPair* it = std::lower_bound(kMarc8Compositions, end, base, [](const CompositionPair& p, char32_t value) {",
        "        return p.base < value;",
        "    });",
        "    for (; it != end && it->base == base; ++it)",
        "        if (it->mark == mark) return it->composite;",
        "    return 0;",
        "}",
        "",
        "}  // namespace marc8",
    ]
    with open(os.path.join(root, "marc8", "canonical_forms.cpp"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print(f"{len(ranges)} class ranges ({len(classes)} code points), {len(decomposing)} decompositions "
          f"+ {cjk} CJK compatibility ideographs left out, {len(pairs)} pairs")


if __name__ == "__main__":
    main()
