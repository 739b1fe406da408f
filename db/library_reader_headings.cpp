// VgerReaderClass7: heading and subdivision searches. Each checks its
// arguments, builds one statement and runs it on a result set tagged with its
// search type; the caller fetches the rows. Every value placed between
// apostrophes goes through SqlQuoted; the ids placed bare are digits only.
//
// The caller's text is decomposed before it is normalized, so precomposed and
// decomposed input search the same normal form (the stored forms are made
// from decomposed text). A bibliographic heading is the field normal form of
// format "B", cut to 150 octets; a heading or subdivision that of format "A",
// tag 100, with a placeholder for an empty one, and a normal form holding
// non-Latin script is sent as CHR(n) per octet. A tag or category that
// selects no INDEX_CODE list keeps the last one; with none yet, the search
// raises before anything changes.

#include <string_view>

#include "db/library_reader.h"
#include "db/sql_text.h"
#include "marc/record/marc_record.h"

namespace {

// The INDEX_CODE lists of the heading kinds.
constexpr std::string_view PersonalNameCodes = "('100H', '400H', '600H', '700H', '800H')";
// Each list is already a parenthesized SQL list of quoted codes. SearchBibHeading pastes it as it
// stands after " AND INDEX_CODE IN ", so each entry must keep its apostrophes and the list its
// parentheses.
constexpr std::string_view CorporateNameCodes =
    "('110H', '111H', '410H', '411H', '610H', '611H', '651H', '710H', '711H', '810H', '811H')";
constexpr std::string_view TitleCodes =
    "('2100', '2110', '2120', '2140', '2220', '2400', '2450', '2460', '2470', '7400', '7600', '7620', '7670', "
    "'7720', '7730', '7800', '7850')";
// SetBibIndexCodes chooses this list for kinds starting with U, 4 or 8 and for "SERIES". Category
// "3", tags such as "130", "440" or "830", and the words "series" and "uniform" all end here.
constexpr std::string_view UniformTitleAndSeriesCodes =
    "('1300', '2400', '400H', '410H', '411H', '4400', '630H', '7300', '800H', '810H', '811H', '8300')";
// Chosen for kinds starting with 6, or with S when the next letter is not E: "subject" and tags
// such as "600" or "650".
constexpr std::string_view SubjectCodes =
    "('600H', '610H', '611H', '630H', '6500', '6501', '6502', '6503', '6504', '6505', '6506', '6507', '651H', "
    "'654H', '655H')";

// Searched when a heading search is given no heading or one whose normal form is empty.
constexpr std::string_view HeadingPlaceholder = "3 4 X X X 1 7 9 x x x";

// Counted in octets, so the cut in SearchBibHeading can land inside a multi-octet character and
// leave a lead octet last.
constexpr size_t MaxBibNormalLength = 150;

// The heading kind a tag, category digit or category word selects; "" when it selects none.
std::string KindForTagOrCategory(const std::string& sValue) {
    // A single character is read only as a category digit: "1" gives personal, "2" corporate and
    // "3" uniform. Any other single character, such as "5", selects nothing.
    if (sValue.size() == 1) {
        if (sValue == "1") return "personal";
        if (sValue == "2") return "c";
        if (sValue == "3") return "u";
        return "";
    }
    // The caller has already raised on an empty value, so index 0 is a real character. The
    // first-digit tests below win over every word.
    const char first = sValue[0];
    // Only a lowercase 't' matches here. "TITLE" is none of the words below and ends in "LE", so
    // "title" selects titles while "TITLE" selects nothing.
    if (first == '2' || first == 't') return "ti";
    // "440" and "830" select series and "650" selects subject. A word such as "Subject" fails
    // these tests and is caught by the uppercase comparison below.
    if (first == '4' || first == '8') return "series";
    if (first == '6') return "subject";
    // Words are compared without regard to case, so "Subject", "conference" and "Uniform title"
    // match here.
    const std::string upper = rt::UCase(sValue);
    if (upper == "SERIES") return "series";
    if (upper == "SUBJECT") return "subject";
    if (upper == "PERSONAL") return "personal";
    if (upper == "CORPORATE" || upper == "CONFERENCE") return "c";
    if (upper == "UNIFORM" || upper == "UNIFORM TITLE") return "u";
    // The value has at least two characters here, since single ones returned above. Any other tag
    // is judged by its last two characters: "100" and "700" give personal, "110" and "151"
    // corporate, "130" and "730" uniform, "740" and "X45" titles.
    const std::string last = sValue.substr(sValue.size() - 2);
    if (last == "00") return "personal";
    if (last == "10" || last == "11" || last == "51") return "c";
    if (last == "30") return "u";
    if (last == "40" || last == "45") return "ti";
    // "999" ends in "99" and selects nothing, so SearchBibHeading keeps its previous list.
    return "";
}

// An empty string passes, so CheckId tests for empty first. Only ASCII digits count: " 1", "-1"
// and "1a" fail, while "0012" passes and is sent with its zeros.
bool IsDecimalDigits(const std::string& s) {
    return s.find_first_not_of("0123456789") == std::string::npos;
}

// Raises the missing code for "" and the non-numeric code for text holding any non-digit. The ids
// that pass are pasted into statements without quotes.
void CheckId(const std::string& sId, const ReaderError& missing, const ReaderError& notNumeric) {
    if (sId.empty()) RaiseReaderError(missing);
    if (!IsDecimalDigits(sId)) RaiseReaderError(notNumeric);
}

// Each octet as CHR(n), joined by " || ".
std::string ChrForm(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i > 0) out += " || ";
        // The cast keeps octets at or above 0x80 positive: an octet of 0xD0 gives CHR(208), not a
        // negative number. For example, "AB" becomes "CHR(65) || CHR(66)".
        out += "CHR(" + std::to_string(static_cast<unsigned char>(s[i])) + ")";
    }
    return out;
}

