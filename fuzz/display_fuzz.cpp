// Feeds arbitrary octets to the display members of the record, in a record
// of each output set and in every display flavour, and checks what their
// callers rely on: MsoftAscii2Marc changes a text exactly when it holds an
// octet from 0x80; the Latin-1 form of UTF-8 text is UTF-8 of U+0000-U+00FF;
// the plain-letter members never lengthen a text; Windows-1252 text written
// into a record held in "M", "O" or "V" comes back through the display in
// every flavour where the display shows each of its characters; the
// diacritic-label writer changes nothing in its own output, the reader never
// lengthens a text, and labels read back to the text when it held no "<-" of
// its own (and, in a UTF-8 record, was well-formed); the hex display reads
// back to the text
// when it held no "|" and no "\&H", and hex digit strings to their octets;
// the screen-font members leave text of sets "U" and "L" alone and, in set
// "V", keep every combining mark and (on the way back) the length. RTF text
// is 7-bit and reads back to well-formed UTF-8 text; plain text is ASCII and
// proposals ASCII or four Windows-1252 signs; printer lines lose no octet
// other than blanks and the break characters, at any width (0 included); and
// every output form of a field, a subfield and a record built from the text
// is made without a fault. In "M", "O" and "V", judged by the record's own
// MARC-8 field reader: no diacritic label stands for an octet read in another
// set than basic Latin or ANSEL; a letter with one mark of its own that
// Windows-1252 merges, put in a subfield after the text with stray marks
// after it, shows merged with that mark in every flavour and comes back with
// it; every way of putting a subfield in a record holds the same text; the
// subfield trims keep every octet read as part of a character
// and change nothing of how the rest reads (a blank before a referenced
// mark, a blank that ends a reference), but drop a final blank that only
// completes octets that are no character; loaded into UTF-8, each mark of
// a subfield stands on the character the reader reads it on before the
// trims; each reference is read from the
// text as written, never from what another reference gave; and a blank read
// in a single-octet set, one the reader does not know included, is the space.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/iso2709.h"
#include "common/raised_error.h"
#include "common/utli_misc_non_utf8.h"
#include "fuzz/fuzz_utf8.h"
#include "marc/display/display_flavours.h"
#include "marc/display/display_flavours_test_support.h"
#include "marc/display/eight_bit_text_checks.h"
#include "marc/text/text_forms_test_support.h"
#include "marc/record/marc_record.h"
#include "platform/printer.h"

namespace {

// The octets of a record's structure, which no one subfield's text holds.
const std::string kStructureOctets{iso2709::kSubfieldDelimiter, iso2709::kFieldTerminator, iso2709::kRecordTerminator};

bool HasHighOctet(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

bool IsLatin1Utf8(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) continue;
        if ((c != 0xC2 && c != 0xC3) || i + 1 >= s.size() || (static_cast<unsigned char>(s[i + 1]) & 0xC0) != 0x80)
            return false;
        ++i;
    }
    return true;
}

size_t MarkCount(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += static_cast<unsigned char>(c) >= 0xE0;
    return n;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool AllBelow(const std::string& s, unsigned limit, const char* allowed = "") {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= limit && std::strchr(allowed, c) == nullptr) return false;
    return true;
}

// The octets of a text that are not blanks, line ends or break characters.
std::string Kept(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\r' && c != '\n' && c != '|' && c != '-' && c != iso2709::kSubfieldDelimiter) out += c;
    return out;
}

void CheckRtfAndText(Utf8MarcRecordClass& r, bool bUtf8, const std::string& text) {
    Check(AllBelow(r.TranslateMarc2RTF(text, false, 10), 0x80));
    const std::string wrapped = r.TranslateMarc2RTF(text, true, 10);
    try {
        const std::string back = r.TranslateRTF2Marc(text);
        if (!bUtf8) Check(back.size() <= text.size());
    } catch (const RaisedError& e) {
        Check(bUtf8 && e.Number() == 5);
    }
    if (bUtf8 && IsWellFormedUtf8(text) && text.find("\xED") == std::string::npos &&
        text.find("\xE2\x80\xA1") == std::string::npos) {
        size_t lead = 0;
        while (lead < text.size() && text[lead] == ' ') ++lead;
        Check(r.TranslateRTF2Marc(wrapped) == text.substr(lead));
    }
    Check(AllBelow(r.Marc2PlainText(text), 0x80));
    Check(AllBelow(r.Marc2SacoProposal(text), 0x80, "\xA9\xBF\xA1\xB1"));
    for (double width : {0.0, 7.0, 60.0, 11520.0}) {
        platform::ScopedPrinterMetrics printer(std::make_shared<platform::FixedPitchPrinter>(1, width));
        Check(Kept(r.BreakLongLinesForPrinter(text)) == Kept(text));
    }
}

