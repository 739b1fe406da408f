// Field normal forms: one comparison form of a whole heading field, built
// from the subfields that make up the heading for its tag and record format.
//
// FldNorm, FldNormNaco and FldNormNacoAlmost are the current field's forms;
// the field finds compare in FldNorm. NormalizeWholeField reads the field as
// views into one piece buffer, takes the counting codes as constant views
// (ListSubfieldsForNormalization copies them out) and collapses blanks in
// place. The record's normalization scheme comes back on every way out, also
// when a form raises (error 6 for 8-bit text over 32,767 octets).
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/iso2709.h"
#include "common/runtime.h"
#include "common/scope_exit.h"
#include "marc/record/marc_record.h"

namespace {

using iso2709::kSubfieldDelimiter;
constexpr std::string_view kEveryLetter = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kBibliographicFormats = "BDFMPSU";

// Only a one-character format counts, so "B" passes while "BD" or an empty format falls through to
// the every-letter list in CountingCodes.
bool IsBibliographicFormat(const std::string& sFormat) {
    return sFormat.size() == 1 && kBibliographicFormats.find(sFormat[0]) != std::string_view::npos;
}

// Exact string match against each candidate; a tag with extra blanks or a different length matches
// nothing.
bool TagIn(const std::string& sTag, std::initializer_list<std::string_view> tags) {
    for (std::string_view tag : tags)
        if (sTag == tag) return true;
    return false;
}

// Each list in the two forms of its row: as it stands, and with the
// subdivision codes "vxyz" after it.
constexpr std::string_view kNameCodes = "abcdfgklmnoprsqtvxyz";
constexpr std::string_view kCorporateCodes = "abcdfgklmnoprstvxyz";
constexpr std::string_view kMeetingCodes = "acdefgklnpsqtvxyz";
constexpr std::string_view kUniformTitleCodes = "adfgklmnoprstvxyz";
constexpr std::string_view kEveryLetterAndSubdivisions = "abcdefghijklmnopqrstuvwxyzvxyz";

// Needs a list of at least four codes, all of whose last four are "vxyz"; "avxyz" becomes "a" and
// "abcdvxyz" becomes "abcd".
std::string_view WithoutSubdivisions(std::string_view codes) { return codes.substr(0, codes.size() - 4); }

// The 1xx, 4xx, 5xx and 7xx tags of one row share one list and all keep "vxyz"; an unlisted tag
// counts every letter.
std::string_view AuthorityCodes(const std::string& t) {
    if (TagIn(t, {"100", "400", "500", "700"})) return kNameCodes;
    if (TagIn(t, {"110", "410", "510", "710"})) return kCorporateCodes;
    if (TagIn(t, {"111", "411", "511", "711"})) return kMeetingCodes;
    if (TagIn(t, {"130", "430", "530", "730"})) return kUniformTitleCodes;
    if (TagIn(t, {"150", "450", "550", "750"})) return "abcdvxyz";
    if (TagIn(t, {"151", "451", "551", "751"})) return "avxyz";
    if (TagIn(t, {"155", "455", "555", "755"})) return "abvxyz";
    if (TagIn(t, {"180", "181", "182", "185", "480", "481", "482", "485", "580", "581", "582", "585", "780", "781",
                  "782", "785"}))
        return "vxyz";
    return kEveryLetter;
}

// A tag beginning "6" keeps the subdivision codes of its row.
std::string_view BibliographicCodes(const std::string& t) {
    std::string_view codes = kEveryLetterAndSubdivisions;
    if (TagIn(t, {"100", "400", "500", "600", "700", "800"}))
        codes = kNameCodes;
    else if (TagIn(t, {"110", "410", "510", "610", "710", "810"}))
        codes = kCorporateCodes;
    else if (TagIn(t, {"111", "411", "511", "611", "711", "811"}))
        codes = kMeetingCodes;
    else if (TagIn(t, {"130", "440", "490", "530", "630", "730", "830"}))
        codes = kUniformTitleCodes;
    else if (TagIn(t, {"210", "211", "245", "246", "740"}))
        codes = "abnpvxyz";
    else if (t == "650")
        codes = "abcdvxyz";
    else if (t == "651")
        codes = "avxyz";
    else if (t == "655")
        codes = "abvxyz";
    // For example "650" keeps "abcdvxyz", "245" drops to "abnp", and an unlisted "653" keeps all
    // 26 letters from the default list, whose duplicated "vxyz" is harmless to find().
    return !t.empty() && t[0] == '6' ? codes : WithoutSubdivisions(codes);
}

// Format "A" is checked first, so authority rows win; any other non-bibliographic format counts
// every letter regardless of tag.
std::string_view CountingCodes(const std::string& sFormat, const std::string& sTag) {
    if (sFormat == "A") return AuthorityCodes(sTag);
    if (!IsBibliographicFormat(sFormat)) return kEveryLetter;
    return BibliographicCodes(sTag);
}

// Collapses runs of blanks and trims, in place.
void CollapseAndTrim(std::string& s) {
    // kept is the write position; characters are copied left over the string, so reading never
    // overtakes writing.
    size_t kept = 0;
    for (char c : s)
        if (c != ' ' || (kept > 0 && s[kept - 1] != ' ')) s[kept++] = c;
    if (kept > 0 && s[kept - 1] == ' ') --kept;
    s.resize(kept);
}

// An empty or multi-character code never counts.
bool CodeCounts(std::string_view sCodes, const std::string& sCode) {
    return sCode.size() == 1 && sCodes.find(sCode[0]) != std::string_view::npos;
}

}  // namespace

