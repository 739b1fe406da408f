#!/usr/bin/env python3
"""Writes testdata/damaged/: one crafted record a file, each of a damaged or
unusual shape that the record object has met in files of other systems. The
comparison of builds (scripts/compare_builds.sh) loads each file whole as one
record, from every input set into every output set. The output is committed;
builds never run this. Plain python3, no package needed.

The README beside the records names each shape."""
import os

FT, RT, SD, ESC = b"\x1e", b"\x1d", b"\x1f", b"\x1b"
BIB = b"00000nam  2200000   4500"
BIB_UTF8 = b"00000nam a2200000 a 4500"
AUTH = b"00000nz   2200000n  4500"
F008 = b"850101s1990    inu           000 0 eng d"


def record(leader, fields, lengths=None, starts=None, base=None, length=None, terminator=RT):
    """A record of (tag, data) fields; each data gets its field terminator
    unless it is given as (tag, data, False). lengths/starts replace the
    directory's numbers of the field at that index; base and length the
    leader's."""
    directory, data = b"", b""
    for i, field in enumerate(fields):
        tag, content = field[0], field[1]
        content = content + (FT if len(field) < 3 or field[2] else b"")
        n = lengths.get(i, b"%04d" % len(content)) if lengths else b"%04d" % len(content)
        s = starts.get(i, b"%05d" % len(data)) if starts else b"%05d" % len(data)
        directory += tag + n + s
        data += content
    text_base = 24 + len(directory) + 1
    body = directory + FT + data + terminator
    total = 24 + len(body)
    lead = (length if length is not None else b"%05d" % total) + leader[5:12] + \
        (base if base is not None else b"%05d" % text_base) + leader[17:]
    return lead + body


def s(*pairs):
    """Subfields from (code, text) pairs."""
    return b"".join(SD + c + t for c, t in pairs)