// Windows-1252 text written into a record held in "M", "O" or "V" comes back
// through the Windows-1252 display in every flavour, wherever the display has
// a character for each of its characters (no bullet in a flavour with
// bullets) and no mark is left without a letter after it. Held text that the
// MARC-8 reader reads otherwise than as the octets stand (escapes,
// delimiters, controls, references) is left out: it is the held text that is
// judged, since the characters the writer drops can join a reference there.
void CheckWindows1252ComesBack(Utf8MarcRecordClass& r, const std::string& text) {
    const std::string held = r.MsoftAscii2Marc(text);
    for (char c : held)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return;
    if (held.find("&#") != std::string::npos) return;
    if (!held.empty() && static_cast<unsigned char>(held.back()) >= 0xE0) return;
    static const int32_t kWithBullets =
        display_flavours_test::FlavoursWhere([](const display_flavours::DisplayFlavour& f) { return f.Bullets; })
            .front();
    if (r.Marc2MsoftAscii(held, kWithBullets).find('\x95') != std::string::npos) return;
    for (const display_flavours::DisplayFlavour& flavour : display_flavours::kTable)
        Check(r.MsoftAscii2Marc(r.Marc2MsoftAscii(held, flavour.Number)) == held);
}

// The text followed by a subfield that ends in a letter with one mark of
// its own that Windows-1252 merges and `pick`'s choice of up to three stray
// marks (ANSEL marks, or a Greek mark in a run left open or closed): every
// flavour shows the letter merged, followed in the flavours with bullets by one
// replacement for each stray mark, and MsoftAscii2Marc gives it back with
// its mark.
void CheckMarkedLetterShowsMerged(Utf8MarcRecordClass& r, const std::vector<eight_bit_text::MergedLetter>& letters,
                                  const std::string& text, uint32_t pick) {
    const eight_bit_text::MergedLetter& letter = letters[pick % letters.size()];
    pick /= static_cast<uint32_t>(letters.size());
    std::string field = text + iso2709::kSubfieldMark<'z'> + " xk"[pick % 3] + letter.Marc8;
    pick /= 3;
    const size_t strays = pick % 4;
    pick /= 4;
    for (size_t i = 0; i < strays; ++i, pick /= 8) {
        if (pick % 8 == 0) field += "\x1B(S\x22\x1B(B";
        else if (pick % 8 == 1) field += "\x1B(S\x21";
        else field += static_cast<char>(0xE0 + pick % 8);
    }
    for (const display_flavours::DisplayFlavour& flavour : display_flavours::kTable) {
        const std::string shown = r.Marc2MsoftAscii(field, flavour.Number);
        const size_t replacements = flavour.Bullets ? strays : 0;
        Check(eight_bit_text::EndsWith(eight_bit_text::ShownSubfields(shown).back(),
                                       letter.Cp1252 + std::string(replacements, '\x95')));
        Check(eight_bit_text::EndsWith(eight_bit_text::ShownSubfields(r.MsoftAscii2Marc(shown)).back(), letter.Marc8));
    }
}

// The text up to its first delimiter as a subfield of a record held in the
// set of `reader`, put in on every way there is (the load, the field
// members with the subfield last and with another after it, the subfield
// members): every way holds the same text; the trims keep every octet that
// the field reader reads as part of a character, and change nothing of how
// it reads the rest; loaded into UTF-8 (by `utf8`), each mark stands on the
// character the reader reads it on before the trims.
void CheckTrimsKeepCharacters(Utf8MarcRecordClass& reader, Utf8MarcRecordClass& held, Utf8MarcRecordClass& utf8,
                              const std::string& text) {
    const std::string sub = text.substr(0, text.find(iso2709::kSubfieldDelimiter));
    if (sub.find_first_of(std::string{iso2709::kRecordTerminator, iso2709::kFieldTerminator}) != std::string::npos) return;
    if (sub.find_first_not_of(' ') == std::string::npos) {
        held.NewRecord("a", "m");
        held.FldAdd("500", "  ", iso2709::kSubfieldMark<'a'> + sub, false);
        held.SfdFindFirst("a", "");
        Check(eight_bit_text::TrimKeepsCharacters(reader, sub, held.SfdText()));
        return;
    }
    const std::vector<eight_bit_text::HeldSubfield> paths = eight_bit_text::HeldOnEveryPath(held, sub);
    Check(eight_bit_text::PathHoldingOtherwise(paths).empty());
    Check(eight_bit_text::TrimKeepsCharacters(reader, sub, paths.front().text));
    Check(eight_bit_text::MarksStayOnTheirCharactersInUtf8(held, utf8, sub));
}

