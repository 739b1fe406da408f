// Field and subfield text in the numbered output forms. Each form is one row
// of text_forms::kTable: which steps shape the text and which encoder turns it
// into the result, in the field member and in the subfield member.
// Forms 4, 13 and 14 walk the live subfields. The subfield forms that read
// the text (all but hex and raw) of a record held in "M", "O" or "V" read a
// subfield that a live subfield follows as its field is read
// (SfdTextAsReadInField), so a reference at its end shows as in the field
// forms. An empty include list shows every subfield whatever its code
// (FldTextWithoutCertainSubfields); TextFormatted and TextRaw pass one. The
// forms that space and replace the delimiters do both in one pass; form 3 of
// a data field whose live subfields all have a one-octet code and no
// delimiter in their text is made straight from the subfields
// (subfield_bars.h), and the record text appends it in place.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/iso2709.h"
#include "common/runtime.h"
#include "marc/display/display_flavours.h"
#include "marc/display/display_text.h"
#include "marc/display/rtf_text.h"
#include "marc/record/marc_record.h"
#include "marc/record/spaced_delimiters.h"
#include "marc/record/subfield_code.h"
#include "marc/record/subfield_walk.h"
#include "marc/text/subfield_bars.h"
#include "marc/text/text_forms.h"

namespace {

using text_forms::Delimiters;
using text_forms::Encoder;
using Form = text_forms::Shaping;

const std::string kCodesLeftOutOfProposals = "0123456789w";

// The shaping of a form in the field member (or the subfield member), a form
// by tag resolved by the current field's tag (tagOf, read only for that form).
template <class TagOf>
const Form& FormOf(Form text_forms::TextForm::*member, int32_t iOutput, const TagOf& tagOf) {
    const Form& form = text_forms::Of(iOutput).*member;
    if (form.encoder != Encoder::ByTag) return form;
    return text_forms::Of(tagOf() == "880" ? text_forms::kRaw : text_forms::kHex).*member;
}

// Whether a form reads the record's text: every form but the hex and raw
// ones, which show the octets as the record holds them.
bool ReadsText(const Form& form) { return form.encoder != Encoder::Hex && form.encoder != Encoder::Raw; }

// Whether a record not held in UTF-8 is shaped as the same text in a UTF-8
// record (so that no step reads text an earlier step made UTF-8).
bool ShapedAsUtf8(bool bRecordIsUtf8, const Form& form) { return !bRecordIsUtf8 && ReadsText(form); }

// Whether the form's encoder tells the marks that no letter follows in
// MARC-8 from a letter's own (the Windows-1252 display of "M", "O" and "V").
bool ShowsBaselessMarks(const Form& form) { return form.encoder == Encoder::Windows1252; }

// Each code of UTF-8 text that has no Windows-1252 (bCp1252) or Latin-1 form
// of one character written as the bullet U+2022, which the display shows as
// its bullet in every flavour: the bars leave the display no delimiter to
// tell a code by.
constexpr std::string_view kCodeBullet = "\xE2\x80\xA2";

// How a shaped text shows its codes: in UTF-8 text (bUtf8) each as MARCXML
// shows it (subfield_code::Shown), and where bBullets, one with no form of one
// character in the display (bCp1252: Windows-1252, else Latin-1) as the bullet.
struct CodeShown {
    bool bUtf8 = false;
    bool bBullets = false;
    bool bCp1252 = false;

