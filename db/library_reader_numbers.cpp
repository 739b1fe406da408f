// VgerReaderClass7: searches by call number (holdings or the bibliographic
// index) with the table of call-number types, by standard number (LCCN, ISBN,
// ISSN and the like, bibliographic or authority index), by item barcode and
// by electronic link. Every value placed between apostrophes goes through
// SqlQuoted, so a value that holds an apostrophe cannot end its literal.
// In a truncated search (LIKE) a "%" or "_" of the value stays a wildcard.
//
// A call number is compared as given (native) or in its normal form from the
// record object, in MFHD_MASTER or in BIB_INDEX (type "0", "1", "2" or "3"
// gives the index code 0500, 0820, 0600 or 0700; any other type every code
// beginning with 0). The table of call-number types is read once from
// CALL_NO_TYPE; when that query cannot run, the six built-in rows serve. The
// let of CallNumberType looks the value up in the table (a code, or a source
// code), then reads "7" and a source code through the table (a failed one
// raises, and PendingSourceCode_ keeps it for the get), then the word rule.
// The standard-number searches take their INDEX_CODE value or list from
// IndexCodesForStandardNumber.

#include <algorithm>
#include <array>

#include "common/raised_error.h"
#include "common/runtime.h"
#include "db/library_reader.h"
#include "db/library_reader_frame.h"
#include "db/sql_text.h"
#include "marc/record/marc_record.h"

namespace {

// The rows used when the database's CALL_NO_TYPE table cannot be read.
constexpr std::array<std::pair<const char*, const char*>, 6> kBuiltInCallNumberTypes{{
    {"0", "lcc"}, {"1", "ddc"}, {"2", "nlm"}, {"3", "sudocs"}, {"8", "z"}, {"c", "cacodoc"}}};

// Number of rows AppendCallNumberType adds when CallNumberTypes is full: capacity 0 grows to 5 on
// the first row, and to 10 on the sixth.
constexpr int16_t kCallNumberTypeGrowth = 5;

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The type code that a word gives by its first character; "" when none does
// ("7" is looked up by the caller).
std::string CallNumberTypeFromWord(const std::string& u) {
    // The caller upper-cases the word and rejects an empty value first, so u[0] exists. For 'N',
    // "NAL" or any word holding "AGR" gives "n", and "NLM" gives "2". For 'C', a word not starting
    // with "CAM" gives "c"; "CAM ME" gives "b", "CAM DE" gives "g", and "CAMX" gives "m".
    switch (u[0]) {
        case '0': case 'L': return "0";
        case '1': case 'D': return "1";
        case '2': return "2";
        case 'N': return (Contains(u, "AGR") || u == "NAL") ? "n" : "2";
        case '3': case 'S': return "3";
        case 'C':
            if (u.rfind("CAM", 0) != 0) return "c";
            if (Contains(u, " MA")) return "m";
            if (Contains(u, " ME")) return "b";
            if (Contains(u, " DE")) return "g";
            return "m";
        case 'M': return "m";
        case 'U': return "u";
        case 'Y': return "y";
        case '8': case 'O': return "8";
        case '*': case 'A': return "*";
        default: return "";
    }
}

// The bibliographic index code of a call-number type; "" for the types
// searched under every index code that begins with 0.
std::string CallNumberIndexCode(const std::string& type) {
    // SearchCallNumber turns an empty result into INDEX_CODE LIKE '0%'. Type "8" therefore
    // searches every 0-prefixed code, while type "1" searches only '0820'.
    if (type == "0") return "0500";
    if (type == "1") return "0820";
    if (type == "2") return "0600";
    if (type == "3") return "0700";
    return "";
}

// Reads the first three characters without a length check. StandardNumberTag tests the size before
// it calls this, and the || order keeps "20" from reaching it.
bool IsThreeDigitStart(const std::string& s) {
    return std::all_of(s.begin(), s.begin() + 3, rt::IsAsciiDigit);
}

// An index-code list "('010A', '010Z')" with each code quoted.
std::string CodeList(std::initializer_list<const char*> codes) {
    // The separator is added only once the list holds more than the "(" it starts with. So
    // {"010A", "010Z"} gives "(" + quoted 010A + ", " + quoted 010Z + ")".
    std::string list = "(";
    for (const char* code : codes) {
        if (list.size() > 1) list += ", ";
        list += SqlQuoted(code);
    }
    return list + ")";
}

// The "', '" separator appears only in CodeList output with two or more codes. A bare single code
// such as "019A" tests false, and RunStandardNumberSearch then compares it with = after quoting
// it.
bool IsCodeList(const std::string& codes) { return codes.find("', '") != std::string::npos; }

}  // namespace