// Applied to the caller's raw text, not to the normal form. "Smith " normalizes to "SMITH", yet a
// truncated search sends 'SMITH %', so a blank must follow the word in any match.
bool EndsInBlank(const std::string& s) { return !s.empty() && s.back() == ' '; }

// " AND COLUMN IN (...)" or " AND COLUMN = '...'" for codes other than "" and "*"; "" otherwise.
std::string CodeClause(const std::string& sColumn, const std::string& sCodes) {
    // Both "" and "*" place no limit on the column.
    if (sCodes.empty() || sCodes == "*") return "";
    const std::string list = VgerReaderClass7::CodesToSqlList(sCodes);
    // More than one code yields a parenthesized list and IN; one code yields "= 'A'". A single
    // apostrophe code becomes '''', which has no ", ", so it takes "=".
    return " AND " + sColumn + (list.find(", ") != std::string::npos ? " IN " : " = ") + list;
}

// The heading searches connect, give the set its type, close its cursor and run.
VgerReaderClass7::SearchPreparation HeadingSearchPreparation(int16_t searchType) {
    using Step = VgerReaderClass7::SearchConnectionStep;
    return {{Step::CheckConnection, Step::MyCheckVoyagerConnection}, true, searchType};
}

}  // namespace

// Rejects only "". SearchBibHeading calls this only with a non-empty heading, so an empty heading
// argument there leaves the stored heading in place.
void VgerReaderClass7::BibHeading(const std::string& vNewValue) {
    if (vNewValue.empty()) RaiseReaderError(ReaderErrorCode::InvalidBibHeading);
    BibHeading_ = vNewValue;
}

std::string VgerReaderClass7::CodesToSqlList(const std::string& sCodes) {
    // Each character is one code, quoted on its own: "AB" gives "('A', 'B')", "A" gives "'A'" with
    // no parentheses, and "" gives "".
    std::string list;
    for (size_t i = 0; i < sCodes.size(); ++i) {
        if (i > 0) list += ", ";
        list += SqlQuoted(std::string(1, sCodes[i]));
    }
    if (sCodes.size() > 1) list = "(" + list + ")";
    return list;
}