std::string Utf8MarcRecordClass::ListSubfieldsForNormalization(const std::string& sFormat, const std::string& sTag) {
    return std::string(CountingCodes(sFormat, sTag));
}

std::string Utf8MarcRecordClass::NormalizeWholeField(const std::string& sNormalizationScheme,
                                                     const std::string& sMarcFormat, const std::string& sTag,
                                                     const std::string& sIndicators, const std::string& sInputText,
                                                     std::string& sReturnedSubfieldsOfInterestButNotNormalized) {
    // The record's scheme comes back on every way out, a raised error
    // included. A scheme already in force (in the record and its character
    // object) is neither set nor put back.
    const std::string sSchemeSaved = m.NormalizationScheme;
    // Set only when the record or its character object differs from the letter needed, so the
    // restore below runs only then.
    bool bSchemeChanged = false;
    const ScopeExit restore([&] {
        if (!bSchemeChanged) return;
        try {
            // The exception is swallowed because this runs from a destructor, possibly while
            // another exception is already unwinding.
            NormalizationScheme(sSchemeSaved);
        } catch (...) {  // the saved letter was accepted once; nothing to report
        }
    });

    bool bNaco = false;
    bool bSplitAtComma = false;
    // Any scheme other than "P" or "Q", "V" included, is treated as "V".
    const bool bKnown = sNormalizationScheme == "P" || sNormalizationScheme == "Q";
    const std::string_view sScheme = bKnown ? std::string_view(sNormalizationScheme) : std::string_view("V");
    if (sScheme == "P") {
        bNaco = bSplitAtComma = true;
    } else if (sScheme == "Q") {
        bNaco = true;
        if (sMarcFormat == "A")
            bSplitAtComma = rt::InStr("100 400 500", sTag) > 0;
        else if (IsBibliographicFormat(sMarcFormat))
            bSplitAtComma = rt::InStr("100 400 500 600 700 800", sTag) > 0;
        else
            bSplitAtComma = true;
    }
    // Both "P" and "Q" set the record to "P"; the "Q" difference lives only in bSplitAtComma and
    // the scheme passed to NormString.
    const char* sLetter = bNaco ? "P" : "V";
    if (m.NormalizationScheme != sLetter || SharedChar().NormalizationScheme() != sLetter) {
        bSchemeChanged = true;
        NormalizationScheme(sLetter);
    }

    // Constant view into a static list; nothing here owns or frees it.
    const std::string_view sCodes = CountingCodes(sMarcFormat, sTag);
    std::string& sOut = sReturnedSubfieldsOfInterestButNotNormalized;
    sOut.clear();
    std::string sForm;
    // Eight extra octets leave room for the delimiter, code and blank added per piece before most
    // growth.
    sForm.reserve(sInputText.size() + 8);
    std::string sPiece;

    // Reading starts after the first $a; without one, at the start, as $a.
    const auto trimmed = [](std::string_view s) {
        const size_t first = s.find_first_not_of(' ');
        if (first == std::string_view::npos) return std::string_view();
        // An all-blank string gives an empty view rather than a negative length.
        return s.substr(first, s.find_last_not_of(' ') - first + 1);
    };
    std::string_view rest = sInputText;
    const size_t firstA = sInputText.find(iso2709::kSubfieldMark<'a'>);
    // Text before the first $a is dropped; the two octets skipped are the delimiter and the 'a'.
    if (firstA != std::string::npos) rest = trimmed(rest.substr(firstA + 2));
    std::string sCode = "a";

    for (;;) {
        // Each turn takes the text up to the next delimiter as the piece of sCode and reads the
        // following octet as the next code.
        const size_t d = rest.find(kSubfieldDelimiter);
        std::string_view piece = trimmed(rest.substr(0, d));
        std::string sNextCode;
        if (d != std::string_view::npos) {
            sNextCode = std::string(rest.substr(d + 1, 1));
            // min guards a delimiter that is the last octet, which would otherwise put substr past
            // the end.
            rest = trimmed(rest.substr(std::min(d + 2, rest.size())));
        }
        // A delimiter at the very start leaves an empty piece, which is skipped.
        const bool bSkip = (d == 0) || !CodeCounts(sCodes, sCode);
        if (!bSkip) sPiece.assign(piece);  // one buffer serves every piece
        if (!bSkip && sCode == "a") {
            // Nonfiling removal works on a copy of the indicators so the caller's string is not
            // changed.
            if (NonfilingMayApply(sMarcFormat, sTag, sPiece)) {
                std::string sIndicatorsCopy = sIndicators;
                sPiece = RemoveNonfilingCharacters(sMarcFormat, sTag, sIndicatorsCopy, sPiece, true);
            }
            sOut += kSubfieldDelimiter;
            sOut += 'a';
            sOut += sPiece;
            if (bNaco) {
                sForm += kSubfieldDelimiter;
                sForm += 'a';
                const size_t comma = sPiece.find(',');
                // No split when there is no comma or the comma ends the piece, e.g. "Smith," is
                // normalized whole.
                if (!bSplitAtComma || comma == std::string::npos || comma + 1 == sPiece.size()) {
                    sForm += NormString(sPiece, true, std::string(sScheme));
                } else {
                    // The part before the comma is always normalized as "V", even under "P"; only
                    // the part after it uses the requested scheme.
                    sForm += NormString(sPiece.substr(0, comma), true, "V");
                    sForm += ", ";
                    sForm += NormString(sPiece.substr(comma + 1), true, std::string(sScheme));
                }
            } else {
                // Without NACO the form carries no codes: pieces are joined by a blank, and the
                // leading one is trimmed at the end.
                sForm += ' ';
                sForm += NormString(sPiece, true, std::string(sScheme));
            }
        } else if (!bSkip) {
            sOut += kSubfieldDelimiter;
            sOut += sCode;
            sOut += sPiece;
            if (!bNaco) {
                sForm += ' ';
                sForm += NormString(sPiece, true, std::string(sScheme));
            } else if (!(sMarcFormat == "A" && (sCode == "w" || rt::IsAsciiDigit(sCode[0])))) {
                sForm += kSubfieldDelimiter;
                sForm += sCode;
                sForm += NormStringNaco(sPiece, true, std::string(sScheme), sMarcFormat, sTag, sCode);
            }
        }
        // A trailing delimiter with an empty rest ends the loop, so its code's empty piece is
        // never processed.
        if (d == std::string_view::npos || rest.empty()) break;
        sCode = std::move(sNextCode);
    }
    // NormString output may bring its own blanks; this is the only pass that collapses them across
    // pieces.
    CollapseAndTrim(sForm);
    return sForm;
}