// ---- call-number types ----

const VgerReaderClass7::CallNumberTypeEntry& VgerReaderClass7::CallNumberTypeAt(int16_t iRow) const {
    // Rows are numbered from 1 for callers but stored from 0, so row 1 is CallNumberTypes[0].
    if (iRow < 1 || iRow > CallNumberTypeCount_) RaiseRuntimeError(ErrorNumber::SubscriptOutOfRange);
    return CallNumberTypes[static_cast<size_t>(iRow - 1)];
}

// The table grows by five rows when full; a growth past 32,767 rows overflows.
void VgerReaderClass7::AppendCallNumberType(const CallNumberTypeEntry& entry) {
    // CallNumberTypeCount_ counts filled rows while the vector's size is the capacity. After a
    // resize, the slots past the count hold default entries until they are written.
    if (CallNumberTypeCount_ >= static_cast<int16_t>(CallNumberTypes.size())) {
        const int16_t capacity = rt::ToInt16(static_cast<int64_t>(CallNumberTypes.size()) + kCallNumberTypeGrowth);
        CallNumberTypes.resize(static_cast<size_t>(capacity));
    }
    // The new row goes at the 0-based index equal to the old count, so it becomes row count+1 in
    // CallNumberTypeAt's numbering.
    CallNumberTypes[static_cast<size_t>(CallNumberTypeCount_)] = entry;
    ++CallNumberTypeCount_;
}

// The CallNumberType setter calls this lazily. It fills the table from CALL_NO_TYPE, or from the
// built-in rows when the query throws on execution. Only that execution sits inside the try; a
// throw while reading rows leaves CallNumberTypesLoaded_ false, so the next setter call loads
// again.
void VgerReaderClass7::LoadCallNumberTypes() {
    CheckConnection();
    if (!DatabaseTestedForUnicode_) TestDatabaseForUnicode();
    RetrievalFrame frame(*this);
    auto session = SessionPtr();
    // Rows a failed load left are read again from the first; the table is marked loaded last.
    CallNumberTypes.clear();
    CallNumberTypeCount_ = 0;
    bool readable = true;
    try {
        session->MyExecuteSQL("SELECT CALL_NO_TYPE, CALL_NO_CODE FROM " + TableNamePrefix_ + "CALL_NO_TYPE",
                              session->RetrieveStatement(), false);
    } catch (const std::exception&) {
        readable = false;
    }
    if (readable) {
        session->ResultSetColumns(2);
        // Rows are read until column 1 comes back empty; that empty code is what ends the load.
        for (;;) {
            session->RealNextRow(session->RetrieveStatement());
            const std::string code = CurrentRow(1, -1);
            if (code.empty()) break;
            // Only the first character of CALL_NO_TYPE is kept. This matches the setter, which
            // compares one-character values against Code.
            AppendCallNumberType({code.substr(0, 1), CurrentRow(2, -1)});
        }
    } else {
        CallNumberTypes.clear();
        CallNumberTypeCount_ = 0;
        // With the six built-in rows, the setter can still resolve "lcc", "0" or "7nlm" when the
        // database table cannot be queried.
        for (const auto& [code, source] : kBuiltInCallNumberTypes) AppendCallNumberType({code, source});
    }
    frame.Close();
    CallNumberTypesLoaded_ = true;
}

