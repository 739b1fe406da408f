#pragma once
// The numbered output forms of FldTextFormatted, SfdTextFormatted and
// TextFormatted, one row each: its number, a name, what it shows, and the
// rules the three members read from it. A number that no row names shows as
// form kNone does: no field or subfield text.

#include <cstdint>

#include "common/numbered_rows.h"
#include "marc/display/display_flavours.h"

namespace text_forms {

inline constexpr int32_t kHex = 0;
inline constexpr int32_t kWindows1252 = 1;
inline constexpr int32_t kLatin1Bullets = 2;
inline constexpr int32_t kRaw = 3;
inline constexpr int32_t kProposal = 4;
inline constexpr int32_t kByTag = 5;
inline constexpr int32_t kNone = 6;
inline constexpr int32_t kBlanks = 7;
inline constexpr int32_t kBlanksTrimmed = 8;
inline constexpr int32_t kWindows1252Bullets = 9;
inline constexpr int32_t kRtf = 10;
inline constexpr int32_t kRtfLabels = 11;
inline constexpr int32_t kRtfBlanks = 12;
inline constexpr int32_t kNacoRtf = 13;
inline constexpr int32_t kNormRtf = 14;

// How the subfield delimiters are shown before the encoder.
enum class Delimiters : uint8_t {
    Untouched,  // no spacing, nothing replaced
    Bar,        // "|" for the delimiter, the code stays
    Blank,      // delimiter and code become one blank
    Kept,       // left to the encoder
};

enum class Encoder : uint8_t {
    None,         // the form has no text
    Raw,          // the shaped text itself
    Hex,          // Marc2HexDisplay
    Windows1252,  // Marc2MsoftAscii in the row's flavour
    Rtf,          // TranslateMarc2RTF
    LabelsRtf,    // TranslateDiacriticsIntoLabels, then TranslateMarc2RTF
    Plain,        // Marc2PlainText
    Proposal,     // the subject proposal of the current field
    NacoWalk,     // the NACO forms of the chosen subfields, as RTF
    NormWalk,     // the normalized forms of the chosen subfields, as RTF
    ByTag,        // kRaw for an 880 field, kHex for any other
};

// The steps that shape a field's or a subfield's text in a form, and the
// encoder that turns it into the result.
struct Shaping {
    Encoder encoder = Encoder::None;
    Delimiters delimiters = Delimiters::Untouched;
    bool collapse = false;  // blank runs collapsed before the encoder
    int32_t flavour = 0;    // of the Windows-1252 display
    bool trim = false;      // the encoder's result trimmed
};

struct TextForm {
    int32_t Number;
    const char* Name;
    const char* Description;
    Shaping Field;     // FldTextFormatted
    Shaping Subfield;  // SfdTextFormatted
    // TextFormatted: lines end in "\par ", and with the wrapper the record is
    // a whole RTF document.
    bool RtfLines = false;
    // TextFormatted: the head is the leader line, and the 008 is a hex line
    // among the fields rather than the fixed-field block.
    bool LeaderHead = false;
};

inline constexpr TextForm kTable[] = {
    {kHex, "hex", "the octets in hexadecimal, delimiters as \"|\"", {Encoder::Hex, Delimiters::Bar},
     {Encoder::Hex, Delimiters::Bar}},
    {kWindows1252, "windows1252", "Windows-1252 display, delimiters as \"|\"; field text collapsed and trimmed",
     {Encoder::Windows1252, Delimiters::Bar, true, display_flavours::kWindows1252, true},
     {Encoder::Windows1252, Delimiters::Bar, false, display_flavours::kWindows1252}},
    {kLatin1Bullets, "latin1-bullets", "Latin-1 form of the display with bullets, delimiters as \"|\"",
     {Encoder::Windows1252, Delimiters::Bar, false, display_flavours::kLatin1Bullets},
     {Encoder::Windows1252, Delimiters::Bar, false, display_flavours::kLatin1Bullets}},
    {kRaw, "raw", "the octets as the record holds them, delimiters as \"|\"; the record headed by its leader",
     {Encoder::Raw, Delimiters::Bar}, {Encoder::Raw, Delimiters::Bar}, false, true},
    {kProposal, "proposal", "the field as a subject-proposal line", {Encoder::Proposal}, {Encoder::Proposal}},
    {kByTag, "by-tag", "form raw for an 880 field, form hex for any other", {Encoder::ByTag}, {Encoder::ByTag}},
    {kNone, "none", "no field or subfield text", {Encoder::None}, {Encoder::None}},
    {kBlanks, "blanks", "field: Windows-1252 display, delimiters and codes as blanks; subfield: plain ASCII text",
     {Encoder::Windows1252, Delimiters::Blank, true, display_flavours::kWindows1252},
     {Encoder::Plain, Delimiters::Untouched}},
    {kBlanksTrimmed, "blanks-trimmed", "Windows-1252 display, delimiters and codes as blanks; field text trimmed",
     {Encoder::Windows1252, Delimiters::Blank, true, display_flavours::kWindows1252, true},
     {Encoder::Windows1252, Delimiters::Blank, false, display_flavours::kWindows1252}},
    {kWindows1252Bullets, "windows1252-bullets", "Windows-1252 display with bullets, marks apart, delimiters as \"|\"",
     {Encoder::Windows1252, Delimiters::Bar, false, display_flavours::kWindows1252Bullets},
     {Encoder::Windows1252, Delimiters::Bar, false, display_flavours::kWindows1252Bullets}},
    {kRtf, "rtf", "field: RTF; record: RTF lines", {Encoder::Rtf, Delimiters::Kept}, {Encoder::None}, true},
    {kRtfLabels, "rtf-labels", "field: RTF with diacritics as labels; record: RTF lines",
     {Encoder::LabelsRtf, Delimiters::Kept}, {Encoder::None}, true},
    {kRtfBlanks, "rtf-blanks", "field: RTF, delimiters and codes as blanks, trimmed; record: plain lines",
     {Encoder::Rtf, Delimiters::Blank, true, display_flavours::kLatin1, true}, {Encoder::None}},
    {kNacoRtf, "naco-rtf", "field: the NACO forms of the chosen subfields as RTF; record: RTF lines",
     {Encoder::NacoWalk}, {Encoder::None}, true},
    {kNormRtf, "norm-rtf", "field: the normalized forms of the chosen subfields as RTF; record: RTF lines",
     {Encoder::NormWalk}, {Encoder::None}, true},
};

// The form that a number of no row shows as.
inline constexpr int32_t kUnknownShowsAs = kNone;

// The row of a form number: the row that names it, else the row of
// kUnknownShowsAs.
constexpr const TextForm& Of(int32_t iOutput) { return numbered_rows::Of(kTable, iOutput, kUnknownShowsAs); }

// Whether the field text of a form is made by a walk of the subfields, which
// moves the subfield cursor.
constexpr bool WalksSubfields(const Shaping& shaping) {
    return shaping.encoder == Encoder::Proposal || shaping.encoder == Encoder::NacoWalk ||
           shaping.encoder == Encoder::NormWalk;
}

// Whether a form's text is RTF, which the wrapper makes a whole document.
constexpr bool IsRtf(const Shaping& shaping) {
    return shaping.encoder == Encoder::Rtf || shaping.encoder == Encoder::LabelsRtf ||
           shaping.encoder == Encoder::NacoWalk || shaping.encoder == Encoder::NormWalk;
}

// Whether a field's text in a form is its subfields with bars and nothing
// more, which field_text::AppendBarsFromSubfields makes straight from them.
constexpr bool IsBarsOnly(const Shaping& shaping) {
    return shaping.encoder == Encoder::Raw && shaping.delimiters == Delimiters::Bar && !shaping.collapse &&
           !shaping.trim;
}

static_assert(numbered_rows::IsWellNumbered(kTable, kUnknownShowsAs), "each form has one row, kUnknownShowsAs too");

}  // namespace text_forms