std::string Utf8MarcRecordClass::GenerateNacoFormFromRaw(const std::string& sTag, const std::string& sField) {
    std::string sForm;
    std::string sCode = "a";
    size_t pos = 0;
    // A leading delimiter supplies the first code; otherwise the text up to the first delimiter is
    // read as $a.
    if (!sField.empty() && sField[0] == kSubfieldDelimiter) {
        // A field that is a lone delimiter yields an empty code, which matches neither branch
        // below and is skipped.
        sCode = sField.substr(1, 1);
        pos = 2;
    }
    while (pos < sField.size()) {
        const size_t d = sField.find(kSubfieldDelimiter, pos);
        // Only $a is trimmed; other pieces go to NormStringNaco with their blanks.
        const std::string sPiece = sField.substr(pos, d == std::string::npos ? std::string::npos : d - pos);
        std::string sNextCode;
        if (d == std::string::npos) {
            pos = sField.size();
        } else {
            sNextCode = sField.substr(d + 1, 1);
            pos = d + 2;
        }
        if (sCode == "a") {
            // Each $a starts the form afresh.
            const std::string sA = rt::Trim(sPiece);
            const size_t comma = sA.find(',');
            // assign discards everything built so far, so only the last $a and the subfields after
            // it survive.
            sForm.assign(1, kSubfieldDelimiter);
            sForm += 'a';
            if (comma != std::string::npos && comma + 1 < sA.size()) {
                // Both halves of a split $a use "V" here, unlike NormalizeWholeField, where the
                // part after the comma takes the requested scheme.
                sForm += NormString(sA.substr(0, comma), true, "V");
                sForm += ", ";
                sForm += NormString(sA.substr(comma + 1), true, "V");
            } else {
                sForm += NormString(sA, true, "V");
            }
        } else if (sCode.size() == 1 && sCode != "w" && !rt::IsAsciiDigit(sCode[0])) {
            sForm += kSubfieldDelimiter;
            sForm += sCode;
            // Normalized as an authority "P" form whatever the record's own format is.
            sForm += NormStringNaco(sPiece, true, "P", "A", sTag, sCode);
        }
        sCode = std::move(sNextCode);
    }
    return sForm;
}