// A pending source code takes precedence. After the setter raised on "7xyz", the getter returns
// "7xyz" while CallNumberTypeCode_ still holds its earlier value.
std::string VgerReaderClass7::CallNumberType() const {
    if (!PendingSourceCode_.empty()) return "7" + PendingSourceCode_;
    return CallNumberTypeCode_;
}

void VgerReaderClass7::CallNumberType(const std::string& vNewValue) {
    // This empty check comes before any u[0] access below.
    if (vNewValue.empty()) RaiseReaderError(ReaderErrorCode::InvalidCallNumberType);
    PendingSourceCode_.clear();
    if (!CallNumberTypesLoaded_) LoadCallNumberTypes();
    // A one-character value is matched against Code and a longer one against SourceCode, so "1"
    // and "ddc" both select code "1". The comparison is exact, so "DDC" misses here and reaches
    // the word rule, where 'D' also gives "1".
    const bool byCode = vNewValue.size() == 1;
    for (int16_t row = 0; row < CallNumberTypeCount_; ++row) {
        const CallNumberTypeEntry& entry = CallNumberTypes[static_cast<size_t>(row)];
        if ((byCode ? entry.Code : entry.SourceCode) == vNewValue) {
            CallNumberTypeCode_ = entry.Code;
            return;
        }
    }
    const std::string u = rt::UCase(vNewValue);
    // "7" followed by a source code is resolved through the table's sources after lower-casing:
    // "7NLM" becomes "nlm", which matches row ("2", "nlm") and sets code "2".
    if (u[0] == '7') {
        const std::string source = rt::LCase(vNewValue.substr(1));
        for (int16_t row = 0; row < CallNumberTypeCount_; ++row) {
            const CallNumberTypeEntry& entry = CallNumberTypes[static_cast<size_t>(row)];
            if (entry.SourceCode == source) {
                CallNumberTypeCode_ = entry.Code;
                return;
            }
        }
        // PendingSourceCode_ is set before the raise, so the failed value stays visible through
        // the getter.
        PendingSourceCode_ = source;
        RaiseReaderError(ReaderErrorCode::InvalidCallNumberType);
    }
    // The last resort is the first-character rule, for example "LC" gives "0". An unknown first
    // character raises and leaves CallNumberTypeCode_ unchanged.
    const std::string code = CallNumberTypeFromWord(u);
    if (code.empty()) RaiseReaderError(ReaderErrorCode::InvalidCallNumberType);
    CallNumberTypeCode_ = code;
}

// ---- call-number search ----