void VgerReaderClass7::SetBibIndexCodes(const std::string& sKind) {
    // Takes the kinds KindForTagOrCategory returns ("personal", "c", "u", "ti", "series",
    // "subject") as well as words. Only the first one or two characters matter.
    const std::string kind = rt::Trim(rt::UCase(sKind));
    // Titles is the default: "ti", a blank kind and any first character not tested below all
    // select it.
    std::string_view list = TitleCodes;
    if (!kind.empty()) {
        const char first = kind[0];
        if (first == 'C') {
            list = CorporateNameCodes;
        } else if (first == 'P') {
            list = PersonalNameCodes;
        } else if (first == 'U' || first == '4' || first == '8') {
            list = UniformTitleAndSeriesCodes;
        } else if (first == 'S' || first == '6') {
            // "SERIES" (S then E) selects the uniform title and series list; "SUBJECT" and
            // anything starting with 6 select subjects.
            list = kind.size() > 1 && kind[1] == 'E' ? UniformTitleAndSeriesCodes : SubjectCodes;
        }
    }
    // Kept on the reader across searches: a later search whose tag selects nothing reuses this
    // list.
    BibIndexCodes_ = std::string(list);
}

std::string VgerReaderClass7::NormalizeSearchText(const std::string& sFormat, const std::string& sTag,
                                                  const std::string& sIndicators, const std::string& sText) {
    // Precomposed letters would lose their base letter in the normal form: the
    // stored normal forms are made from decomposed text.
    bool changed = false;
    // The flag telling whether anything was decomposed is not consulted. The decomposed text is
    // normalized either way, so precomposed and decomposed input give one normal form.
    const std::string decomposed = MarcRecord().DecomposeUnicodeCharactersInString(sText, changed);
    std::string scratch;
    // The second output of the normalization is not used; only the returned normal form is.
    return MarcRecord().NormalizeWholeField("V", sFormat, sTag, sIndicators, decomposed, scratch);
}

void VgerReaderClass7::SearchBibHeading(const std::string& sBibliographicTagOrCategory,
                                        const std::string& sBibliographicIndicators,
                                        const std::string& sBibliographicHeading, int16_t& iResultSet,
                                        bool bBibHeadingIsTruncated) {
    // Holds the caller's set argument. RunSearch gets both this copy and the reference that
    // receives the set number.
    const int16_t passed = iResultSet;
    IsRetrieval(false);
    // Checked before KindForTagOrCategory, which reads the first character.
    if (sBibliographicTagOrCategory.empty()) RaiseReaderError(ReaderErrorCode::NoBibliographicTag);
    const std::string kind = KindForTagOrCategory(sBibliographicTagOrCategory);
    // A tag that selects a list replaces BibIndexCodes_ at once. A search that later raises on
    // missing indicators or heading has still changed the list.
    if (!kind.empty()) {
        SetBibIndexCodes(kind);
    } else if (BibIndexCodes_.empty()) {
        // No list to search in: the statement would have nothing after IN.
        RaiseReaderError(ReaderErrorCode::InvalidBibliographicTag);
    }
    // Only presence is checked. The indicators go to normalization, where a nonfiling count can
    // leave leading characters out of the form.
    if (sBibliographicIndicators.empty()) RaiseReaderError(ReaderErrorCode::NoBibliographicIndicators);
    // An empty argument keeps the heading of the previous search: after "Smith, John", a search
    // given "" searches it again.
    if (!sBibliographicHeading.empty()) BibHeading(sBibliographicHeading);
    // Stored before the heading checks, so a search that then raises still keeps the new flag.
    BibHeadingIsTruncated_ = bBibHeadingIsTruncated;
    UseResultSetArgument(passed);
    // Raises only when neither this call nor an earlier one stored a heading.
    if (BibHeading_.empty()) RaiseReaderError(ReaderErrorCode::NoBibliographicHeading);
    TestConnectionData();
    if (!DatabaseTestedForUnicode_) TestDatabaseForUnicode();
    BibHeadingNormalized_ =
        NormalizeSearchText("B", sBibliographicTagOrCategory, sBibliographicIndicators, BibHeading_);
    // Text whose normal form is empty, such as "...", raises the same error as no heading at all.
    if (BibHeadingNormalized_.empty()) RaiseReaderError(ReaderErrorCode::NoBibliographicHeading);
    if (BibHeadingNormalized_.size() > MaxBibNormalLength) {
        // The cut is on octets, and the trim drops a blank left at the end, so the form can be
        // shorter than 150. For example, a "WORD WORD ..." form has a blank at octet 150; the trim
        // removes it, leaving 149 octets ending in 'D'.
        BibHeadingNormalized_ = rt::Trim(BibHeadingNormalized_.substr(0, MaxBibNormalLength));
    }
    // Truncation appends a bare "%" inside the quotes; unlike HeadingWhere, no blank is added for
    // a heading that ends in one.
    const std::string condition = BibHeadingIsTruncated_
                                      ? " WHERE NORMAL_HEADING LIKE " + SqlQuoted(BibHeadingNormalized_ + "%")
                                      : " WHERE NORMAL_HEADING = " + SqlQuoted(BibHeadingNormalized_);
    // The display heading is read as hexadecimal text, and rows come back ordered by normal form.
    RunSearch("SELECT BIB_ID, INDEX_CODE, NORMAL_HEADING, RAWTOHEX(DISPLAY_HEADING) FROM " + TableNamePrefix_ +
                  "BIB_INDEX" + condition + " AND INDEX_CODE IN " + BibIndexCodes_ + " ORDER BY NORMAL_HEADING",
              HeadingSearchPreparation(SearchTypeBibHeading), passed, iResultSet);
}