std::string Utf8MarcRecordClass::FldNorm() {
    // No current field gives an empty form without touching the scheme; the subfield list is
    // discarded.
    if (CurrentField() < 0) return "";
    std::string sSubfields;
    return NormalizeWholeField("V", m.MarcRecordFormat, FldTag(), FldInd(), FldText(), sSubfields);
}

std::string Utf8MarcRecordClass::FldNormNaco() {
    if (CurrentField() < 0) return "";
    std::string sSubfields;
    return NormalizeWholeField("P", m.MarcRecordFormat, FldTag(), FldInd(), FldText(), sSubfields);
}

std::string Utf8MarcRecordClass::FldNormNacoAlmost() {
    if (CurrentField() < 0) return "";
    std::string sSubfields;
    return NormalizeWholeField("Q", m.MarcRecordFormat, FldTag(), FldInd(), FldText(), sSubfields);
}

std::string Utf8MarcRecordClass::FldTextNormalizable() {
    const int16_t fld = CurrentField();
    if (fld < 0) return "";
    const FieldEntry& field = m.Fields[static_cast<size_t>(fld)];
    if (field.IsControl) {
        // A control field without a subfield yields empty text; otherwise its first subfield's
        // text comes back unfiltered.
        if (field.FirstSubfield < 0) return "";
        return field.Subfields()[static_cast<size_t>(field.FirstSubfield)].Text;
    }
    const std::string_view sCodes = CountingCodes(m.MarcRecordFormat, field.Tag);
    std::string sText;
    // Subfields form a linked chain by index; a negative index ends the walk.
    for (int16_t i = field.FirstSubfield; i >= 0;) {
        const SubfieldEntry& subfield = field.Subfields()[static_cast<size_t>(i)];
        // Deleted subfields and codes outside the counting list for the record's format and tag
        // are left out; for format "B" tag "100" that drops $v, $x, $y and $z.
        if (!subfield.Deleted && CodeCounts(sCodes, subfield.Code)) {
            sText += kSubfieldDelimiter;
            sText += subfield.Code;
            sText += subfield.Text;
        }
        i = subfield.NextSubfield;
    }
    return sText;
}

void Utf8MarcRecordClass::FldLoadInfoNormalizable(std::string& sTag, std::string& sIndicators, std::string& sField) {
    sTag = FldTag();
    sIndicators = FldInd();
    // The three outputs come from the current field; the text keeps delimiters and codes, unlike
    // the forms above.
    sField = FldTextNormalizable();
}
