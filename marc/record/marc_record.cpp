// Construction of the record object, its defaults, NewRecord and the two
// settings properties.
//
// The constructor runs its seven numbered steps in order. The constants every
// object reads are made once per process (RecordConstants::Shared). The
// default field-order tables and subfield-order patterns are data in
// order_rules.cpp; the combining-mark strings come from one table of the 29
// MARC-8 marks in their octet order, each with its position and combining
// class, the orders by name made by sorting. The shared character objects are
// made on first use (SharedChar). NewRecord adds its 005 and 008 through
// FldAdd, under a change guard that puts the record it replaced back if it
// raises.
#include "marc/record/marc_record.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "common/ini.h"
#include "common/iso2709.h"
#include "common/raised_error.h"
#include "common/runtime.h"
#include "common/utli_misc_non_utf8.h"
#include "marc/record/change_guard.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/profile.h"

namespace {

// The record settings file and its four options, in the order they are read.
constexpr const char* kRecordSettingsFile = "MarcRecordClass.INI";
constexpr const char* kBooleansSection = "Booleans";

// Octets from hexadecimal pairs separated by blanks.
std::string OctetsFromHexPairs(const std::string& sPairs) {
    std::string digits;
    for (char c : sPairs)
        if (c != ' ') digits += c;
    return UtliMiscNonUtf8::HexToText(digits);
}

using Getter = OctetString (Utf8CharClass::*)() const;

// A MARC-8 combining mark: its name, its two getters, whether it is written
// above the letter (else below), and its combining class.
struct CombiningMark {
    const char* Name;
    Getter Marc8;
    Getter Utf8;
    bool Above;
    const char* CombiningClass;
};

constexpr bool kAbove = true;
constexpr bool kBelow = false;
#define EXITDESK_MARK(X, position, cls) {#X, &Utf8CharClass::Marc8##X, &Utf8CharClass::Utf8##X, position, cls}

// The combining marks in MARC-8 order (E0 to FB, then FE).
constexpr CombiningMark kMarks[] = {
    EXITDESK_MARK(QuestionPseudo, kAbove, "230"),
    EXITDESK_MARK(Grave, kAbove, "230"),
    EXITDESK_MARK(Acute, kAbove, "230"),
    EXITDESK_MARK(Circumflex, kAbove, "230"),
    EXITDESK_MARK(Tilde, kAbove, "230"),
    EXITDESK_MARK(Macron, kAbove, "230"),
    EXITDESK_MARK(Breve, kAbove, "230"),
    EXITDESK_MARK(DotAbove, kAbove, "230"),
    EXITDESK_MARK(Umlaut, kAbove, "230"),
    EXITDESK_MARK(Hacek, kAbove, "230"),
    EXITDESK_MARK(Angstrom, kAbove, "230"),
    EXITDESK_MARK(LigatureLeft, kAbove, "230"),
    EXITDESK_MARK(LigatureRight, kAbove, "230"),
    EXITDESK_MARK(CommaHighOffCenter, kAbove, "232"),
    EXITDESK_MARK(AcuteDouble, kAbove, "230"),
    EXITDESK_MARK(Candrabindu, kAbove, "230"),
    EXITDESK_MARK(Cedilla, kBelow, "202"),
    EXITDESK_MARK(HookRight, kBelow, "202"),
    EXITDESK_MARK(DotBelow, kBelow, "220"),
    EXITDESK_MARK(DotBelowDouble, kBelow, "220"),
    EXITDESK_MARK(CircleBelow, kBelow, "220"),
    EXITDESK_MARK(UnderscoreDouble, kBelow, "220"),
    EXITDESK_MARK(Underscore, kBelow, "220"),
    EXITDESK_MARK(HookLeft, kBelow, "220"),
    EXITDESK_MARK(CedillaRight, kBelow, "220"),
    EXITDESK_MARK(Upadhmaniya, kBelow, "220"),
    EXITDESK_MARK(TildeDoubleLeft, kAbove, "220"),
    EXITDESK_MARK(TildeDoubleRight, kAbove, "220"),
    EXITDESK_MARK(CommaHighCentered, kAbove, "230"),
};
#undef EXITDESK_MARK

// The marks written above (or below) the letter, in the alphabetical order of
// their names.
std::vector<const CombiningMark*> MarksByName(bool bAbove) {
    std::vector<const CombiningMark*> marks;
    for (const CombiningMark& mark : kMarks)
        if (mark.Above == bAbove) marks.push_back(&mark);
    std::sort(marks.begin(), marks.end(),
              [](const CombiningMark* a, const CombiningMark* b) { return std::string_view(a->Name) < b->Name; });
    return marks;
}

}  // namespace