std::string VgerReaderClass7::HeadingWhere(const std::string& sHeading, const std::string& sNormal, bool bChrForm,
                                           bool bHeadingIsTruncated, bool bIncludeBibsToo,
                                           const std::string& sIndexTypeCodes,
                                           const std::string& sHeadingTypeCodes) {
    std::string condition;
    // "Smith " truncated gives 'SMITH %', and "Smith" gives 'SMITH%'.
    const std::string tail = EndsInBlank(sHeading) ? " %" : "%";
    // In CHR form sNormal is already an SQL expression, so nothing may be quoted. The blank and
    // the wildcard are joined on as CHR(32) and CHR(37).
    if (bChrForm) {
        condition = bHeadingIsTruncated ? " NORMAL_HEADING LIKE " + sNormal +
                                              (EndsInBlank(sHeading) ? " || CHR(32) || CHR(37)" : " || CHR(37)")
                                        : " NORMAL_HEADING = " + sNormal;
    } else {
        condition = bHeadingIsTruncated ? " NORMAL_HEADING LIKE " + SqlQuoted(sNormal + tail)
                                        : " NORMAL_HEADING = " + SqlQuoted(sNormal);
    }
    // Each condition begins with a blank and callers end with "WHERE ", so statements carry two
    // blanks there. Without bIncludeBibsToo, only rows whose STAFFREFS is neither NULL nor empty
    // pass: for either one, the comparison is false or unknown.
    return condition + CodeClause("INDEX_TYPE", sIndexTypeCodes) + CodeClause("HEADING_TYPE", sHeadingTypeCodes) +
           (bIncludeBibsToo ? "" : " AND 'X' || STAFFREFS != 'X'");
}

// Seven columns, of which RAWTOHEX(NORMAL_HEADING) is the fourth.
static constexpr const char* HeadingColumns =
    "SELECT HEADING_ID, INDEX_TYPE, HEADING_TYPE, RAWTOHEX(NORMAL_HEADING), OPACBIBS, STAFFBIBS, STAFFREFS FROM ";

void VgerReaderClass7::SearchHeading(const std::string& sHeading, int16_t& iResultSet, bool bHeadingIsTruncated,
                                     bool bIncludeBibsToo, const std::string& sIndexTypeCodes,
                                     const std::string& sHeadingTypeCodes) {
    const int16_t passed = iResultSet;
    std::string heading = sHeading;
    std::string normal;
    // Only non-empty text is normalized, and format "A", tag "100" and indicators "10" are fixed
    // for every heading search.
    if (!heading.empty()) normal = NormalizeSearchText("A", "100", "10", heading);
    // Empty text and an empty normal form both search the placeholder, as heading and as normal
    // form, so this search never raises for want of a heading.
    if (heading.empty() || normal.empty()) heading = normal = std::string(HeadingPlaceholder);
    // Decided on the normal form, before the next line replaces it with its CHR expression.
    const bool chrForm = MarcRecord().VernacularDataPresent(normal);
    if (chrForm) normal = ChrForm(normal);
    UseResultSetArgument(passed);
    RunSearch(HeadingColumns + TableNamePrefix_ + "HEADING WHERE " +
                  HeadingWhere(heading, normal, chrForm, bHeadingIsTruncated, bIncludeBibsToo, sIndexTypeCodes,
                               sHeadingTypeCodes) +
                  " ORDER BY NORMAL_HEADING",
              HeadingSearchPreparation(SearchTypeHeading), passed, iResultSet);
}

