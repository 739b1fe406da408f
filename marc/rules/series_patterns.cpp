// Series numbering patterns: a numbering reduced to its shape, numbers as
// "0" and a Roman numeral as "R". The first pattern works on the normal form,
// the second on the text as written, with capitals standing alone as "A".
#include <string>

#include "common/runtime.h"
#include "common/scope_exit.h"
#include "marc/record/marc_record.h"
#include "marc/rules/series_tables.h"
#include "marc/rules/series_text.h"

using namespace series_text;
namespace tables = series_tables;

namespace {

// Drops up to n characters from the end; an n beyond the length empties the string.
void CutEnd(std::string& s, size_t n) { s.resize(s.size() - std::min(n, s.size())); }

// Joins numbers: every listed pair loses its first characters until none is left.
void JoinNumbers(std::string& t, const tables::PatternCaption& join) {
    // Each search starts again at the beginning, so an occurrence that an erase brings together is
    // reduced too.
    for (size_t at = t.find(join.Caption); at != std::string::npos; at = t.find(join.Caption))
        t.erase(at, static_cast<size_t>(join.Length));
}

}  // namespace

// Works on the normalized text. Only the first caption of Pattern1Captions that begins it is cut,
// a trailing Pattern1Etc goes, each digit becomes "0", and only the first entry of PatternJoins is
// applied. An empty normalized text gives an empty pattern.
std::string Utf8MarcRecordClass::ReduceSeriesNumberingToPattern1(const std::string& sSeriesNumbering) {
    std::string t;
    if (m.RecordIsUtf8) {
        // The record's normalization scheme comes back however the step ends.
        const std::string sSaved = NormalizationScheme();
        const ScopeExit restore([&] {
            try {
                NormalizationScheme(sSaved);
            } catch (...) {
                // The saved letter was accepted when it was set; nothing to put back otherwise.
            }
        });
        NormalizationScheme("V");
        t = rt::Trim(NormString(sSeriesNumbering, true, "V"));
    } else {
        t = rt::Trim(NormString(sSeriesNumbering, true, "V"));
    }
    if (t.empty()) return "";
    // The loop stops at the first match, so a caption listed after a shorter one sharing its start
    // is never reached.
    for (const tables::PatternCaption& caption : tables::Pattern1Captions) {
        if (!StartsWith(t, caption.Caption)) continue;
        t = rt::Trim(t.substr(static_cast<size_t>(caption.Length)));
        break;
    }
    if (EndsWith(t, tables::Pattern1Etc)) {
        CutEnd(t, tables::Pattern1Etc.size());
        t = rt::Trim(t);
    }
    // Going from the end with 1-based positions, a replacement that changes the length never moves
    // a position still to be visited; "12-3" becomes "00-0".
    for (int32_t i = static_cast<int32_t>(t.size()); i >= 1; --i)
        if (IsDigit(Ch(t, i))) t = SafeStuff(t, i, 1, "0");
    JoinNumbers(t, tables::PatternJoins[0]);
    // Runs of "0" collapse: "00-0" becomes "0-0".
    t = RemoveRepeatedCharacters(t, "0");
    // The size test keeps a text that is nothing but Pattern1Etc from becoming empty.
    if (t.size() > tables::Pattern1Etc.size() && EndsWith(t, tables::Pattern1Etc)) CutEnd(t, tables::Pattern1Etc.size());
    return IsThisARomanNumeral(t) ? "R" : t;
}

// Works on the text as written: tests use the upper-cased copy U while cuts are made in t, so case
// is kept. Lone capitals become "A" and digits "0", every PatternJoins entry is applied, and runs
// of "0" and "A" collapse.
std::string Utf8MarcRecordClass::ReduceSeriesNumberingToPattern2(const std::string& sSeriesNumbering) {
    std::string t = sSeriesNumbering;
    const std::string U = SafeUCase(sSeriesNumbering);
    if (EndsWith(U, tables::Pattern2Etc)) {
        // One character less than Pattern2Etc is cut, so its first character stays in t; a comma
        // left at the end then goes.
        CutEnd(t, tables::Pattern2Etc.size() - 1);
        t = rt::Trim(t);
        if (EndsWith(t, ",")) t = rt::Trim(t.substr(0, t.size() - 1));
    }
    for (const tables::PatternCaption& caption : tables::Pattern2Captions) {
        if (!StartsWith(U, caption.Caption)) continue;
        t = rt::Trim(rt::Mid(t, caption.Length + 1));
        break;
    }
    // Tested before letters turn into "A", which would hide the numeral.
    if (IsThisARomanNumeral(t)) return "R";

    if (m.RecordIsUtf8) {
        // Whole characters from the first; the shared character object ends on
        // the last character examined.
        Utf8CharClass& chars = SharedChar();
        auto categoryAt = [&](size_t i, size_t length) {
            chars.Utf8Char(t.substr(i, length));
            return chars.Utf8CharCategory();
        };
        auto lengthAt = [&](size_t i) {
            // At least one octet and never past the end, so a bad lead octet still moves the walk
            // on.
            return std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(CharStepAt(t, i)), t.size() - i));
        };
        for (size_t i = 0; i < t.size();) {
            const size_t length = lengthAt(i);
            const std::string sCategory = categoryAt(i, length);
            if (sCategory == "Nd" || sCategory == "Nl" || sCategory == "No") {
                // The "0" is one octet, so the next character starts at i + 1 whatever the digit's
                // length.
                t.replace(i, length, "0");
                i += 1;
                continue;
            }
            if (sCategory == "Lu" || sCategory == "Lt") {
                bool bAlone = true;
                if (i > 0) {
                    const size_t previous = static_cast<size_t>(
                        chars.Utf8CharFindFirstOctet(t, static_cast<int32_t>(i)) - 1);
                    bAlone = categoryAt(previous, lengthAt(previous)) != "Ll";
                }
                if (bAlone && i + length < t.size())
                    bAlone = categoryAt(i + length, lengthAt(i + length)) != "Ll";
                chars.Utf8Char(t.substr(i, length));
                if (bAlone) {
                    t.replace(i, length, "A");
                    i += 1;
                    continue;
                }
            }
            i += length;
        }
    } else {
        const int64_t n = static_cast<int64_t>(t.size());
        // Writing 'A' over one octet keeps every position. The first character checks the second
        // through CharCategory; the others test both neighbours against m.AsciiLower.
        for (int64_t i = n; i >= 1; --i) {
            if (!OneOf(Ch(t, i), m.AsciiUpper)) continue;
            bool bAlone;
            if (i == 1) {
                bAlone = n == 1 || CharCategory(t.substr(1, 1)) != "Ll";
            } else {
                bAlone = !OneOf(Ch(t, i - 1), m.AsciiLower) && (i == n || !OneOf(Ch(t, i + 1), m.AsciiLower));
            }
            if (bAlone) t[static_cast<size_t>(i - 1)] = 'A';
        }
        for (char& c : t)
            if (IsDigit(static_cast<unsigned char>(c))) c = '0';
    }

    for (const tables::PatternCaption& join : tables::PatternJoins) JoinNumbers(t, join);
    t = RemoveRepeatedCharacters(t, "0");
    // For "AB 12" both capitals stand alone, giving "AA 00", then "A 0".
    t = RemoveRepeatedCharacters(t, "A");
    // A final period after "A", then one after "0", goes: "A 0." gives "A 0".
    if (EndsWith(t, "A.")) t = rt::Trim(t.substr(0, t.size() - 1));
    if (EndsWith(t, "0.")) t = rt::Trim(t.substr(0, t.size() - 1));
    return t;
}
