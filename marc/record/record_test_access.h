/*
 * Gives the record tests a way into a Utf8MarcRecordClass object: RecordTestAccess holds only
 * static functions, each of which passes its arguments straight to one private member of the
 * record, or reads or changes its state object `m`. No function keeps state of its own, so each
 * test calls them in the order the record itself needs. Where a private member takes more
 * arguments than a test cares about, the wrapper fixes the extra ones, throws away outputs it does
 * not return, or first sets up tables the member relies on. The namespace record_test adds a check
 * of a record's field list, a shorthand for subfield delimiters, and a fixture that holds one
 * UTF-8 and one MARC-8 record.
 */
#pragma once
// The tests' view of a record object's state and private members, and small
// helpers of the record tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "marc/record/marc_record.h"
#include "marc8/read_units.h"

// Every member is static and takes the record as its first argument, so a test builds and keeps
// its own record objects and uses this struct only to reach into them.
struct RecordTestAccess {
    // The reference points into the record itself and stays valid only as long as that record
    // does; MutableState lets a test set up state that no public call reaches.
    static const Utf8MarcRecordState& State(const Utf8MarcRecordClass& record) { return record.m; }
    static Utf8MarcRecordState& MutableState(Utf8MarcRecordClass& record) { return record.m; }
    static void NewRecordDateFields(Utf8MarcRecordClass& record, std::string& s005, std::string& sDate,
                                    std::string& s008) {
        record.NewRecordDateFields(s005, sDate, s008);
    }
    static void FldOrderInstall(Utf8MarcRecordClass& record, const std::string& sFormat) {
        record.FldOrderInstall(sFormat);
    }
    static int16_t NewFieldSlot(Utf8MarcRecordClass& record) { return record.NewFieldSlot(); }
    // ---- marc/record/: the cursor guard ----
    using CursorGuard = Utf8MarcRecordClass::CursorGuard;
    // The compiled subfield-order rules forgotten: the next load of a rule compiles it.
    // The object's rules become its own (not the shared defaults, whose rules
    // come compiled), so that the next look-up compiles its rule again.
    static void ForgetCompiledSfdOrder(Utf8MarcRecordClass& record) {
        // Only the four rule sets named here are touched, and a set with no rules is left as it
        // is, so an object that never loaded rules of a kind keeps sharing that set.
        for (SubfieldOrderRules* rules : {&record.m.SfdOrderAuth, &record.m.SfdOrderBib, &record.m.SfdOrderHold,
                                          &record.m.SfdOrderOther})
            if (!rules->Rules().empty()) rules->Edit();
        // This runs after the edits so that any memo of compiled rules is told about the change
        // once, after all four sets are final.
        Utf8MarcRecordClass::SfdOrderMemo::RulesChanged(record.m);
    }
    // ---- marc/record/: order keys and subfield-order rules ----
    static void SfdOrderLoad(Utf8MarcRecordClass& record, const std::string& sTag) { record.SfdOrderLoad(sTag); }
    // Puts a rule in force as SfdOrderLoad would.
    static void SfdOrderUse(Utf8MarcRecordClass& record, const SubfieldOrderRule& rule) {
        // The rule is compiled here, not looked up by tag, so a test can put in force a rule that
        // no installed format holds.
        record.m.SfdOrderCurrent = CompiledSubfieldOrderRule::Compile(rule);
        // The last table is cleared and the generation is raised by one, so anything recorded
        // under an earlier generation no longer matches the rule now in force.
        record.m.SfdOrderLastTable = nullptr;
        ++record.m.SfdOrderCurrentGeneration;
    }
    static std::string FldOrderKey(Utf8MarcRecordClass& record, const std::string& sTag,
                                   const std::string& sIndicators, const std::string& sText) {
        return record.FldOrderKey(sTag, sIndicators, sText);
    }
    static int16_t SfdOrderTest(Utf8MarcRecordClass& record, int16_t iSubfield) {
        // FldPointer is used as an index with no check, so a test must first move to a field: a
        // negative pointer or one past the end of Fields reads outside the list.
        FieldEntry& field = record.m.Fields[static_cast<size_t>(record.m.FldPointer)];
        return record.SfdOrderTest(field.Subfields(), iSubfield);
    }
    static void SfdOrderInstall(Utf8MarcRecordClass& record, const std::string& sFormat) {
        record.SfdOrderInstall(sFormat);
    }
    static int16_t FldOrderMethodFromKeyword(Utf8MarcRecordClass& record, const std::string& sKeyword) {
        return record.FldOrderMethodFromKeyword(sKeyword);
    }
    static void DecideCharacterSetInEffective(Utf8MarcRecordClass& record, const std::string& sMarcRecord) {
        record.DecideCharacterSetInEffective(sMarcRecord);
    }
    static std::string HoldLoadInInputSet(Utf8MarcRecordClass& record) { return record.HoldLoadInInputSet(); }
    static void ReturnLoadToOutputSet(Utf8MarcRecordClass& record, const std::string& sReturnTo) {
        record.ReturnLoadToOutputSet(sReturnTo);
    }
    // marc8/: single-byte translation and 8-bit text to UTF-8
    static void ApplyTranslation(Utf8MarcRecordClass& record, std::string& sText, bool& bChanged) {
        record.ApplyTranslation(sText, bChanged);
    }
    static void TranslateHexCharacterReferences(Utf8MarcRecordClass& record, std::string& sText) {
        record.TranslateHexCharacterReferences(sText);
    }
    static void ReadMarc8Units(const Utf8MarcRecordClass& record, std::string_view sField,
                               std::vector<marc8::ReadUnit>& units) {
        record.ReadMarc8Units(sField, units);
    }
    // The text as the display reads it, the marks that no base character
    // follows behind marc8::kBaselessMarksAhead.
    static std::string ReadWithBaselessMarksShown(Utf8MarcRecordClass& record, const std::string& sText) {
        // TextReadAsUtf8 is called with true, which turns on the marker for baseless marks
        // described above; the display's other reading is not reached through this wrapper.
        return record.TextReadAsUtf8(sText, true);
    }
    static void Translate880FieldText(Utf8MarcRecordClass& record, std::string& sText, bool& bChanged) {
        record.Translate880FieldText(sText, bChanged);
    }
    static void ReplaceAllOccurrences(Utf8MarcRecordClass& record, std::string& sText, const std::string& sFind,
                                      const std::string& sReplacement, bool& bChanged) {
        record.ReplaceAllOccurrences(sText, sFind, sReplacement, bChanged);
    }
    // marc8/: UTF-8 to MARC-8 of fields and records
    static void TranslateUtf82MarcPiece(Utf8MarcRecordClass& record, const std::string& sTag, const std::string& sPiece,
                                        std::string& sResult, bool& bChanged, bool& bError, std::string& sSetList,
                                        std::string& sCodeList) {
        record.TranslateUtf82MarcPiece(sTag, sPiece, sResult, bChanged, bError, sSetList, sCodeList);
    }
    static void TidyVernacularEscapes(Utf8MarcRecordClass& record, std::string& sPiece) {
        // The scratch buffer only serves the call and is dropped, so a test sees nothing but the
        // tidied piece.
        std::string sScratch;
        record.TidyVernacularEscapes(sPiece, sScratch);
    }
    static std::string ScriptCodesFromTableCodes(Utf8MarcRecordClass& record, const std::string& sCodes,
                                                 const std::string& sSeparator) {
        return record.ScriptCodesFromTableCodes(sCodes, sSeparator);
    }
    static void TranslateEscapedFields(Utf8MarcRecordClass& record) { record.TranslateEscapedFields(); }
    static void TranslateFieldsByLinks(Utf8MarcRecordClass& record) { record.TranslateFieldsByLinks(); }
    static void MoveMarc8DiacriticsBehindBase(Utf8MarcRecordClass& record, std::string& sText, bool& bChanged) {
        record.MoveMarc8DiacriticsBehindBase(sText, bChanged);
    }
    static void LatinMarc8Text2Utf8Backward(Utf8MarcRecordClass& record, std::string& sText, bool& bChanged) {
        record.LatinMarc8Text2Utf8Backward(sText, bChanged);
    }
    static void LatinMarc8Text2Utf8WithEscapes(Utf8MarcRecordClass& record, std::string& sText, bool& bChanged) {
        record.LatinMarc8Text2Utf8WithEscapes(sText, bChanged);
    }

