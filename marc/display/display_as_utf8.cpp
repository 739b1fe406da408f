// The display members' way with a record held in an 8-bit set: a record has
// one reading, so they show its text as they show the same record loaded into
// UTF-8. The text is read into UTF-8 as the record's set gives it (Windows-1252
// by its chart; "M", "O" and "V" by the one MARC-8 reader, which every load
// into UTF-8 goes through), and the display runs on it with the record taken
// as UTF-8 for the call. (The label writer and, for "M", "O" and "V", the
// Windows-1252 display answer in the record's own set instead, since their
// output is turned back into record text.)
//
// TextReadAsUtf8 reads a text as a field of the current field's tag is read
// on its way into UTF-8, so escape runs, references, companion G1 sets, marks
// and East Asian runs read as the load reads them; with bBaselessMarksShown
// the reader puts marc8::kBaselessMarksAhead (0xFF, which no UTF-8 holds)
// before the marks that no letter follows at a subfield's end, so that the
// Windows-1252 display can tell them apart. DisplayAsUtf8 runs a display on
// that text with the record taken as UTF-8 for the call. The output is UTF-8
// text (Windows-1252 in flavours 1 and 9), never text of the record's set.
// Left out, because they show the octets as held: the hex display, the raw
// form (field and subfield forms 0, 3 and 5, and TextRaw), and the OCLC
// screen font, so HexDisplay2Marc of the hex form gives back the record's
// own octets (also in "L"); the stored comparison forms (13, 14) keep their
// 8-bit forms. Tested over every display, text form and document in
// marc/text/one_reading_test.cpp and windows_1252_record_test.cpp.
#include <string>

#include "common/scope_exit.h"
#include "marc/display/display_text.h"
#include "marc/record/marc_record.h"

std::string Utf8MarcRecordClass::TextReadAsUtf8(const std::string& sText, bool bBaselessMarksShown) {
    if (m.RecordIsUtf8) return sText;
    if (RecordHeldInWindows1252()) return display_text::Windows1252ToUtf8(sText);
    // Read as a field of the current field's tag is read on its way into
    // UTF-8 (an 880 reads marks in every set); the indicators are a copy.
    std::string sOut = sText;
    std::string sIndicators = FldInd();
    bool bChanged = false;
    bool bError = false;
    ReadMarc8Field(m.MarcRecordFormat, FldTag(), sIndicators, sOut, bChanged, bError, bBaselessMarksShown);
    return sOut;
}

std::string Utf8MarcRecordClass::DisplayAsUtf8(const std::string& sText,
                                               const std::function<std::string(const std::string&)>& display,
                                               bool bBaselessMarksShown) {
    std::string sUtf8 = TextReadAsUtf8(sText, bBaselessMarksShown);
    // The record counts as UTF-8 for the time of the display only; its text
    // is not touched.
    const ScopeExit restore([this, bUtf8 = m.RecordIsUtf8, sSet = m.CharacterSetOut] {
        m.RecordIsUtf8 = bUtf8;
        m.CharacterSetOut = sSet;
    });
    m.RecordIsUtf8 = true;
    m.CharacterSetOut.assign(1, 'U');
    return display(sUtf8);
}