void VgerReaderClass7::SearchCallNumber(const std::string& sCallNumbertype, const std::string& sCallNumber,
                                        int16_t& iResultSet, bool bCallNumberIsTruncated,
                                        bool bSearchCallNumberNative, bool bTrimSpacesFromNormalizedCallNumber,
                                        bool bSearchBibIndexInsteadOfMfhdMaster) {
    IsRetrieval(false);
    // The caller's result-set number is kept before later calls can write iResultSet.
    const int16_t passed = iResultSet;
    if (!sCallNumbertype.empty()) CallNumberType(sCallNumbertype);
    if (!sCallNumber.empty()) CallNumber_ = sCallNumber;
    // The three flags are stored only when a new type or number is given. A call with both empty
    // repeats the stored search with the flags of the earlier call.
    if (!sCallNumbertype.empty() || !sCallNumber.empty()) {
        CallNumberIsTruncated_ = bCallNumberIsTruncated;
        SearchCallNumberNative_ = bSearchCallNumberNative;
        TrimSpacesFromNormalizedCallNumber_ = bTrimSpacesFromNormalizedCallNumber;
    }
    // This is computed from the raw number before normalization, because the RTrim at the
    // normalization step would drop a trailing blank. For "QA 76 " with trimming off, one blank is
    // added back after normalizing.
    const bool keepBlank = !CallNumber_.empty() && CallNumber_.back() == ' ' && !TrimSpacesFromNormalizedCallNumber_;
    UseResultSetArgument(passed);
    if (CallNumber_.empty()) RaiseReaderError(ReaderErrorCode::NoCallNumber);
    // The getter is used, so a pending "7" source code also counts as a type here.
    if (CallNumberType().empty()) RaiseReaderError(ReaderErrorCode::NoCallNumberType);
    PrepareSearchSet({{SearchConnectionStep::TestConnectionData, SearchConnectionStep::CheckConnection,
                       SearchConnectionStep::MyCheckVoyagerConnection, SearchConnectionStep::TestDatabaseForUnicode},
                      true,
                      std::nullopt});
    const std::string type = CallNumberType();
    std::string compared;
    if (SearchCallNumberNative_) {
        compared = CallNumber_;
    } else {
        // Normalization depends on the type, which is why the type is resolved first.
        compared = rt::RTrim(MarcRecord().NormalizeCallNumber(CallNumber_, type));
        if (keepBlank) compared += ' ';
    }
    // In a native search this holds the number exactly as given.
    CallNumberNormalized_ = compared;
    if (!SearchCallNumberNative_ && compared.empty()) RaiseReaderError(ReaderErrorCode::NoNormalizedCallNumber);

    // For a truncated search, "%" is appended before quoting: compared "QA76" gives LIKE with a
    // quoted QA76%. A non-truncated search uses = with the quoted value.
    const std::string value = SqlQuoted(CallNumberIsTruncated_ ? compared + "%" : compared);
    const char* op = CallNumberIsTruncated_ ? " LIKE " : " = ";
    std::string sql;
    // In BIB_INDEX, type "*" also falls to INDEX_CODE LIKE '0%', because CallNumberIndexCode has
    // no code for it.
    if (bSearchBibIndexInsteadOfMfhdMaster) {
        const std::string indexCode = CallNumberIndexCode(type);
        sql = "SELECT BIB_ID, INDEX_CODE, RAWTOHEX(DISPLAY_HEADING), NORMAL_HEADING FROM " + TableNamePrefix_ +
              "BIB_INDEX WHERE " + (SearchCallNumberNative_ ? "DISPLAY_HEADING" : "NORMAL_HEADING") + op + value +
              (indexCode.empty() ? " AND INDEX_CODE LIKE '0%'" : " AND INDEX_CODE = " + SqlQuoted(indexCode));
    } else {
        // In MFHD_MASTER, type "*" drops the CALL_NO_TYPE condition, so holdings of every type
        // match.
        sql = "SELECT MFHD_ID, CALL_NO_TYPE, RAWTOHEX(DISPLAY_CALL_NO), NORMALIZED_CALL_NO FROM " + TableNamePrefix_ +
              "MFHD_MASTER WHERE " + (SearchCallNumberNative_ ? "DISPLAY_CALL_NO" : "NORMALIZED_CALL_NO") + op +
              value + (type == "*" ? "" : " AND CALL_NO_TYPE = " + SqlQuoted(type));
    }
    RunSearchStatement(sql, passed, iResultSet, SearchTypeCallNumber);
}

// ---- standard numbers ----

void VgerReaderClass7::StandardNumberTag(const std::string& vNewValue) {
    // The size is checked before IsThreeDigitStart so that three characters exist. "020" and
    // "020A" pass; "20" and "02A" raise. A fourth character is not checked.
    if ((vNewValue.size() != 3 && vNewValue.size() != 4) || !IsThreeDigitStart(vNewValue))
        RaiseReaderError(ReaderErrorCode::InvalidStandardNumberTag);
    StandardNumberTag_ = vNewValue;
}

void VgerReaderClass7::StandardNumberSubfieldCode(const std::string& vNewValue) {
    // "*" is accepted here; IndexCodesForStandardNumber reads it as every subfield of the tag. The
    // code is stored lower-cased.
    static const std::string allowed = "abcdefghijklmnopqrstuvwxyz0123456789*";
    const std::string code = rt::LCase(vNewValue);
    if (code.size() != 1 || allowed.find(code[0]) == std::string::npos)
        RaiseReaderError(ReaderErrorCode::InvalidStandardNumberSubfieldCode);
    StandardNumberSubfieldCode_ = code;
}