void SubfieldEntry::ResetWritten() {
    // What an add writes anyway, then the rest. An empty string is left
    // alone: its clear would only touch its memory.
    for (std::string* s : {&Code, &Text, &OrderStepCodes})
        if (!s->empty()) s->clear();
    NextSubfield = -1;
    PrevSubfield = -1;
    OrderPosition = 0;
    OrderStepType = 0;
    Deleted = false;
    ResetForAdd();
    Written = false;
}

void SubfieldEntry::ResetForAdd() {
    if (FormsWritten) {
        for (std::string* s : {&Norm, &NormNaco, &FormsText})
            if (!s->empty()) s->clear();
        FormsWritten = false;
    }
    Boolean1 = false;
    Boolean2 = false;
    FormsPending = false;
    FormsSet = 0;
    FormsTextSeparate = false;
    FormsTagLength = 0;
    FormsFormatLength = 0;
    // (Written one by one: a fill of three octets would call memset.)
    static_assert(sizeof FormsTag == 3);
    FormsTag[0] = FormsTag[1] = FormsTag[2] = '\0';
    FormsFormat = 0;
}

void FieldEntry::Recycle() {
    Tag.clear();
    Indicators.clear();
    IsControl = false;
    OrderKey.clear();
    OrderKeySuffix.clear();
    Changed = false;
    Deleted = false;
    Boolean1 = false;
    Boolean2 = false;
    DirectoryEntry.clear();
    NextField = -1;
    PrevField = -1;
    FirstSubfield = -1;
    LastSubfield = -1;
    SubfieldSlots = 0;
    SubfieldTop = -1;
    // A pending split is dropped with the slots it would have filled (its
    // rule's share is kept for the next: rules of one table share one count).
    if (pending_) {
        pending_ = false;
        pendingSplit_.Text.clear();
    }
    slots_.clear();
}

int16_t FieldEntry::GrowSubfieldSlots(int16_t* pFreshFrom) {
    int16_t slot = rt::ToInt16(int32_t{SubfieldTop} + 1);
    SlotTable<SubfieldEntry>& subfields = Subfields();
    if (slot > SubfieldSlots || SubfieldSlots < 1) {
        const auto iTaken = static_cast<int16_t>(subfields.size());
        // Grows by 5, the last time only up to the largest 16-bit slot. The
        // table grows first and the count follows, so that a growth that
        // fails leaves both as they were.
        const auto iSlots = static_cast<int16_t>(std::min<int32_t>(int32_t{SubfieldSlots} + 5, 32767));
        if (pFreshFrom) {
            subfields.resize_as_they_are(static_cast<size_t>(iSlots) + 1);
            if (*pFreshFrom < 0) *pFreshFrom = iTaken;
        } else {
            subfields.resize(static_cast<size_t>(iSlots) + 1);
        }
        SubfieldSlots = iSlots;
    }
    SubfieldEntry& entry = subfields[static_cast<size_t>(slot)];
    if (pFreshFrom && *pFreshFrom >= 0 && slot >= *pFreshFrom) entry.RecycleForAdd();
    entry.Written = true;
    return slot;
}

void FieldEntry::RecycleFreshSlots(int16_t iFreshFrom) {
    if (iFreshFrom < 0) return;
    const size_t from = static_cast<size_t>(std::max<int32_t>(iFreshFrom, int32_t{SubfieldTop} + 1));
    SlotTable<SubfieldEntry>& subfields = Subfields();
    for (size_t i = from; i < subfields.size(); ++i) subfields[i].Recycle();
}