void VgerReaderClass7::SearchHeadingBlock(const std::string& sHeading, int16_t& iResultSet, bool bHeadingIsTruncated,
                                          bool bIncludeBibsToo, const std::string& sIndexTypeCodes,
                                          const std::string& sHeadingTypeCodes, int16_t /*iRowsPerBlock*/) {
    const int16_t passed = iResultSet;
    // Unlike SearchHeading, there is no placeholder. Empty text, or text such as "--" whose normal
    // form is empty, raises.
    if (sHeading.empty()) RaiseReaderError(ReaderErrorCode::NoHeading);
    const std::string normal = NormalizeSearchText("A", "100", "10", sHeading);
    if (normal.empty()) RaiseReaderError(ReaderErrorCode::NoHeading);
    UseResultSetArgument(passed);
    // Always the quoted form, even for non-Latin text, and no ORDER BY.
    RunSearch(HeadingColumns + TableNamePrefix_ + "HEADING WHERE " +
                  HeadingWhere(sHeading, normal, false, bHeadingIsTruncated, bIncludeBibsToo, sIndexTypeCodes,
                               sHeadingTypeCodes),
              HeadingSearchPreparation(SearchTypeHeading), passed, iResultSet);
}

void VgerReaderClass7::SearchHeadingIDAuth(const std::string& sHeadingID, int16_t& iResultSet) {
    const int16_t passed = iResultSet;
    // The id goes into the statement as it stands, leading zeros included: "0012" gives
    // HEADING_ID_POINTER = 0012.
    CheckId(sHeadingID, ReaderErrorCode::NoHeadingID, ReaderErrorCode::HeadingIDNotNumeric);
    const std::string sql =
        "SELECT AUTH_ID, RAWTOHEX(DISPLAY_HEADING), REFERENCE_TYPE, SCOPE_NOTE_PRESENT, HEADING_ID_POINTEE FROM " +
        TableNamePrefix_ + "AUTH_HEADING WHERE HEADING_ID_POINTER = " + sHeadingID + " ORDER BY AUTH_ID";
    UseResultSetArgument(passed);
    RunSearch(sql, HeadingSearchPreparation(SearchTypeHeadingId), passed, iResultSet);
}

void VgerReaderClass7::SearchHeadingIDBib(const std::string& sHeadingID, int16_t& iResultSet) {
    const int16_t passed = iResultSet;
    CheckId(sHeadingID, ReaderErrorCode::NoHeadingID, ReaderErrorCode::HeadingIDNotNumeric);
    const std::string sql = "SELECT BIB_ID, RAWTOHEX(DISPLAY_HEADING) FROM " + TableNamePrefix_ +
                            "BIB_HEADING WHERE HEADING_ID = " + sHeadingID + " ORDER BY BIB_ID";
    UseResultSetArgument(passed);
    RunSearch(sql, HeadingSearchPreparation(SearchTypeHeadingId), passed, iResultSet);
}