// A four-character tag is an index code given directly; a list comes back in
// parentheses with each code quoted, one code bare (its caller quotes it).
std::string VgerReaderClass7::IndexCodesForStandardNumber(const std::string& sRecordType, const std::string& sTag,
                                                          const std::string& sSubfieldCode) {
    // A four-character tag is used as the index code, and the subfield code is ignored.
    if (sTag.size() == 4) return sTag;
    // The subfield code is checked before the tag length, so a bad subfield code raises first.
    if (sSubfieldCode.size() != 1) RaiseReaderError(ReaderErrorCode::InvalidSubfieldCode);
    if (sTag.size() != 3) RaiseReaderError(ReaderErrorCode::InvalidTag);
    const bool all = sSubfieldCode == "*";
    if (sRecordType == "A") {
        if (!all) {
            // Tag "010" with "z" gives "A10Z". Only the three listed codes are accepted; anything
            // else falls to the raise below.
            const std::string code = "A" + sTag.substr(1, 2) + rt::UCase(sSubfieldCode);
            if (code == "A10A" || code == "A10Z" || code == "A35A") return code;
        } else if (sTag == "010") {
            return CodeList({"A10A", "A10Z"});
        } else if (sTag == "035") {
            return "A35A";
        }
        // Every other authority combination ends here, including "*" with a tag other than 010 or
        // 035.
        RaiseReaderError(ReaderErrorCode::InvalidTagAndSubfieldCode);
    }
    // A single bibliographic subfield is joined to any three-character tag without checking the
    // tag: "020" with "a" gives "020A".
    if (!all) return sTag + rt::UCase(sSubfieldCode);
    if (sTag == "010") return CodeList({"010A", "010Z"});
    if (sTag == "019") return "019A";
    if (sTag == "020") return CodeList({"020A", "020Z"});
    if (sTag == "022") return CodeList({"022A", "022Y", "022Z"});
    if (sTag == "024") return CodeList({"024A", "024Z"});
    if (sTag == "028") return "028A";
    if (sTag == "035") return CodeList({"035A", "035Z", "0359"});
    RaiseReaderError(ReaderErrorCode::InvalidStandardNumberCombination);
}

void VgerReaderClass7::SearchStandardNumber(const std::string& sRecordType, const std::string& sStandardNumberTag,
                                            const std::string& sStandardNumberSubfieldCode,
                                            const std::string& sStandardNumberText, int16_t& iResultSet,
                                            bool bStandardNumberIsTruncated, bool bDoNotNormalizeStandardNumber) {
    IsRetrieval(false);
    const int16_t passed = iResultSet;
    // The first character of the trimmed type is upper-cased, so " bib" gives "B" and means a
    // bibliographic search. An empty type gives "" and raises.
    const std::string r = rt::UCase(rt::Trim(sRecordType).substr(0, 1));
    StandardNumberKind kind;
    if (r == "A") {
        kind = StandardNumberKind::Authority;
    } else if (r.size() == 1 && std::string("BDFMPSU").find(r[0]) != std::string::npos) {
        kind = StandardNumberKind::Bibliographic;
    } else {
        RaiseReaderError(ReaderErrorCode::UnrecognizedRecordType);
    }
    // As in SearchCallNumber, the flags change only when a tag, subfield code or number is given.
    bool stored = false;
    if (!sStandardNumberTag.empty()) {
        StandardNumberTag(sStandardNumberTag);
        stored = true;
    }
    if (!sStandardNumberSubfieldCode.empty()) {
        StandardNumberSubfieldCode(sStandardNumberSubfieldCode);
        stored = true;
    }
    if (!sStandardNumberText.empty()) {
        StandardNumber_ = sStandardNumberText;
        stored = true;
    }
    if (stored) {
        StandardNumberIsTruncated_ = bStandardNumberIsTruncated;
        DoNotNormalizeStandardNumber_ = bDoNotNormalizeStandardNumber;
    }
    // Index codes are rebuilt from the stored tag and subfield on each call, so an invalid pair
    // raises before the result-set argument is used.
    StandardNumberIndexCodes_ = IndexCodesForStandardNumber(kind == StandardNumberKind::Authority ? "A" : "B",
                                                            StandardNumberTag_, StandardNumberSubfieldCode_);
    UseResultSetArgument(passed);
    if (StandardNumber_.empty()) RaiseReaderError(ReaderErrorCode::NoStandardNumber);
    TestConnectionData();
    CheckConnection();
    RunStandardNumberSearch(StandardNumber_, StandardNumberIndexCodes_, kind, passed, iResultSet);
}