namespace {

// The constants, in the order the constructor of every object once filled them.
RecordConstants MakeRecordConstants() {
    RecordConstants k;
    const Utf8CharClass chars;

    // Year bounds.
    k.YearMaximum = "9999";
    k.YearMaximumValue = rt::CLng(k.YearMaximum);
    k.YearPadding = "0000";

    // ASCII and MARC-8 strings.
    k.Marc8CurrencySigns = "$" + OctetsFromHexPairs("B9");
    k.Marc8MathSigns = "+-=" + OctetsFromHexPairs("AB");
    k.AsciiLower = "abcdefghijklmnopqrstuvwxyz";
    k.AsciiUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    k.Utf8AlifVariant = OctetsFromHexPairs("CA BE");
    k.Utf8Alif = OctetsFromHexPairs("CA BC");

    // One-octet codes of named characters, and the values of six of them.
    k.Marc8CodeLSlashUpper = OctetsFromHexPairs("A1");
    k.Marc8CodeOSlashUpper = OctetsFromHexPairs("A2");
    k.Marc8CodeDSlashUpper = OctetsFromHexPairs("A3");
    k.Marc8CodeThornUpper = OctetsFromHexPairs("A4");
    k.Marc8CodeAEUpper = OctetsFromHexPairs("A5");
    k.Marc8CodeOEUpper = OctetsFromHexPairs("A6");
    k.Marc8CodeOHookUpper = OctetsFromHexPairs("AC");
    k.Marc8CodeUHookUpper = OctetsFromHexPairs("AD");
    k.Marc8CodeAlpha = OctetsFromHexPairs("AF");
    k.Marc8CodeBeta = OctetsFromHexPairs("BE");
    k.Marc8CodeGamma = OctetsFromHexPairs("BF");
    k.Marc8CodeDegree = OctetsFromHexPairs("C0");
    k.Marc8CodeLScript = OctetsFromHexPairs("C1");
    k.Marc8CodePressing = OctetsFromHexPairs("C2");
    k.Marc8CodeCopyright = OctetsFromHexPairs("C3");
    k.Marc8CodeSharp = OctetsFromHexPairs("C4");
    k.Marc8CodeQuestionInverted = OctetsFromHexPairs("C5");
    k.Marc8CodeExclamationInverted = OctetsFromHexPairs("C6");
    k.Marc8CodeSuperscriptPlus = OctetsFromHexPairs("CA");
    k.Marc8CodeSuperscriptMinus = OctetsFromHexPairs("CB");
    k.Marc8CodeSuperscriptParensLeft = OctetsFromHexPairs("CC");
    k.Marc8CodeSuperscriptParensRight = OctetsFromHexPairs("CD");
    k.Marc8CodeBraceLeft = "{";
    k.QuoteCharacter = "\"";
    k.Marc8ValueDegree = static_cast<int16_t>(rt::Asc(k.Marc8CodeDegree));
    k.Marc8ValuePressing = static_cast<int16_t>(rt::Asc(k.Marc8CodePressing));
    k.Marc8ValueCopyright = static_cast<int16_t>(rt::Asc(k.Marc8CodeCopyright));
    k.Marc8ValueSharp = static_cast<int16_t>(rt::Asc(k.Marc8CodeSharp));
    k.Marc8ValueQuestionInverted = static_cast<int16_t>(rt::Asc(k.Marc8CodeQuestionInverted));
    k.Marc8ValueExclamationInverted = static_cast<int16_t>(rt::Asc(k.Marc8CodeExclamationInverted));
    k.Marc8SpecialLower = OctetsFromHexPairs("B1 B2 B3 B4 B5 B6 BC BD");
    k.Marc8SpecialUpper = OctetsFromHexPairs("A1 A2 A3 A4 A5 A6 AC AD");

    // The OCLC screen-font tables.
    k.OclcScreenFontCodes =
        OctetsFromHexPairs("C1 C2 C4 91 92 93 94 95 96 97 98 99 90 9D 9C 9A 9B 81 82 83 84 85 86 87 88 89 80 8C "
                           "8D 8A 8B BE DF FC");
    k.OclcScreenFontMarcCodes =
        OctetsFromHexPairs("AF BE BF D1 D2 D3 D4 D5 D6 D7 D8 D9 D0 DA DB DC DD C1 C2 C3 C4 C5 C6 C7 C8 C9 C0 CA CB CC "
                           "CD A0") +
        chars.MarcDelimiter() + chars.MarcFill();
    k.OclcScreenFontLabels = OctetsFromHexPairs("AF") + "[alpha] " + OctetsFromHexPairs("BE") + "[beta] " +
                             OctetsFromHexPairs("BF") + "[gamma] " + OctetsFromHexPairs("92") + "(p) " +
                             OctetsFromHexPairs("93") + "(c) " + OctetsFromHexPairs("94") + "# " +
                             OctetsFromHexPairs("95") + "? " + OctetsFromHexPairs("96") + "! " +
                             OctetsFromHexPairs("90 80") + " ";
    k.OclcScreenFontDelimiter = OctetsFromHexPairs("DF");

    // More codes, and the targets of the set-to-set translations.
    k.Marc8CodeBritishPound = OctetsFromHexPairs("B9");
    k.Marc8CodeEth = OctetsFromHexPairs("BA");
    k.Marc8CodeFlat = OctetsFromHexPairs("A9");
    k.TranslationLScriptM = OctetsFromHexPairs("C1");
    k.TranslationLScriptO = OctetsFromHexPairs("BE");
    k.TranslationDegree = OctetsFromHexPairs("C0");
    k.TranslationPressing = OctetsFromHexPairs("C2");
    k.TranslationCopyright = OctetsFromHexPairs("C3");
    k.TranslationSharp = OctetsFromHexPairs("C4");
    k.TranslationQuestionInverted = OctetsFromHexPairs("C5");
    k.TranslationExclamationInverted = OctetsFromHexPairs("C6");

    // The single-octet Greek letters, superscripts and subscripts of set V.
    k.GreekCodesV = OctetsFromHexPairs("AF BE BF");
    k.SuperscriptCodesV = OctetsFromHexPairs("C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD");
    k.SubscriptCodesV = OctetsFromHexPairs("D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD");

    // The default 008 of every format, and the default leader.
    const std::string fill = chars.MarcFill();
    k.Default008TemplateA = "000000n" + fill + " aaannaabn          " + fill + "n ana     d";
    k.Default008TemplateB = "000000n                      000 0     d";
    k.Default008TemplateD = "000000n                   " + fill + "   000 0    d";
    k.Default008TemplateF = "000000n           " + fill + fill + fill + "            " + fill + "     d";
    k.Default008TemplateH = "0000000u    8   1001uu   0000000";
    k.Default008TemplateM = "000000n           " + fill + fill + fill + "                  d";
    k.Default008TemplateP = "000000n                  " + fill + "     0       d";
    k.Default008TemplateQ = "000000uuuuuuunk";
    k.Default008TemplateS = "000000n            " + fill + "         0         d";
    k.Default008TemplateU = "0000000u    0   1001aa   0000000";
    k.Default008TemplateW = "000000aaaaaaaa";
    k.DefaultLeader = "00000n    2200000n  4500";

    // The combining marks, from the character object's named characters.
    for (const CombiningMark* mark : MarksByName(kAbove)) {
        k.Marc8DiacriticsAbove += (chars.*mark->Marc8)();
        k.Utf8DiacriticsAbove += (chars.*mark->Utf8)();
    }
    for (const CombiningMark* mark : MarksByName(kBelow)) {
        k.Marc8DiacriticsBelow += (chars.*mark->Marc8)();
        k.Utf8DiacriticsBelow += (chars.*mark->Utf8)();
    }
    k.Utf8DiacriticsAbove += chars.UcsHex2Utf8("0342") + chars.UcsHex2Utf8("0343") + chars.UcsHex2Utf8("0344");
    k.Utf8DiacriticsBelow += chars.UcsHex2Utf8("0345");
    for (const CombiningMark& mark : kMarks) {
        k.Marc8DiacriticClasses += (chars.*mark.Marc8)() + mark.CombiningClass;
        k.Marc8Diacritics += (chars.*mark.Marc8)();
        k.Utf8DiacriticClasses += (chars.*mark.Utf8)() + mark.CombiningClass;
    }
    k.Utf8DiacriticClasses += chars.UcsHex2Utf8("0342") + "230" + chars.UcsHex2Utf8("0343") + "230" +
                              chars.UcsHex2Utf8("0344") + "230" + chars.UcsHex2Utf8("0345") + "220";
    return k;
}

}  // namespace