    // ---- subfield table ----
    static void FldSplitText(Utf8MarcRecordClass& record, int16_t iField, const std::string& sText) {
        record.FldSplitText(iField, sText);
    }
    static bool IsOclcNumber(Utf8MarcRecordClass& record, const std::string& sText, std::string& sNormalized) {
        return record.IsOclcNumber(sText, sNormalized);
    }
    static void SfdOrderPosition(Utf8MarcRecordClass& record, const std::string& sCode, bool bTitleSeen,
                                 int16_t& iPosition, int16_t& iStepType, std::string& sStepCodes,
                                 int16_t& iMatchCount) {
        record.SfdOrderPosition(sCode, bTitleSeen, iPosition, iStepType, sStepCodes, iMatchCount);
    }

    // ---- thesis notes and the 502 recast ----
    static bool IsDegreeAbbreviation(Utf8MarcRecordClass& record, const std::string& sWord) {
        return record.IsDegreeAbbreviation(sWord);
    }
    static bool ContainsNonThesisPhrase(Utf8MarcRecordClass& record, const std::string& sText) {
        return record.ContainsNonThesisPhrase(sText);
    }
    static void ReCastAll502Fields(Utf8MarcRecordClass& record) { record.ReCastAll502Fields(); }

    // ---- marc/rules/: series numbering ----
    static std::string RewriteSeriesNumberCharacters(Utf8MarcRecordClass& r, const std::string& s) {
        return r.RewriteSeriesNumberCharacters(s);
    }
    static std::string RemoveChapterCaption(Utf8MarcRecordClass& r, const std::string& s) {
        return r.RemoveChapterCaption(s);
    }
    static std::string AppendPiece(Utf8MarcRecordClass& r, std::string sKey, const std::string& sPiece,
                                   const std::string& sAfter, const std::string& sBefore, bool bLastPiece) {
        // The numbering tables are made ready first because the append works from them, and a test
        // may call this before anything else has loaded them.
        r.EnsureSeriesNumberingTables();
        // sKey is taken by value, extended in place, and returned, so the caller's key is never
        // changed. The two final flags are fixed at false.
        r.AppendPieceToSortKey(sKey, sPiece, sAfter, sBefore, bLastPiece, false, false);
        return sKey;
    }
    static std::string AppendWordToken(Utf8MarcRecordClass& r, std::string sKey, std::string sToken,
                                       bool bNumberSeen, bool bWholeToken, bool& bSeriesWordFound) {
        r.EnsureSeriesNumberingTables();
        // The East Asian ordinal result is thrown away, and the flag passed before bNumberSeen is
        // fixed at false, so this wrapper tests only the ordinary word path.
        bool bEastAsianOrdinal = false;
        r.AppendWordTokenToSortKey(sKey, sToken, false, bNumberSeen, bWholeToken, bSeriesWordFound,
                                   bEastAsianOrdinal);
        return sKey;
    }
    static std::string RemoveOrdinalSuffixes(Utf8MarcRecordClass& r, const std::string& s, bool bLastPiece) {
        return r.RemoveOrdinalSuffixes(s, bLastPiece);
    }
    static std::string SeparateVolumeLetter(Utf8MarcRecordClass& r, const std::string& s) {
        // Always asks for the separation with its flag set to true; the other setting is not
        // reached through this wrapper.
        return r.SeparateVolumeLetter(s, true);
    }
    static std::string SeparateSingleLetterCaptions(Utf8MarcRecordClass& r, const std::string& s) {
        // The caption letters are fixed to this set, so a test sees the separation only for these
        // single letters.
        return r.SeparateSingleLetterCaptions("dfhjnprst", s, true);
    }
    static bool FirstWordIsRomanNumeral(Utf8MarcRecordClass& r, const std::string& s) {
        return r.FirstWordIsRomanNumeral(s);
    }
    static std::string NormalizeCaptionWords(Utf8MarcRecordClass& r, const std::string& s, bool bNormalOnly) {
        return r.NormalizeCaptionWords(s, bNormalOnly);
    }
    static std::string SeparateNumeroSign(Utf8MarcRecordClass& r, const std::string& s, const std::string& sMark) {
        return r.SeparateNumeroSign(s, sMark);
    }
    static std::string SeparateNumeroSignEarlier(Utf8MarcRecordClass& r, const std::string& s,
                                                 const std::string& sMark) {
        return r.SeparateNumeroSignEarlier(s, sMark);
    }
    static std::string RemoveTitleDerivedCaptions(Utf8MarcRecordClass& r, const std::string& sOriginalHeading,
                                                  const std::string& sHeading, std::string sKey) {
        // The member changes sKey in place; sKey is a copy, and the wrapper returns it in its
        // changed form.
        r.RemoveTitleDerivedCaptions(sOriginalHeading, sHeading, sKey);
        return sKey;
    }
    // normalize/: the private members of the date keys.
    static void DetectEraMarkers(Utf8MarcRecordClass& record, std::string& sText, bool& bBC, bool& bAD) {
        record.DetectEraMarkers(sText, bBC, bAD);
    }
    static std::string CleanDateText(Utf8MarcRecordClass& record, const std::string& sText) {
        return record.CleanDateText(sText);
    }
    static bool MonthNameCode(Utf8MarcRecordClass& record, const std::string& sWord, std::string& sCode) {
        return record.MonthNameCode(sWord, sCode);
    }
    static int16_t PeriodPhraseForm(Utf8MarcRecordClass& record, std::string& sText, int32_t lLastBlank, bool& bBC,
                                    bool& bAD) {
        return record.PeriodPhraseForm(sText, lLastBlank, bBC, bAD);
    }
    static bool DigitFollowsTo(Utf8MarcRecordClass& record, const std::string& sText, int32_t lPosition) {
        return record.DigitFollowsTo(sText, lPosition);
    }
    // normalize/: the older pieces of the call-number rules.
    static bool CallNumberTakeLetters(Utf8MarcRecordClass& record, std::string& sCallNumber, std::string& sLetters) {
        return record.CallNumberTakeLetters(sCallNumber, sLetters);
    }
    static void CallNumberTakeNumber(Utf8MarcRecordClass& record, std::string& sCallNumber, std::string& sOutput,
                                     bool bWide, bool& bAppendBlank, std::string& sDigits) {
        record.CallNumberTakeNumber(sCallNumber, sOutput, bWide, bAppendBlank, sDigits);
    }
    // marc8/: decomposition of UTF-8 records on load
    static std::string ReadRegistryValue(Utf8MarcRecordClass& record, int32_t hRootKey, const std::string& sKeyPath,
                                         const std::string& sValueName) {
        return record.ReadRegistryValue(hRootKey, sKeyPath, sValueName);
    }
};