void VgerReaderClass7::RunStandardNumberSearch(const std::string& sNumber, const std::string& sIndexCodes,
                                               StandardNumberKind kind, int16_t iResultSetAsPassed,
                                               int16_t& iResultSet) {
    IsRetrieval(false);
    // Normalization uses the stored tag, which may be a four-character index code given directly.
    const std::string compared =
        DoNotNormalizeStandardNumber_ ? sNumber : MarcRecord().NormalizeStandardNumber(StandardNumberTag_, sNumber);
    StandardNumberNormalized_ = compared;
    if (compared.empty()) RaiseReaderError(ReaderErrorCode::NoStanadrdNumber);
    PrepareSearchSet({{SearchConnectionStep::CheckConnection, SearchConnectionStep::MyCheckVoyagerConnection,
                       SearchConnectionStep::TestDatabaseForUnicode},
                      false,
                      SearchTypeStandardNumber});
    const bool authority = kind == StandardNumberKind::Authority;
    // For an authority search on ('A10A', 'A10Z') without truncation, the statement reads
    // AUTH_INDEX WHERE NORMAL_HEADING = the quoted number AND INDEX_CODE IN ('A10A', 'A10Z'). A
    // bare "019A" becomes INDEX_CODE = '019A'.
    std::string sql = std::string("SELECT ") + (authority ? "AUTH_ID" : "BIB_ID") +
                      ", INDEX_CODE, RAWTOHEX(DISPLAY_HEADING), NORMAL_HEADING FROM " + TableNamePrefix_ +
                      (authority ? "AUTH_INDEX" : "BIB_INDEX") + " WHERE NORMAL_HEADING" +
                      (StandardNumberIsTruncated_ ? " LIKE " + SqlQuoted(compared + "%") : " = " + SqlQuoted(compared)) +
                      " AND INDEX_CODE" + (IsCodeList(sIndexCodes) ? " IN " + sIndexCodes : " = " + SqlQuoted(sIndexCodes));
    // The search type is already set on the set by PrepareSearchSet above, so none is passed here.
    RunSearchStatement(sql, iResultSetAsPassed, iResultSet);
}

void VgerReaderClass7::SearchAuthStandardNumber(const std::string& sStandardNumberTag,
                                                const std::string& sStandardNumberSubfieldCode,
                                                const std::string& sStandardNumber, int16_t& iResultSet,
                                                const VariantFlag& bStandardNumberIsTruncated,
                                                const VariantFlag& bDoNotNormalizeStandardNumber) {
    // A bool is used as it is, an integer counts as true when nonzero (1 gives true, 0 false), and
    // a string goes through rt::CBool.
    auto toFlag = [](const VariantFlag& v) {
        if (const bool* b = std::get_if<bool>(&v)) return *b;
        if (const int32_t* n = std::get_if<int32_t>(&v)) return *n != 0;
        return rt::CBool(std::get<std::string>(v));
    };
    const bool truncated = toFlag(bStandardNumberIsTruncated);
    const bool notNormalized = toFlag(bDoNotNormalizeStandardNumber);
    SearchStandardNumber("A", sStandardNumberTag, sStandardNumberSubfieldCode, sStandardNumber, iResultSet, truncated,
                         notNormalized);
}