namespace {

// The field table of the last object ended on this thread, with its entries'
// strings and subfield tables, for the next object made on the thread: an
// object made per record then writes its fields into the memory of the last,
// as one object reused does. A table of more than kSpareFieldSlots slots is
// let go. The holder ends with the thread; an object ended after it (one of
// static duration) lets its table go.
constexpr size_t kSpareFieldSlots = 1024;

struct SpareFieldTable {
    std::optional<SlotTable<FieldEntry>> Table;
    ~SpareFieldTable();
};
thread_local SpareFieldTable tSpareFields;
thread_local bool tSpareFieldsEnded = false;

SpareFieldTable::~SpareFieldTable() { tSpareFieldsEnded = true; }

}  // namespace

const RecordConstants& RecordConstants::Shared() {
    static const RecordConstants constants = MakeRecordConstants();
    return constants;
}

Utf8MarcRecordClass::Utf8MarcRecordClass() {
    // 1. The four options of the record settings file: read again only when
    // the file may have changed since the last object read them, with the
    // yield of each read all the same.
    struct Option {
        const char* Key;
        bool Utf8MarcRecordState::*Member;
    };
    static constexpr Option kOptions[] = {
        {"RemoveDuplicateOclcNumbers", &Utf8MarcRecordState::RemoveDuplicateOclcNumbers},
        {"RemoveOclcAlphabeticPrefix", &Utf8MarcRecordState::RemoveOclcAlphabeticPrefix},
        {"OclcNumbersHaveLeadingZeroes", &Utf8MarcRecordState::OclcNumbersHaveLeadingZeroes},
        {"RdaReCast502fields", &Utf8MarcRecordState::RdaReCast502Fields},
    };
    using OptionValues = std::array<bool, std::size(kOptions)>;
    static platform::SettingsFileMemo<OptionValues> memo(kRecordSettingsFile);
    bool bRead = false;
    const OptionValues values = memo.Get([this, &bRead] {
        bRead = true;
        OptionValues read{};
        for (size_t i = 0; i < std::size(kOptions); ++i)
            read[i] = IsTrue(INI::ReadIniValue(kRecordSettingsFile, kBooleansSection, kOptions[i].Key, "False", 15));
        return read;
    });
    for (size_t i = 0; i < std::size(kOptions); ++i) {
        m.*kOptions[i].Member = values[i];
        if (!bRead) platform::DoEvents();
    }

    // 2. Settings (the constants are shared: RecordConstants).
    m.SortingIndicatorFor653Field = "9";
    m.NationalAuthorityInstitutions = "DLC DNLM CMalG-V";

    // 3. Fields of the three main families keep the order they are added in.
    for (const char* family : {"A", "B", "H"}) {
        ClearFldOrder(family);
        SetFldOrder(family, "000", "999", 9);
    }

    // 4.
    AustralianSubdivisionPractice(false);
    m.Subfield6Marker = iso2709::kSubfieldMark<'6'>;

    // 5. Character sets, format, scheme.
    CharacterSetIn("U");
    m.CharacterSetIn = "U";
    CharacterSetOut("U");
    m.MarcRecordFormat = "B";
    NormalizationScheme("V");
    m.Default8BitSet = "V";

    // 6. The default subfield orders of all four families.
    SetDefaultSfdOrders();

    // 7. The field table: the spare one of this thread, emptied as a load
    // empties it, when there is one.
    if (!tSpareFieldsEnded && tSpareFields.Table) {
        std::swap(m.Fields, *tSpareFields.Table);
        tSpareFields.Table.reset();
        m.Fields.clear();
        m.Fields.resize(1);
    }
}