RECORDS = {
    # A tag with a blank whose data begins with a delimiter, held as a control
    # field, beside a MARC-8 acute: the moves into UTF-8 rewrite it.
    "control_tag_0_2_with_delimiter": record(BIB, [
        (b"0 2", s((b"a", b"9780253325525 (alk. paper)"))), (b"008", F008),
        (b"100", b"10" + s((b"a", b"Caf\xe2e, Jean.")))]),
    # Local tags with letters and blanks, their data opening with a delimiter.
    "local_tags_with_delimiters": record(BIB, [
        (b"001", b"loc001"), (b"008", F008), (b"02 ", s((b"a", b"x"))), (b"  0", s((b"b", b"y"))),
        (b"00A", s((b"c", b"z"))), (b"LOC", b"  " + s((b"a", b"Local \xe2e")))]),
    # A 001 holding a record terminator and a Windows-1252 e acute.
    "control_field_with_record_terminator": record(BIB, [
        (b"001", b"ocm\xe91\x1d23"), (b"008", F008), (b"245", b"10" + s((b"a", b"T\xe9l\xe9")))]),
    # A 776 whose third code is not named by its order pattern and is not ASCII.
    "code_outside_ascii_moved_by_the_rules": record(BIB, [
        (b"008", F008), (b"245", b"00" + s((b"a", b"Title"))),
        (b"776", b"08" + s((b"i", b"Online"), (b"a", b"Author"), (b"\xc2\xb9", b"x"), (b"d", b"Pub"),
                           (b"w", b"(OCoLC)1")))]),
    "code_outside_ascii_moved_by_the_rules_utf8": record(BIB_UTF8, [
        (b"008", F008), (b"245", b"00" + s((b"a", b"Title"))),
        (b"776", b"08" + s((b"i", b"Online"), (b"a", b"Author"), (b"\xc2\xb9", b"x"), (b"d", b"Pub"),
                           (b"w", b"(OCoLC)1")))]),
    # The script l at both octets MARC-8 readers take it at, in text and as a code.
    "script_l_at_be_and_c1": record(BIB, [
        (b"008", F008), (b"245", b"10" + s((b"a", b"Vol \xbe and \xc1."), (b"\xc1", b"code")))]),
    # A field terminator inside a field's data, and one written over its end.
    "field_terminator_inside_a_field": record(BIB, [
        (b"008", F008), (b"245", b"10" + s((b"a", b"Title\x1e more"), (b"c", b"Author."))),
        (b"500", b"  " + s((b"a", b"Note.\x1e")), False)]),
    # A record terminator inside a note.
    "record_terminator_inside_a_field": record(BIB, [
        (b"008", F008), (b"500", b"  " + s((b"a", b"Half\x1dthe other half.")))]),
    # A delimiter, a control octet and U+FFFD as subfield codes.
    "delimiter_as_a_code": record(BIB, [(b"008", F008), (b"020", b"  " + SD + SD + b"9781410442444")]),
    "control_octet_as_a_code": record(BIB, [(b"008", F008), (b"010", b"  " + SD + b"\x14" + b"2011035923")]),
    "replacement_character_as_a_code": record(BIB_UTF8, [
        (b"008", F008), (b"260", b"  " + SD + b"\xef\xbf\xbd" + b"bAssociation for Computing Machinery")]),
    # MARC-8 escapes cut at a subfield's end and at the field's end.
    "cut_escapes": record(BIB, [
        (b"008", F008), (b"245", b"10" + SD + b"aGreek " + ESC + b"(" + SD + b"bend " + ESC)]),
    # A directory whose lengths count UTF-8 characters, not octets.
    "directory_counting_characters": record(BIB_UTF8, [
        (b"008", F008), (b"100", b"1 " + s((b"a", "Müller, Jürgen.".encode()))),
        (b"245", b"10" + s((b"a", "Ça ira".encode())))], lengths={1: b"0020", 2: b"0011"},
        starts={2: b"00061"}),
    # A letter in a directory entry's length, and a start moved forward.
    "letter_in_an_entry": record(BIB, [
        (b"008", F008), (b"245", b"10" + s((b"a", b"Title"))), (b"500", b"  " + s((b"a", b"Note")))],
        lengths={1: b"00x1"}),
    "start_moved_forward": record(BIB, [
        (b"008", F008), (b"245", b"10" + s((b"a", b"Title"))), (b"500", b"  " + s((b"a", b"Note")))],
        starts={2: b"00060"}),
    # The base address and the record length off by one.
    "base_address_off": record(BIB, [(b"008", F008), (b"245", b"10" + s((b"a", b"Title")))], base=b"00050"),
    "record_length_off": record(BIB, [(b"008", F008), (b"245", b"10" + s((b"a", b"Title")))], length=b"00099"),
    # No record terminator.
    "record_terminator_lost": record(BIB, [(b"008", F008), (b"245", b"10" + s((b"a", b"Title")))],
                                     terminator=b""),
    # A leader with a blank status and codes no MARC 21 leader holds.
    "leader_codes_unknown": record(b"00000 #m  2200000   4500", [(b"008", F008), (b"245", b"10" + s((b"a", b"T")))]),
    # A short leader, repaired by the load.
    "short_leader": record(BIB, [(b"008", F008), (b"245", b"10" + s((b"a", b"Title")))])[:20] +
    record(BIB, [(b"008", F008), (b"245", b"10" + s((b"a", b"Title")))])[24:],
    # An 880 in Hebrew and one in Cyrillic with their escapes, and their partners.
    "vernacular_880s": record(BIB, [
        (b"008", F008), (b"100", b"1 " + s((b"6", b"880-01"), (b"a", b"Name"))),
        (b"245", b"10" + s((b"6", b"880-02"), (b"a", b"Title"))),
        (b"880", b"1 " + s((b"6", b"100-01/(2/r"), (b"a", ESC + b"(2" + b"\xf9\xec\xe5\xed" + ESC + b"(B"))),
        (b"880", b"10" + s((b"6", b"245-02/(N"), (b"a", ESC + b"(N" + b"\xe1\xe2\xe3" + ESC + b"(B")))]),
    # Nonsort marks, a stray mark at a field's end, sharp s and euro, a
    # superscript, a subscript and Greek runs.
    "marks_and_runs": record(BIB, [
        (b"008", F008),
        (b"245", b"10" + s((b"a", b"\x88The \x89title \xe2"), (b"b", b"Stra\xc7e 10\xc8"),
                           (b"c", b"H" + ESC + b"b2" + ESC + b"sO x" + ESC + b"p2" + ESC + b"s " + ESC + b"gab" +
                            ESC + b"s")))]),
    # NUL and DEL in a note.
    "nul_and_del": record(BIB, [(b"008", F008), (b"500", b"  " + s((b"a", b"A\x00B\x7fC")))]),
    # Windows-1252 text: quotes, a dash and the euro.
    "windows_1252_text": record(BIB, [
        (b"008", F008), (b"245", b"10" + s((b"a", b"\x93Quoted\x94 \x96 \x80 5"), (b"c", b"Fran\xe7ois.")))]),
    # An authority record with a 1XX heading and references.
    "authority_heading": record(AUTH, [
        (b"008", b"850101n| acannaabn          |a aaa      "), (b"100", b"1 " + s((b"a", b"Smith, J."), (b"d", b"1900-"))),
        (b"400", b"1 " + s((b"a", b"Smith, John"), (b"w", b"nnaa")))]),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testdata", "damaged")
    os.makedirs(folder, exist_ok=True)
    for name, text in RECORDS.items():
        with open(os.path.join(folder, name + ".mrc"), "wb") as out:
            out.write(text)


if __name__ == "__main__":
    main()