namespace record_test {

// Every live field of a record, in list order, is the owed field (tag, and
// indicators with text) at its place, and there are as many as owed.
inline void ExpectFieldsAsOwed(Utf8MarcRecordClass& record, const std::vector<std::pair<std::string, std::string>>& owed) {
    // `loaded` counts every live field the walk visits, and `same` counts those that match the
    // owed entry at the same place.
    size_t loaded = 0, same = 0;
    // The `loaded < owed.size()` test keeps a record with more fields than owed from indexing past
    // the end of `owed`. A control field is compared by its text alone; any other field is
    // compared as its indicators followed by its text. For example, a 245 with indicators "10" and
    // text "\x1FaT" matches the pair ("245", "10\x1FaT").
    for (bool more = record.FldMoveFirst(true); more; more = record.FldMoveNext(true), ++loaded)
        same += loaded < owed.size() && record.FldTag() == owed[loaded].first &&
                (record.FldIsControl() ? "" : record.FldInd()) + record.FldText() == owed[loaded].second;
    // The two checks fail for different reasons: the first when the counts differ, the second when
    // some field is out of place or has other text.
    EXPECT_EQ(loaded, owed.size());
    // Because `same` only grows while `loaded` is below the owed count, equal counts together with
    // this check mean every field matches in order.
    EXPECT_EQ(same, owed.size());
}

// $ in a test text stands for the subfield delimiter.
inline std::string D(std::string s) {
    // Every '$' is replaced, so a test text cannot hold a literal dollar sign. D("$aT") gives
    // "\x1FaT". The argument is taken by value and the changed copy is returned.
    for (char& c : s)
        if (c == '$') c = '\x1F';
    return s;
}

// A UTF-8 record and an 8-bit (MARC-8) record.
class TwoRecords : public ::testing::Test {
protected:
    // Setting the output character set to "M" is what makes `marc8` the MARC-8 record, while
    // `utf8` keeps its default settings. Each test gets both records new from this constructor.
    TwoRecords() { marc8.CharacterSetOut("M"); }
    Utf8MarcRecordClass utf8;
    Utf8MarcRecordClass marc8;
};

}  // namespace record_test