// A record in the set with the text as a 245 and a 001: every form of the
// field, subfield and record members.
void CheckFormattedText(const char* set, const std::string& text) {
    Utf8MarcRecordClass r;
    r.CharacterSetOut(set);
    r.NewRecord("a", "m");
    // A control field's text holding a delimiter or terminator is refused
    // whole (error 5); the 001 then stays out.
    try {
        r.FldAdd("001", "", text, false);
    } catch (const RaisedError& e) {
        Check(e.Number() == 5 && text.find_first_of(kStructureOctets) != std::string::npos);
    }
    // A data field's text holding a terminator is refused whole too; the 245
    // then stays out.
    try {
        r.FldAdd("245", "10", iso2709::kSubfieldMark<'a'> + text, false);
    } catch (const RaisedError& e) {
        Check(e.Number() == 5 && text.find_first_of(kStructureOctets.substr(1)) != std::string::npos);
    }
    // Every form's row and the numbers of none.
    static const std::vector<int32_t> kForms =
        text_forms_test::FormsWhere([](const text_forms::TextForm&) { return true; });
    for (int32_t form : kForms) {
        for (const char* tag : {"001", "245"}) {
            if (!r.FldFindFirst(tag, "")) continue;
            r.FldTextFormatted(form, true, 10, "abc", "b");
            r.SfdMoveFirst();
            r.SfdTextFormatted(form);
        }
        const int16_t entry = r.FldPointer();
        r.TextFormatted(form, (form % 4 + 4) % 4, "", true, 10);
        Check(r.FldPointer() == entry);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kSets[] = {"U", "M", "O", "V", "L"};
    static std::unique_ptr<Utf8MarcRecordClass> records[5];
    // Records whose fields the trims change, and one that loads them into UTF-8.
    static std::unique_ptr<Utf8MarcRecordClass> edited[5];
    static Utf8MarcRecordClass utf8;
    static std::vector<eight_bit_text::MergedLetter> letters[5];
    if (!records[0]) {
        for (int i = 0; i < 5; ++i) {
            records[i] = std::make_unique<Utf8MarcRecordClass>();
            records[i]->CharacterSetOut(kSets[i]);
            edited[i] = std::make_unique<Utf8MarcRecordClass>();
            edited[i]->CharacterSetOut(kSets[i]);
            letters[i] = eight_bit_text::MergedLetters(*records[i]);
        }
    }
    // The first four octets give one more flavour, the rest is the text.
    int32_t flavour = 0;
    const size_t n = size < sizeof flavour ? size : sizeof flavour;
    std::memcpy(&flavour, data, n);
    const std::string text(reinterpret_cast<const char*>(data) + n, size - n);
    // Every flavour's row, a number of none and that one.
    static const int32_t kUnknown = display_flavours_test::UnknownFlavours().front();
    std::vector<int32_t> flavours = {kUnknown, flavour};
    for (const display_flavours::DisplayFlavour& row : display_flavours::kTable) flavours.push_back(row.Number);

    for (int i = 0; i < 5; ++i) {
        Utf8MarcRecordClass& r = *records[i];
        const bool bUtf8 = i == 0;
        Check((r.MsoftAscii2Marc(text) != text) == HasHighOctet(text));
        for (int32_t f : flavours) {
            const std::string shown = r.Marc2MsoftAscii(text, f);
            if (bUtf8 && !display_flavours::Of(f).Windows1252) Check(IsLatin1Utf8(shown));
        }
        Check(r.SubstituteRegularCharacters(text).size() <= text.size());
        Check(r.RemoveDiacritics(text).size() <= text.size());

        if (i >= 1 && i <= 3) {
            CheckWindows1252ComesBack(r, text);
            CheckMarkedLetterShowsMerged(r, letters[i], text, static_cast<uint32_t>(flavour));
            if (text.size() <= 2000) CheckTrimsKeepCharacters(r, *edited[i], utf8, text);
        }

        // Every record labels its own octets, so labels read back to them.
        const std::string labelled = r.TranslateDiacriticsIntoLabels(text);
        Check(r.TranslateDiacriticsIntoLabels(labelled) == labelled);
        Check(r.TranslateLabelsIntoDiacritics(text).size() <= text.size());
        if (text.find("<-") == std::string::npos && (!bUtf8 || IsWellFormedUtf8(text)))
            Check(r.TranslateLabelsIntoDiacritics(labelled) == text);
        // Each label's octet is read in basic Latin or ANSEL (a probe reads
        // the text twice for each label, so short texts only); each reference
        // is read as written, and a blank in a single-octet set is the space
        // (probes too).
        if (i >= 1 && i <= 3 && text.size() <= 128) {
            if (text.find('<') == std::string::npos)
                Check(eight_bit_text::LabelOutsideBasicSets(r, text) == text.size());
            Check(eight_bit_text::ReferenceReadAgain(r, text) == text.size());
            Check(eight_bit_text::BlankReadOtherwise(r, text) == text.size());
        }

        const std::string hex = r.Marc2HexDisplay(text);
        if (text.find('|') == std::string::npos && text.find("\\&H") == std::string::npos)
            Check(r.HexDisplay2Marc(hex) == text);
        Check(r.HexDisplay2Marc(text).size() <= text.size());
        if (text.size() <= 16384) Check(r.Hex2CharString(UtliMiscNonUtf8::TextToHex(text)) == text);

        const std::string screen = r.Marc2OclcScreenFont(text);
        const std::string back = text.size() <= 32767 ? r.OclcScreenFont2Marc(text) : text;
        if (i == 0 || i == 4) Check(screen == text && back == text);
        if (i == 3) Check(MarkCount(screen) == MarkCount(text) && MarkCount(back) == MarkCount(text) &&
                          back.size() == text.size());
        if (i < 4) CheckRtfAndText(r, bUtf8, text);
    }
    if (text.size() <= 2000) {
        CheckFormattedText("U", text);
        CheckFormattedText("M", text);
    }
    return 0;
}