    std::string_view operator()(std::string_view code) const {
        // A printable ASCII code, the usual one, is itself.
        const auto octet = static_cast<unsigned char>(code[0]);
        if (!bUtf8 || (code.size() == 1 && octet >= 0x20 && octet < 0x80)) return code;
        const std::string_view shown = subfield_code::Shown(code);
        if (bBullets && shown.size() > 1 && !display_text::CodeHasOneCharacterForm(shown, bCp1252)) return kCodeBullet;
        return shown;
    }
    // The same on a whole field's text.
    void ApplyTo(std::string& sText) const {
        if (!bUtf8) return;
        subfield_code::ShowCodes(sText);
        if (!bBullets) return;
        for (size_t d = sText.find(iso2709::kSubfieldDelimiter); d != std::string::npos && d + 1 < sText.size();) {
            size_t k = subfield_code::LengthAt(sText, d + 1, true);
            // An ASCII code (every control is shown as U+FFFD by now) is itself.
            if (k > 1 && !display_text::CodeHasOneCharacterForm(std::string_view(sText).substr(d + 1, k), bCp1252)) {
                sText.replace(d + 1, k, kCodeBullet);
                k = kCodeBullet.size();
            }
            d = sText.find(iso2709::kSubfieldDelimiter, d + 1 + k);
        }
    }
};

// RemoveDelimiters(AddSpacesAroundDelimiters(sText), sReplacement) in one pass, each code as
// codeOf shows it.
std::string SpacedWithoutDelimiters(Utf8MarcRecordClass& r, const std::string& sText, const std::string& sReplacement,
                                    const CodeShown& codeOf) {
    const std::string sDelimiter = r.MarcDelimiter();
    const char delimiter = sDelimiter[0];
    const std::string sShown = sReplacement == sDelimiter ? "$" : sReplacement;
    if (sShown.find(delimiter) != std::string::npos) {
        std::string sCodesShown = sText;
        codeOf.ApplyTo(sCodesShown);
        return r.RemoveDelimiters(r.AddSpacesAroundDelimiters(sCodesShown), sReplacement);
    }
    const bool bCodeToo = sShown.empty() || sShown == " ";
    std::string sOut;
    sOut.reserve(sText.size() + sText.size() / 4 + 2);
    spaced_delimiters::ForEachPart(
        sText, delimiter, codeOf.bUtf8,
        [&](std::string_view run) {
            // Only a delimiter that ends the text stands in a run, as its last octet.
            if (run.back() != delimiter) {
                sOut += run;
                return;
            }
            sOut += run.substr(0, run.size() - 1);
            sOut += bCodeToo ? std::string_view(" ") : std::string_view(sShown);
        },
        [&](bool bBlankBefore, std::string_view code) {
            if (bBlankBefore) sOut += ' ';
            if (bCodeToo) {
                sOut += "  ";
                return;
            }
            sOut += sShown;
            sOut += codeOf(code);
            sOut += ' ';
        });
    return sOut;
}

// AddSpacesAroundDelimiters(sText), each code as codeOf shows it.
std::string SpacedWithCodesShown(const std::string& sText, const CodeShown& codeOf) {
    std::string sOut;
    sOut.reserve(sText.size() + sText.size() / 4 + 2);
    spaced_delimiters::ForEachRun(
        sText, iso2709::kSubfieldDelimiter, codeOf.bUtf8, [&sOut](std::string_view run) { sOut += run; }, codeOf);
    return sOut;
}

// The shaping steps and the encoder of a row, on source text; toCp1252 is
// the Windows-1252 display of the text in a flavour.
// Whether the Windows-1252 display of a form shows its UTF-8 text in
// Windows-1252 (else in the Latin-1 form): always for the reading of a record
// held in "M", "O" or "V", by the flavour for any other.
bool CodesInWindows1252(bool bReadFromMarc8, const Form& form) {
    return bReadFromMarc8 || display_flavours::Of(form.flavour).Windows1252;
}

// bUtf8 tells whether the text is UTF-8 (the record's, or the reading of an
// 8-bit record), where each code is shown as the one character MARCXML shows;
// bCp1252 whether the Windows-1252 display shows such text in Windows-1252.
// (The codes are shown in the pass that spaces the delimiters.)
template <class ToCp1252>
std::string Shape(Utf8MarcRecordClass& r, const Form& form, std::string sText, const ToCp1252& toCp1252, bool bUtf8,
                  bool bCp1252) {
    const CodeShown codeOf{bUtf8, form.encoder == Encoder::Windows1252 && form.delimiters == Delimiters::Bar, bCp1252};
    if (form.delimiters == Delimiters::Bar) sText = SpacedWithoutDelimiters(r, sText, "|", codeOf);
    else if (form.delimiters == Delimiters::Blank) sText = SpacedWithoutDelimiters(r, sText, "", codeOf);
    else if (form.delimiters != Delimiters::Untouched) sText = SpacedWithCodesShown(sText, codeOf);
    else codeOf.ApplyTo(sText);
    if (form.collapse) sText = r.RemoveRepeatedCharacters(sText, " ");
    switch (form.encoder) {
        case Encoder::Hex: sText = r.Marc2HexDisplay(sText); break;
        case Encoder::Windows1252: sText = toCp1252(sText, form.flavour); break;
        case Encoder::Rtf: sText = r.TranslateMarc2RTF(sText, false, 10); break;
        case Encoder::LabelsRtf: sText = r.TranslateMarc2RTF(r.TranslateDiacriticsIntoLabels(sText), false, 10); break;
        case Encoder::Plain: sText = r.Marc2PlainText(sText); break;
        default: break;
    }
    if (form.trim) sText = rt::Trim(sText);
    return sText;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

}  // namespace

bool field_text::AppendBarsFromSubfields(const FieldEntry& field, bool bUtf8, std::string& sOut) {
    if (field.IsControl) return false;
    using iso2709::kSubfieldDelimiter;
    size_t iLength = 0;
    const SubfieldWalk end = WalkLiveSubfields(field, [&](const SubfieldEntry& sfd) {
        if (sfd.Code.size() != 1) return false;
        // A code that is the delimiter, and a UTF-8 record's code that shows
        // otherwise in MARCXML (a control or an octet from 0x80, negative as
        // a signed octet), go the way of the spaced text; a printable ASCII
        // code takes one test.
        const auto code = static_cast<unsigned char>(sfd.Code[0]);
        if (static_cast<unsigned char>(code - 0x20) >= 0x5F &&
            (code == static_cast<unsigned char>(kSubfieldDelimiter) || (bUtf8 && static_cast<signed char>(code) < 0x20)))
            return false;
        if (sfd.Text.find(kSubfieldDelimiter) != std::string::npos) return false;
        iLength += 4 + sfd.Text.size();
        return true;
    });
    if (end != SubfieldWalk::Done) return false;
    sOut.reserve(sOut.size() + iLength);
    bool bFirst = true;
    WalkLiveSubfields(field, [&](const SubfieldEntry& sfd) {
        if (!bFirst) sOut += ' ';
        bFirst = false;
        sOut += '|';
        sOut += sfd.Code;
        sOut += ' ';
        sOut += sfd.Text;
        return true;
    });
    return true;
}

std::string Utf8MarcRecordClass::FldTextByWalk(int32_t iOutput, const std::string& sSubfieldsToInclude,
                                               const std::string& sSubfieldsToExclude) {
    const std::string sDelimiter = MarcDelimiter();
    const Encoder walk = text_forms::Of(iOutput).Field.encoder;
    std::string sSource;
    SfdMoveFirst();
    do {
        // Deleted subfields take no part, as in every other walk.
        if (SfdDeleted()) continue;
        const std::string sCode = SfdCode();
        if (walk == Encoder::Proposal) {
            if (sCode.empty() || kCodesLeftOutOfProposals.find(sCode) != std::string::npos) continue;
            sSource += sDelimiter;
            sSource += sCode;
            sSource += SfdText();
        } else {
            // An empty include list takes every code.
            if (sCode.empty() ||
                (!sSubfieldsToInclude.empty() && sSubfieldsToInclude.find(sCode) == std::string::npos) ||
                sSubfieldsToExclude.find(sCode) != std::string::npos)
                continue;
            sSource += ' ';
            sSource += sDelimiter;
            sSource += sCode;
            sSource += ' ';
            sSource += walk == Encoder::NacoWalk ? SfdNormNaco() : SfdNorm();
        }
    } while (SfdMoveNext());
    return sSource;
}

std::function<std::string(const std::string&, int32_t)> Utf8MarcRecordClass::ShownInWindows1252() {
    // A record held in "M", "O" or "V" is shaped as its text read into UTF-8
    // and shown in Windows-1252 as Marc2MsoftAscii shows its text; every other
    // record as Marc2MsoftAscii shows the shaped text.
    if (!m.RecordIsUtf8 && !RecordHeldInWindows1252())
        return [this](const std::string& s, int32_t f) { return Marc8ReadingToMsoftAscii(s, f); };
    return [this](const std::string& s, int32_t f) { return Marc2MsoftAscii(s, f); };
}

std::string Utf8MarcRecordClass::FldTextFormatted(int32_t iOutput, bool bIncludeRtfWrapper,
                                                  int16_t iRtfFontSizeInPoints,
                                                  const std::string& sSubfieldsToInclude,
                                                  const std::string& sSubfieldsToExclude) {
    if (FldPointer() < 0) return "";
    const Form* form = &FormOf(&text_forms::TextForm::Field, iOutput, [this] { return FldTag(); });
    std::string sText;
    switch (form->encoder) {
        case Encoder::None: return "";
        case Encoder::Proposal:
            sText = Marc2SacoProposal(FldTextByWalk(text_forms::kProposal, "", ""));
            ReplaceAll(sText, "{(}", "(");
            ReplaceAll(sText, "{)}", ")");
            return sText;
        case Encoder::NacoWalk:
        case Encoder::NormWalk: {
            // Each code as MARCXML shows it, in the reading of an 8-bit record too.
            const auto rtf = [this](std::string s) {
                subfield_code::ShowCodes(s);
                return TranslateMarc2RTF(rt::Trim(s), false, 10);
            };
            std::string sSource = FldTextByWalk(iOutput, sSubfieldsToInclude, sSubfieldsToExclude);
            sText = m.RecordIsUtf8 ? rtf(std::move(sSource))
                                   : DisplayAsUtf8(sSource, [&rtf](const std::string& s) { return rtf(s); }, false);
            break;
        }
        default: {
            const int16_t fld = CurrentField();
            const bool bBars = text_forms::IsBarsOnly(*form) && sSubfieldsToInclude.empty() &&
                               sSubfieldsToExclude.empty() && fld >= 0;
            if (bBars && field_text::AppendBarsFromSubfields(m.Fields[static_cast<size_t>(fld)], m.RecordIsUtf8, sText))
                return sText;
            // An empty include list shows every subfield, whatever its code.
            const std::string sSource = sSubfieldsToInclude.empty()
                                            ? FldTextWithoutCertainSubfields(sSubfieldsToExclude)
                                            : FldTextWithOnlyCertainSubfields(sSubfieldsToInclude, sSubfieldsToExclude);
            // Chosen before the text is read into UTF-8, for the record's own set.
            const auto toCp1252 = ShownInWindows1252();
            const bool bCp1252 = CodesInWindows1252(!m.RecordIsUtf8 && !RecordHeldInWindows1252(), *form);
            const auto shape = [&](const std::string& s) {
                return Shape(*this, *form, s, toCp1252, m.RecordIsUtf8, bCp1252);
            };
            const bool bAsUtf8 = ShapedAsUtf8(m.RecordIsUtf8, *form);
            sText = bAsUtf8 ? DisplayAsUtf8(sSource, shape, ShowsBaselessMarks(*form)) : shape(sSource);
        }
    }
    if (text_forms::IsRtf(*form) && bIncludeRtfWrapper)
        return rtf_text::ParagraphDocument(sText, iRtfFontSizeInPoints);
    return sText;
}

std::string Utf8MarcRecordClass::SfdTextFormatted(int32_t iOutput) {
    if (FldPointer() < 0 || SfdPointer() < 0 || m.SfdAtTop) return "";
    const Form* form = &FormOf(&text_forms::TextForm::Subfield, iOutput, [this] { return FldTag(); });
    if (form->encoder == Encoder::None) return "";
    if (form->encoder == Encoder::Proposal) return FldTextFormatted(text_forms::kProposal, false, 10, "", "");
    // Chosen before the text is read into UTF-8, for the record's own set.
    const auto toCp1252 = ShownInWindows1252();
    const bool bCp1252 = CodesInWindows1252(!m.RecordIsUtf8 && !RecordHeldInWindows1252(), *form);
    const auto shape = [&](const std::string& s) { return Shape(*this, *form, s, toCp1252, m.RecordIsUtf8, bCp1252); };
    const std::string sSource = ReadsText(*form) ? SfdTextAsReadInField() : SfdText();
    const bool bAsUtf8 = ShapedAsUtf8(m.RecordIsUtf8, *form);
    return bAsUtf8 ? DisplayAsUtf8(sSource, shape, ShowsBaselessMarks(*form)) : shape(sSource);
}

std::string Utf8MarcRecordClass::SfdTextAsReadInField() {
    std::string sText = SfdText();
    if (m.RecordIsUtf8 || RecordHeldInWindows1252() || sText.find('&') == std::string::npos) return sText;
    const FieldEntry* field = CurrentFieldEntry();
    const SubfieldEntry* subfield = CurrentSubfieldEntry();
    if (!field || !subfield) return sText;
    // Only a live subfield after it puts a delimiter behind the text.
    int16_t i = subfield->NextSubfield;
    while (i >= 0 && field->Subfields()[static_cast<size_t>(i)].Deleted)
        i = field->Subfields()[static_cast<size_t>(i)].NextSubfield;
    if (i < 0) return sText;
    // The delimiter after the text ends a reference at its end exactly when
    // a ";" there is taken with it.
    const std::string sDelimiter = MarcDelimiter();
    if (TextReadAsUtf8(sText + sDelimiter) == TextReadAsUtf8(sText + ";" + sDelimiter)) sText += ';';
    return sText;
}