void VgerReaderClass7::SearchBibStandardNumber(const std::string& sStandardNumberTag,
                                               const std::string& sStandardNumberSubfieldCode,
                                               const std::string& sStandardNumber, int16_t& iResultSet,
                                               bool bStandardNumberIsTruncated, bool bDoNotNormalizeStandardNumber) {
    // "B" maps to StandardNumberKind::Bibliographic in SearchStandardNumber.
    SearchStandardNumber("B", sStandardNumberTag, sStandardNumberSubfieldCode, sStandardNumber, iResultSet,
                         bStandardNumberIsTruncated, bDoNotNormalizeStandardNumber);
}

// ---- barcodes and links ----

// The set gets the plain search type, so that a reused set's column changes
// (a status cut short, a date read as hexadecimal) do not apply to these rows.
void VgerReaderClass7::SearchItemBarcode(const std::string& sItemBarcode, int16_t& iResultSet) {
    IsRetrieval(false);
    const int16_t passed = iResultSet;
    TestConnectionData();
    // With an empty argument the barcode stored from an earlier call is searched again; with no
    // stored barcode either, the search raises.
    if (!sItemBarcode.empty()) ItemBarcode(sItemBarcode);
    UseResultSetArgument(passed);
    if (Item.Barcode.empty()) RaiseReaderError(ReaderErrorCode::NoItemBarcode);
    PrepareSearchSet({{SearchConnectionStep::CheckConnection, SearchConnectionStep::MyCheckVoyagerConnection,
                       SearchConnectionStep::TestDatabaseForUnicode},
                      true,
                      SearchTypeSql});
    RunSearchStatement("SELECT ITEM_ID, BARCODE_STATUS FROM " + Tables.ITEM_BARCODE +
                           " WHERE ITEM_BARCODE = " + SqlQuoted(Item.Barcode),
                       passed, iResultSet);
}

void VgerReaderClass7::SearchBarcodesForItem(const std::string& sItemID, int16_t& iResultSet) {
    IsRetrieval(false);
    const int16_t passed = iResultSet;
    // An empty id reuses Item.RecordNumber from an earlier call, and raises only when that is
    // empty too.
    if (sItemID.empty()) {
        if (Item.RecordNumber.empty()) RaiseReaderError(ReaderErrorCode::NoItemRecordNumberForBarcodes);
    } else {
        ItemRecordNumber(sItemID);
    }
    TestConnectionData();
    UseResultSetArgument(passed);
    PrepareSearchSet({{SearchConnectionStep::CheckConnection, SearchConnectionStep::TestDatabaseForUnicode,
                       SearchConnectionStep::MyCheckVoyagerConnection},
                      true,
                      SearchTypeSql});
    // The item id goes in through SqlNumberText, not SqlQuoted, so it is not placed between
    // apostrophes.
    RunSearchStatement("SELECT ITEM_BARCODE, BARCODE_STATUS, BARCODE_STATUS_DATE FROM " + Tables.ITEM_BARCODE +
                           " WHERE ITEM_ID = " + SqlNumberText(Item.RecordNumber),
                       passed, iResultSet);
}

// DISTINCT: the database engines agree on it for unduplicated rows.
void VgerReaderClass7::SearchUrl(const std::string& sURL, int16_t& iResultSet, const bool& bIsTruncated) {
    // The URL is checked before the result-set argument is used or the connection is touched.
    if (sURL.empty()) RaiseReaderError(ReaderErrorCode::NoURL);
    const int16_t passed = iResultSet;
    UseResultSetArgument(passed);
    // For a truncated search, "%" is appended before quoting, so any link starting with sURL
    // matches.
    const std::string sql = "SELECT DISTINCT RECORD_ID, RECORD_TYPE, LINK FROM " + TableNamePrefix_ +
                            "ELINK_INDEX WHERE LINK" +
                            (bIsTruncated ? " LIKE " + SqlQuoted(sURL + "%") : " = " + SqlQuoted(sURL));
    PrepareSearchSet({{SearchConnectionStep::CheckConnection, SearchConnectionStep::MyCheckVoyagerConnection},
                      true,
                      SearchTypeSql});
    RunSearchStatement(sql, passed, iResultSet, std::nullopt, true);
}