void VgerReaderClass7::SearchSubdiv(const std::string& sSubjectSystemCode, const std::string& sSubdivision,
                                    int16_t& iResultSet, bool bHeadingIsTruncated, bool bIncludeBibsToo,
                                    const std::string& sSubdivisionTypeCodes) {
    const int16_t passed = iResultSet;
    if (sSubjectSystemCode.empty()) RaiseReaderError(ReaderErrorCode::NoSubjectSystemCode);
    // Only a one-character system code is accepted. It is then quoted, so "'" becomes ''''.
    if (sSubjectSystemCode.size() > 1) RaiseReaderError(ReaderErrorCode::InvalidSubjectSystemCode);
    if (sSubdivision.empty()) RaiseReaderError(ReaderErrorCode::NoSubdivision);
    // Normalized with the same format, tag and indicators as headings.
    const std::string normal = NormalizeSearchText("A", "100", "10", sSubdivision);
    if (normal.empty()) RaiseReaderError(ReaderErrorCode::NoSubdivision);
    UseResultSetArgument(passed);
    // Built from the raw text, as in HeadingWhere: "History " truncated gives 'HISTORY %'.
    const std::string condition =
        bHeadingIsTruncated ? " AND NORMAL_SUBDIV LIKE " + SqlQuoted(normal + (EndsInBlank(sSubdivision) ? " %" : "%"))
                            : " AND NORMAL_SUBDIV = " + SqlQuoted(normal);
    // Without bIncludeBibsToo, only rows with AUTHORIZED = 'Y' come back. This statement has no
    // ORDER BY.
    RunSearch("SELECT SUBDIV_ID, SUBDIV_TYPE, NORMAL_SUBDIV, AUTHORIZED, HEADING_TYPE FROM " + TableNamePrefix_ +
                  "SUBDIVISION WHERE HEADING_TYPE = " + SqlQuoted(sSubjectSystemCode) +
                  CodeClause("SUBDIV_TYPE", sSubdivisionTypeCodes) + condition +
                  (bIncludeBibsToo ? "" : " AND AUTHORIZED = 'Y'"),
              HeadingSearchPreparation(SearchTypeSubdivision), passed, iResultSet);
}

void VgerReaderClass7::SearchSubdivIDAuth(const std::string& sSubdivisionID, int16_t& iResultSet) {
    const int16_t passed = iResultSet;
    CheckId(sSubdivisionID, ReaderErrorCode::NoSubdivisionID, ReaderErrorCode::SubdivisionIDNotNumeric);
    // No ORDER BY here, unlike the heading id searches.
    const std::string sql = "SELECT AUTH_ID, RAWTOHEX(DISPLAY_SUBDIV), REFERENCE_TYPE FROM " + TableNamePrefix_ +
                            "AUTH_SUBDIVISION WHERE SUBDIV_ID_POINTER = " + sSubdivisionID;
    UseResultSetArgument(passed);
    RunSearch(sql, HeadingSearchPreparation(SearchTypeSubdivisionId), passed, iResultSet);
}

void VgerReaderClass7::SearchSubdivIDBib(const std::string& sSubdivisionID, int16_t& iResultSet) {
    const int16_t passed = iResultSet;
    CheckId(sSubdivisionID, ReaderErrorCode::NoSubdivisionID, ReaderErrorCode::SubdivisionIDNotNumeric);
    const std::string sql = "SELECT BIB_ID, RAWTOHEX(DISPLAY_SUBDIV) FROM " + TableNamePrefix_ +
                            "BIB_SUBDIVISION WHERE SUBDIV_ID = " + sSubdivisionID;
    UseResultSetArgument(passed);
    RunSearch(sql, HeadingSearchPreparation(SearchTypeSubdivisionId), passed, iResultSet);
}

void VgerReaderClass7::SearchSubdivIDHeading(const std::string& sSubdivisionID, int16_t& iResultSet,
                                             std::optional<bool> bIncludeBibsToo) {
    const int16_t passed = iResultSet;
    CheckId(sSubdivisionID, ReaderErrorCode::NoSubdivisionID, ReaderErrorCode::SubdivisionIDNotNumeric);
    UseResultSetArgument(passed);
    // A missing flag counts as true, so no STAFFREFS filter is added. The set is typed as a
    // heading search because its columns are those of HeadingColumns, taken from T2.
    RunSearch("SELECT T2.HEADING_ID, T2.INDEX_TYPE, T2.HEADING_TYPE, RAWTOHEX(T2.NORMAL_HEADING), T2.OPACBIBS, "
              "T2.STAFFBIBS, T2.STAFFREFS FROM " +
                  TableNamePrefix_ + "HEADING_SUBDIVISION T1, " + TableNamePrefix_ + "HEADING T2 WHERE T1.SUBDIV_ID = " +
                  sSubdivisionID + (bIncludeBibsToo.value_or(true) ? "" : " AND 'X' || T2.STAFFREFS != 'X'") +
                  " AND T2.HEADING_ID = T1.HEADING_ID",
              HeadingSearchPreparation(SearchTypeHeading), passed, iResultSet);
}