Utf8MarcRecordClass::~Utf8MarcRecordClass() {
    if (!tSpareFieldsEnded && m.Fields.capacity() <= kSpareFieldSlots) tSpareFields.Table.emplace(std::move(m.Fields));
}

Utf8CharClass& Utf8MarcRecordClass::SharedChar() {
    if (!m.MyUtf8Char) m.MyUtf8Char = std::make_unique<Utf8CharClass>();
    return *m.MyUtf8Char;
}

int16_t Utf8MarcRecordClass::NewFieldSlot() {
    int16_t slot = m.FldCount;
    const int16_t iCount = rt::ToInt16(int32_t{m.FldCount} + 1);
    // The entry past the last field is kept as Recycle leaves it (the growth
    // recycles the entry it takes into use, a shrink recycles the one it
    // leaves there), so the slot handed out is a default entry already. The
    // table grows before the count takes the slot.
    m.Fields.resize(static_cast<size_t>(iCount) + 1);
    m.FldCount = iCount;
    m.FldKeysSortedCount = -1;  // the caller that links the entry knows
    return slot;
}

void Utf8MarcRecordClass::NewRecord(const std::string& sRecordType, const std::string& sBibliographicLevel) {
    // All or nothing: the record replaced is put aside whole (its fields and
    // loaded text), with the leader, the format and the short values.
    const ChangeGuard change(*this, ChangeGuard::Scope::Move);
    // Holdings and authority-like types have no bibliographic level.
    std::string sLevel = sBibliographicLevel;
    if (rt::InStr("wuvxyz", sRecordType) > 0) sLevel = " ";
    const std::string sEncoding = m.RecordIsUtf8 ? "a" : " ";

    ChangeGuard::KeepRecord(m);
    m.MarcRecordIn.clear();
    m.NewRecordCreated = true;
    m.FldOrderChanged = false;
    m.SfdOrderChanged = false;

    m.FldFirst = -1;
    m.FldLast = -1;
    m.Fields.clear();
    m.Fields.resize(1);
    m.Fld008Pointer = -1;
    m.FldCount = 0;

    m.Leader = m.DefaultLeader;
    ChangeLeaderValue(6, sRecordType);
    ChangeLeaderValue(7, sLevel);
    ChangeLeaderValue(9, sEncoding);
    m.MarcRecordFormat = SetFormatCode("");
    // Where the family's rules wait for their installation, the new record's
    // step is a load's, so that fields added to it are placed as on a record
    // of the family loaded first; otherwise the field table is completed
    // where it needs it. The rules as they stood are put back when the call
    // fails.
    std::optional<KeptOrderRules> keptRules;
    const bool bPending = OrderRulesPending();
    if (bPending || !FldOrderComplete(m.MarcRecordFormat)) keptRules.emplace(KeepOrderRules(m.MarcRecordFormat));
    try {
        if (bPending) InstallOrderRules();
        else if (keptRules) FldOrderInstall(m.MarcRecordFormat);

        // The 005 from the clock, then the 008 of the format dated from the
        // 005; holdings also get the date at 008/26 as the date of report.
        std::string s005Text, sDate, s008Text;
        NewRecordDateFields(s005Text, sDate, s008Text);
        FldAdd("005", "", s005Text, false);
        FldAdd("008", "", s008Text, false);
        if (m.MarcRecordFormat == "H") Change008Value(26, sDate);
    } catch (...) {
        if (keptRules) PutBackOrderRules(*keptRules);
        throw;
    }
}

void Utf8MarcRecordClass::NewRecordDateFields(std::string& s005Text, std::string& sDate, std::string& s008Text) {
    s005Text = rt::FormatDate(platform::Now(), "yyyymmddhhnnss") + ".0";
    sDate = rt::Mid(s005Text, 3, 6);
    s008Text = Default008(m.MarcRecordFormat, sDate);
}

std::string Utf8MarcRecordClass::SortingIndicatorFor653Field() const { return m.SortingIndicatorFor653Field; }

void Utf8MarcRecordClass::SortingIndicatorFor653Field(const std::string& vNewValue) {
    std::string sValue = rt::Left(rt::Trim(vNewValue), 1);
    if (sValue.empty() || !rt::IsAsciiDigit(sValue[0])) sValue = "9";
    m.SortingIndicatorFor653Field = sValue;
}

std::string Utf8MarcRecordClass::NationalAuthorityInstitutions() const { return m.NationalAuthorityInstitutions; }

void Utf8MarcRecordClass::NationalAuthorityInstitutions(const std::string& vNewValue) {
    m.NationalAuthorityInstitutions = NormString(vNewValue, true, "V");
}
