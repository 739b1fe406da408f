// Windows-1252 text both ways. The letters with a diacritic are checked
// against Python's cp1252 decoding and NFD (testdata/cp1252_nfd.tsv, captured
// by tools/capture_cp1252_nfd.py), the named rows against the record's
// named-character getters.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chars/test_octets.h"
#include "common/runtime.h"
#include "marc/display/display_flavours_test_support.h"
#include "marc/display/display_test_text.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"

namespace {

using display_test::Hex;
using display_test::T;
using display_flavours_test::FlavoursWhere;
using test_octets::O;
using test_octets::U;
using Flavour = display_flavours::DisplayFlavour;
namespace df = display_flavours;

// The flavours that a case holds for, by the rules of their rows (with the
// numbers of no row where the row they show as qualifies); a single flavour by
// its name.
const std::vector<int32_t> kAll = FlavoursWhere([](const Flavour&) { return true; });
const std::vector<int32_t> kNoBullets = FlavoursWhere([](const Flavour& f) { return !f.Bullets; });
const std::vector<int32_t> kBullets = FlavoursWhere([](const Flavour& f) { return f.Bullets; });
const std::vector<int32_t> kCp1252 = FlavoursWhere([](const Flavour& f) { return f.Windows1252; });
const std::vector<int32_t> kLatin1Form =
    FlavoursWhere([](const Flavour& f) { return !f.Windows1252; });
const std::vector<int32_t> kLatin1FormNoBullets =
    FlavoursWhere([](const Flavour& f) { return !f.Windows1252 && !f.Bullets; });

struct ToCp1252Case {
    const char* sets;
    std::vector<int32_t> flavours;
    const char* in;
    const char* out;
};

// Records held in each output set.
class Windows1252 : public ::testing::Test, protected display_test::RecordsBySet {
protected:
    // Each case in each of its sets and flavours.
    void ExpectDisplays(const std::vector<ToCp1252Case>& cases) {
        for (const ToCp1252Case& k : cases)
            for (const char* set = k.sets; *set; ++set)
                for (int32_t flavour : k.flavours)
                    EXPECT_EQ(display_test::Hex(In(std::string(1, *set)).Marc2MsoftAscii(display_test::T(k.in), flavour)),
                              display_test::Hex(display_test::T(k.out)))
                        << k.in << " in " << *set << ", flavour " << flavour;
    }
};

// One line of the capture of Python's Windows-1252 codec.
struct CapturedOctet {
    unsigned Octet;
    int Ucs;            // -1 where the codec has no character
    std::string Nfd;    // UTF-8 of the canonical decomposition
};

std::vector<CapturedOctet> ReadCapture() {
    std::ifstream in(std::string(EXITDESK_SOURCE_DIR) + "/testdata/cp1252_nfd.tsv");
    std::vector<CapturedOctet> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string octet, ucs, nfd;
        std::getline(fields, octet, '\t');
        std::getline(fields, ucs, '\t');
        std::getline(fields, nfd);
        rows.push_back({static_cast<unsigned>(std::stoi(octet, nullptr, 16)),
                        ucs == "-" ? -1 : std::stoi(ucs, nullptr, 16), nfd == "-" ? "" : O(nfd)});
    }
    return rows;
}

// A captured decomposition of an ASCII letter and one combining mark.
bool IsLetterWithMark(const CapturedOctet& row) {
    const std::string& d = row.Nfd;
    return d.size() == 3 && static_cast<unsigned char>(d[0]) < 0x80 &&
           static_cast<unsigned char>(d[1]) == 0xCC;
}

std::string Octet(unsigned v) { return std::string(1, static_cast<char>(v)); }

using Getter = OctetString (Utf8MarcRecordClass::*)();

// ---------------------------------------------------------------- MsoftAscii2Marc

// The letters with a diacritic: in UTF-8 exactly Python's decomposition, in
// MARC-8 the same mark (as the record names it) before the letter.
TEST_F(Windows1252, LettersWithADiacriticFollowTheCapturedDecomposition) {
    const std::vector<Getter> marks = {&Utf8MarcRecordClass::MarcGrave,  &Utf8MarcRecordClass::MarcAcute,
                                       &Utf8MarcRecordClass::MarcCircumflex, &Utf8MarcRecordClass::MarcTilde,
                                       &Utf8MarcRecordClass::MarcUmlaut, &Utf8MarcRecordClass::MarcHacek,
                                       &Utf8MarcRecordClass::MarcAngstrom, &Utf8MarcRecordClass::MarcCedilla};
    std::map<std::string, std::string> marc8Of;  // UTF-8 mark to MARC-8 mark
    for (Getter mark : marks) marc8Of[(In("U").*mark)()] = (In("M").*mark)();
    int letters = 0;
    for (const CapturedOctet& row : ReadCapture()) {
        if (!IsLetterWithMark(row)) continue;
        ++letters;
        const std::string letter = row.Nfd.substr(0, 1), mark = row.Nfd.substr(1);
        ASSERT_EQ(marc8Of.count(mark), 1u) << Hex(Octet(row.Octet));
        EXPECT_EQ(In("U").MsoftAscii2Marc(Octet(row.Octet)), row.Nfd) << Hex(Octet(row.Octet));
        for (const char* set : {"M", "O", "V", "L"})
            EXPECT_EQ(In(set).MsoftAscii2Marc(Octet(row.Octet)), marc8Of[mark] + letter)
                << Hex(Octet(row.Octet)) << " in " << set;
    }
    EXPECT_EQ(letters, 58);
}

// Every character that becomes one named character (or a mark alone) gives
// what the record's getter of that character gives, in every set.
TEST_F(Windows1252, NamedCharactersAreTheRecordsOwn) {
    const std::vector<std::pair<unsigned, Getter>> rows = {
        {0x88, &Utf8MarcRecordClass::MarcCircumflex},      {0x8C, &Utf8MarcRecordClass::MarcOEUpper},
        {0x91, &Utf8MarcRecordClass::MarcGrave},           {0x92, &Utf8MarcRecordClass::MarcMiagkiiZnak},
        {0x94, &Utf8MarcRecordClass::MarcTverdiiZnak},     {0x98, &Utf8MarcRecordClass::MarcTilde},
        {0x9C, &Utf8MarcRecordClass::MarcOELower},         {0xA1, &Utf8MarcRecordClass::MarcExclamationInverted},
        {0xA3, &Utf8MarcRecordClass::MarcBritishPound},    {0xA8, &Utf8MarcRecordClass::MarcUmlaut},
        {0xA9, &Utf8MarcRecordClass::MarcCopyright},       {0xAE, &Utf8MarcRecordClass::MarcRegistered},
        {0xB0, &Utf8MarcRecordClass::MarcDegree},          {0xB1, &Utf8MarcRecordClass::MarcPlusMinus},
        {0xB2, &Utf8MarcRecordClass::MarcSuperscript2},    {0xB3, &Utf8MarcRecordClass::MarcSuperscript3},
        {0xB4, &Utf8MarcRecordClass::MarcAcute},           {0xB8, &Utf8MarcRecordClass::MarcHookLeft},
        {0xB9, &Utf8MarcRecordClass::MarcSuperscript1},    {0xBA, &Utf8MarcRecordClass::MarcSuperscript0},
        {0xBF, &Utf8MarcRecordClass::MarcQuestionInverted}, {0xC6, &Utf8MarcRecordClass::MarcAEUpper},
        {0xD0, &Utf8MarcRecordClass::MarcDSlashUpper},     {0xD8, &Utf8MarcRecordClass::MarcOSlashUpper},
        {0xDE, &Utf8MarcRecordClass::MarcThornUpper},      {0xE6, &Utf8MarcRecordClass::MarcAELower},
        {0xF0, &Utf8MarcRecordClass::MarcEth},             {0xF8, &Utf8MarcRecordClass::MarcOSlashLower},
        {0xFE, &Utf8MarcRecordClass::MarcThornLower},
    };
    for (const char* set : {"U", "M", "O", "V"}) {
        Utf8MarcRecordClass& record = In(set);
        for (const auto& [octet, getter] : rows)
            EXPECT_EQ(record.MsoftAscii2Marc(Octet(octet)), (record.*getter)()) << Hex(Octet(octet)) << " in " << set;
        // ß is carried by beta in UTF-8 and spelled out in MARC-8.
        EXPECT_EQ(record.MsoftAscii2Marc("\xDF"), std::string(set) == "U" ? record.MarcBeta() : "ss") << set;
    }
}

// Tables 1 to 4 by what they do: a mark and a letter; a named character; the
// same ASCII in both encodings; nothing.
TEST_F(Windows1252, EveryOctetFallsUnderExactlyOneKind) {
    int letters = 0, named = 0, spelled = 0, removed = 0;
    for (unsigned v = 0x80; v <= 0xFF; ++v) {
        const std::string u = In("U").MsoftAscii2Marc(Octet(v)), m = In("M").MsoftAscii2Marc(Octet(v));
        const bool ascii = std::all_of(m.begin(), m.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (u.empty() && m.empty()) ++removed;
        else if (u == m && ascii) ++spelled;
        else if (m.size() == 2 && static_cast<unsigned char>(m[0]) >= 0xE0 && rt::IsAsciiLetter(m[1])) ++letters;
        else ++named;
    }
    EXPECT_EQ(letters, 58);
    EXPECT_EQ(named, 30);
    EXPECT_EQ(spelled, 21);
    EXPECT_EQ(removed, 19);
}

// What the record's translation of Windows-1252 records relies on, for all
// 256 octets in every set: the argument is untouched, octets below 0x80 pass,
// every other octet is replaced by something else; and a text of all of them
// converts as its octets one by one.
TEST_F(Windows1252, EveryOctetPassesOrIsReplacedInEverySet) {
    for (const char* set : {"U", "M", "O", "V", "L"}) {
        Utf8MarcRecordClass& record = In(set);
        std::string all, expected;
        for (unsigned v = 0; v <= 0xFF; ++v) {
            const std::string text = "a" + Octet(v) + "b";
            const std::string copy = text;
            const std::string result = record.MsoftAscii2Marc(text);
            EXPECT_EQ(text, copy);
            ASSERT_GE(result.size(), 2u);
            EXPECT_EQ(result.front(), 'a');
            EXPECT_EQ(result.back(), 'b');
            const std::string middle = result.substr(1, result.size() - 2);
            if (v < 0x80) EXPECT_EQ(result, text) << v << " in " << set;
            else EXPECT_NE(middle, Octet(v)) << v << " in " << set;
            all += Octet(v);
            expected += middle;
        }
        EXPECT_EQ(record.MsoftAscii2Marc(all), expected) << set;
    }
}

TEST_F(Windows1252, MsoftAscii2MarcEdgeCases) {
    ExpectInEachSet({
        {"UMOV", "", ""},
        {"UMOV", "ab$c<1E>d<1D>", "ab$c<1E>d<1D>"},
        {"U", "Soci<E9>t<E9>", "Socie<CC 81>te<CC 81>"},
        {"MOV", "Soci<E9>t<E9>", "Soci<E2>et<E2>e"},
        {"U", "<DF>", "<CE B2>"},
        {"MOV", "<DF>", "ss"},
        {"MO", "<B2>", "<1B>p2<1B>s"},
        {"V", "<B2>", "<C2>"},
        {"U", "<B2>", "<C2 B2>"},
        {"UMOV", "one<A0>two", "onetwo"},
        {"MOV", "<B4>e", "<E2>e"},
        {"U", "<B4>e", "<CC 81>e"},
        {"U", "<C3 A9>", "A<CC 83><C2 A9>"},
        {"U", "<C0><C9><CE>", "A<CC 80>E<CC 81>I<CC 82>"},
        {"MOV", "<C0><C9><CE>", "<E1>A<E2>E<E3>I"},
        {"UMOV", "<80> <85> <97> <99> <BD>", "euro ... -- (TM) 1/2"},
        {"UMOV", "<81><82><83><84><86><87><8D><8F><90><95><9D><A4><A6><A7><AC><AF><B6><F7>", ""},
        {"U", "<92><94><BA>", "<CA B9><CA BA><E2 81 B0>"},
        {"MO", "<A1><A9><B0><BF><BA>", "<C6><C3><C0><C5><1B>p0<1B>s"},
        {"V", "<A1><A9><B0><BF><BA><B9><B3>", "<96><93><90><95><C0><C1><C3>"},
        {"U", "<91>a<B8>", "<CC 80>a<CC A6>"},
    }, [](Utf8MarcRecordClass& record, const std::string& text) { return record.MsoftAscii2Marc(text); });
}

// A record whose character object went missing makes it again.
TEST_F(Windows1252, MakesTheCharacterObjectWhenItIsMissing) {
    RecordTestAccess::MutableState(In("U")).MyUtf8Char.reset();
    EXPECT_EQ(In("U").MsoftAscii2Marc("\xE9"), T("e<CC 81>"));
    EXPECT_NE(RecordTestAccess::State(In("U")).MyUtf8Char, nullptr);
    RecordTestAccess::MutableState(In("M")).MyUtf8Char.reset();
    EXPECT_EQ(In("M").Marc2MsoftAscii("\xE2" "e", df::kWindows1252), "\xE9");
    EXPECT_NE(RecordTestAccess::State(In("M")).MyUtf8Char, nullptr);
}

// ---------------------------------------------------------------- Marc2MsoftAscii



// 8-bit text of a record held in "M", "O" or "V": read as the same record
// loaded into UTF-8 reads it (escape runs, references, each set's own octets,
// markers for octets that are no character), then shown in Windows-1252 in
// every flavour, the marks merged in every flavour: the mark nearest the
// letter first, each mark further out seeing what the walk made of the
// letter, and a mark that merges with nothing shown as R before its letter.
// A record held in Windows-1252 ("L") is shown by the Windows-1252 chart,
// never as MARC-8 (marc/text/windows_1252_record_test.cpp).
TEST_F(Windows1252, EightBitTextToWindows1252) {
    const std::vector<ToCp1252Case> cases = {
        {"MOV", kAll, "", ""},
        {"MOV", kAll, "abc xyz|<1B>p2<1B>s<1E>", "abc xyz|<B2><1E>"},
        {"MOV", kAll, "<E2>e<E9>s<E9>Z<EA>A<F0>c<E8>y<E8>Y<E4>N<E3>u<E1>a", "<E9><9A><8E><C5><E7><FF><9F><D1><FB><E0>"},
        {"MOV", kNoBullets, "e<E2> <E2>1 <E5>a <E2>E<E2>y <E9>c", "e 1 a <C9><FD> c"},
        {"MOV", kBullets, "e<E2> <E2>1 <E5>a <E9>c <E9>r", "e<95> <95>1 <95>a <95>c <95>r"},
        // Further marks see what the walk made of the letter: a merged
        // letter or R is no letter, while a mark that vanishes leaves it.
        {"MOV", kNoBullets, "<E8><E2>e <E2><F2>e <E8><E5>u", "<E9> <E9> <FC>"},
        {"MOV", kBullets, "<E8><E2>e <E2><F2>e <E8><E5>u", "<95><E9> <95><E9> <95><95>u"},
        // A special letter shown as its look-alike merges with no mark, as
        // the same letter read from UTF-8.
        {"MOV", kNoBullets, "<E8><B8> <E4><BC> <E8><E2><B8>", "i o i"},
        {"MOV", kBullets, "<E8><B8> <E4><BC> <E8><E2><B8>", "<95>i <95>o <95><95>i"},
        {"MOV", kNoBullets, "<E2><A1> <E2><F6>", "L "},
        {"MOV", kBullets, "<E2><A1> <E2><F6>", "<95>L<95><95> "},
        // MARC-8 special characters.
        {"MOV", kAll, "<A1><A2><A3><A4><A5><A6><A7><A9><AA><AB><AC><AD><AE><B0>", "L<D8><D0><DE><C6><8C><92>flat<AE><B1>OU''"},
        {"MOV", kAll, "<B1><B2><B3><B4><B5><B6><B7><B8><B9>5<BA><BC><BD>", "l<F8><F0><FE><E6><9C><94>i<A3>5<F0>ou"},
        {"MOV", kAll, "<AF>x<BF>", "alphaxgamma"},
        // Each set's own octets.
        {"MO", kAll, "<C0><C1><C2><C3><C4><C5><C6><C7><C8><BE>", "<B0>l(p)<A9>#<BF><A1><DF><80>l"},
        {"V", kAll, "<90><91><92><93><94><95><96><A0>", "<B0>[MARC+91](p)<A9>#<BF><A1>l"},
        {"V", kAll, "<C0><C1><C2><C3><C4><C5><C6><C7><C8><BE>", "<BA><B9><B2><B3>45678<DF>"},
        {"MOV", kAll, "<C9><CA><CB><CC><CD><D0><D9><DA><DB><DC><DD>", "9+-()09+-()"},
        // Escape runs and references are read; a Cyrillic letter has no display.
        {"MOV", kNoBullets, "x&#x00E9;y <1B>(NAB<1B>(B <1B>p1<1B>s", "x<E9>y  <B9>"},
        {"MOV", kBullets, "x&#x00E9;y <1B>(NAB<1B>(B <1B>p1<1B>s", "x<E9>y <95><95> <B9>"},
        // Octets with no display, the nonsort markers among them.
        {"MOV", kNoBullets, "<88>x<89><A8><E0>y<FF>", "x<B7>y[MARC+FF]"},
        {"MOV", kBullets, "<88>x<89><A8><E0>y<FF>", "<95>x<95><B7><95>y[MARC+FF]"},
        // Delimiters.
        {"MOV", kAll, "x$abc", "x |a bc"},
        {"MOV", kAll, "$ab", "|a b"},
        {"MOV", kAll, "x$a", "x |a "},
        {"MOV", kAll, "$", "| "},
        {"MOV", kAll, "x $a bc", "x |a bc"},
        // A mark as a code is a code of its own, no character (U+FFFD): the
        // bullet in every flavour, as every code with no display of one
        // character, and the text keeps its first letter.
        {"MOV", kAll, "$<E2>e<E1>a", "|<95> e<E0>"},
        {"MOV", kAll, "x$<14>abc$<1F>9781", "x |<95> abc |<95> 9781"},
        {"V", kAll, "$<AF>Title", "|<95> Title"},
    };
    ExpectDisplays(cases);
}

// A mark with no letter after it at a subfield's end (before a delimiter or
// at the text's end, an escape between them or not) merges only with a
// letter that has no mark of its own. After a letter with its own marks it
// merges with nothing and gives R where it stands, after the letter, as the
// same text loaded into UTF-8 shows it. The display gives the letter's own
// mark back.
TEST_F(Windows1252, AMarkAtASubfieldsEndNeverDisplacesALettersOwnMark) {
    const std::vector<ToCp1252Case> cases = {
        {"MOV", kNoBullets, "$aCaf<E2>e<E1>$bx", "|a Caf<E9> |b x"},
        {"MOV", kBullets, "$aCaf<E2>e<E1>$bx", "|a Caf<E9><95> |b x"},
        {"MOV", kNoBullets, "$aNi<E4>n<E2>", "|a Ni<F1>"},
        {"MOV", kBullets, "$aNi<E4>n<E2>", "|a Ni<F1><95>"},
        // A Greek mark left at the end, its escape closed or not.
        {"MOV", kNoBullets, "$a<E8>o<1B>(S\"<1B>(B", "|a <F6>"},
        {"MOV", kBullets, "$a<E8>o<1B>(S\"<1B>(B$bx", "|a <F6><95> |b x"},
        {"MOV", kBullets, "$a<E8>o<1B>(S\"", "|a <F6><95>"},
        // Each mark of its own stays before the letter; the stray one after it.
        {"MOV", kBullets, "$a<E9>e<E2>", "|a <95>e<95>"},
        {"MOV", kBullets, "$a<E8><E2>e<E1><E3>", "|a <95><E9><95><95>"},
        // A letter with no mark of its own takes it, as it did.
        {"MOV", kAll, "$aCafe<E2>$bCafe<E2>", "|a Caf<E9> |b Caf<E9>"},
        // Of two such marks, the one right after the letter is tried first.
        {"MOV", kNoBullets, "$aCafe<E2><E1>", "|a Caf<E9>"},
        {"MOV", kNoBullets, "$aCafe<E1><E2>", "|a Caf<E8>"},
        {"MOV", kNoBullets, "x<E2>", "x"},
        {"MOV", kBullets, "x<E2>", "<95>x"},
        // Not at a subfield's end: the mark stands on the character after it.
        {"MOV", kBullets, "<E2>e<E1> x", "<E9><95> x"},
    };
    ExpectDisplays(cases);
    for (const char* set : {"M", "O", "V"}) {
        Utf8MarcRecordClass& record = In(set);
        for (const char* text : {"Caf<E2>e<E1>", "Cafe<E2>", "Caf<E2>e<E8>", "Cafe<E2><E1>"})
            for (const Flavour& flavour : df::kTable)
                EXPECT_EQ(Hex(record.MsoftAscii2Marc(record.Marc2MsoftAscii(T(text), flavour.Number))),
                          Hex(T("Caf<E2>e")))
                    << text << " in " << set << ", flavour " << flavour.Name;
        EXPECT_EQ(Hex(record.MsoftAscii2Marc(record.Marc2MsoftAscii(T("Ni<E4>n<E2>"), df::kWindows1252Bullets))),
                  Hex(T("Ni<E4>n")))
            << set;
    }
}

// Random fields of letters that carry at most one mark that Windows-1252
// merges, and of letters, digits and signs with none, each subfield ending
// with a stray mark or not: in the flavours without bullets every letter
// shows with its own mark (a stray mark after a letter of no mark merges with
// it where Windows-1252 holds the pair), the flavours with bullets add only
// bullets, and the display comes back with each letter's own mark.
TEST_F(Windows1252, RandomFieldsShowEveryLetterWithItsOwnMark) {
    // The Windows-1252 letters with a mark, by their mark and base letter in MARC-8.
    std::map<std::string, std::string> merged;
    std::vector<std::string> lettersWithMark;
    for (unsigned v = 0x80; v <= 0xFF; ++v) {
        const std::string marc8 = In("M").MsoftAscii2Marc(Octet(v));
        if (marc8.size() != 2 || static_cast<unsigned char>(marc8[0]) < 0xE0 || !rt::IsAsciiLetter(marc8[1])) continue;
        merged[marc8] = Octet(v);
        lettersWithMark.push_back(Octet(v));
    }
    ASSERT_EQ(lettersWithMark.size(), 58u);
    const std::string plain = "abcdefghijklmnopqrstuvwxyzAEINOUYZ0123456789.,-( )";
    const std::string strayMarks = T("<E1><E2><E3><E4><E8><E9><EA><F0><E5><E6><F2>");
    std::mt19937 random(1252);
    const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
    int strays = 0, takenByBareLetters = 0;
    for (int field = 0; field < 250; ++field) {
        std::string text, shown, back;
        const size_t subfields = 1 + pick(3);
        for (size_t s = 0; s < subfields; ++s) {
            const std::string code(1, static_cast<char>('a' + s));
            text += "\x1F" + code;
            shown += (s == 0 ? "|" : " |") + code + " ";
            back += (s == 0 ? "|" : " |") + code + " ";
            std::string lastPlain;  // the last character, when it is an ASCII one
            for (size_t k = 1 + pick(6); k > 0; --k) {
                if (pick(3) == 0) {
                    const std::string letter = lettersWithMark[pick(lettersWithMark.size())];
                    text += In("M").MsoftAscii2Marc(letter);
                    back += In("M").MsoftAscii2Marc(letter);
                    shown += letter;
                    lastPlain.clear();
                } else {
                    // No blank at either end of a subfield: the display spaces its delimiters.
                    char c = plain[pick(plain.size())];
                    if (c == ' ' && (k == 1 || (lastPlain.empty() && shown.back() == ' '))) c = 'x';
                    text += c;
                    back += c;
                    shown += c;
                    lastPlain.assign(1, c);
                }
            }
            if (pick(2) == 0) {
                const std::string mark(1, strayMarks[pick(strayMarks.size())]);
                text += mark;
                ++strays;
                if (const auto pair = merged.find(mark + lastPlain); !lastPlain.empty() && pair != merged.end()) {
                    shown.back() = pair->second[0];
                    back.insert(back.size() - 1, mark);
                    ++takenByBareLetters;
                }
            }
        }
        for (const char* set : {"M", "O", "V"}) {
            Utf8MarcRecordClass& record = In(set);
            const std::string withBullets = record.Marc2MsoftAscii(text, kBullets.front());
            for (const Flavour& flavour : df::kTable) {
                const std::string inFlavour = record.Marc2MsoftAscii(text, flavour.Number);
                if (!flavour.Bullets) {
                    ASSERT_EQ(Hex(inFlavour), Hex(shown)) << Hex(text) << " in " << set << ", " << flavour.Name;
                    EXPECT_EQ(Hex(record.MsoftAscii2Marc(inFlavour)), Hex(back)) << Hex(text) << " in " << set;
                    continue;
                }
                EXPECT_EQ(Hex(inFlavour), Hex(withBullets)) << Hex(text) << " in " << set << ", " << flavour.Name;
                std::string withoutBullets = inFlavour;
                withoutBullets.erase(std::remove(withoutBullets.begin(), withoutBullets.end(), '\x95'),
                                     withoutBullets.end());
                EXPECT_EQ(Hex(withoutBullets), Hex(shown)) << Hex(text) << " in " << set << ", " << flavour.Name;
            }
        }
    }
    // The cases the check is for are there.
    EXPECT_GT(strays, 150);
    EXPECT_GT(takenByBareLetters, 10);
}

// UTF-8 text: the Windows-1252 flavours give Windows-1252, the others UTF-8
// limited to U+0000-U+00FF; a flavour that keeps marks apart merges none.
TEST_F(Windows1252, Utf8TextToWindows1252AndLatin1) {
    const std::vector<ToCp1252Case> cases = {
        {"U", kAll, "", ""},
        {"U", kAll, "abc xyz|<1B>p2<1B>s<1E>", "abc xyz|<1B>p2<1B>s<1E>"},
        {"U", {df::kWindows1252}, "e<CC 81>", "<E9>"},
        {"U", kLatin1Form, "e<CC 81>", "<C3 A9>"},
        {"U", {df::kWindows1252Bullets}, "e<CC 81>", "e<95>"},
        {"U", kCp1252, "<C3 A9>", "<E9>"},
        {"U", kLatin1Form, "<C3 A9>", "<C3 A9>"},
        {"U", {df::kWindows1252}, "e<CC 81><CC A3>", "<E9>"},
        {"U", {df::kLatin1Bullets}, "e<CC 81><CC A3>", "<C3 A9><C2 95>"},
        {"U", {df::kWindows1252}, "<CC 81>e <C3 A9><CC 81> <C4 81>", "e <E9> a"},
        {"U", {df::kLatin1}, "<CC 81>e <C3 A9><CC 81> <C4 81>", "e <C3 A9> a"},
        {"U", {df::kLatin1Bullets}, "<CC 81>e <C3 A9><CC 81> <C4 81>", "<C2 95>e <C3 A9><C2 95> a<C2 95>"},
        {"U", {df::kWindows1252Bullets}, "<CC 81>e", "<95>e"},
        // A precomposed letter that neither form holds shows as its decomposition.
        {"U", {df::kWindows1252}, "Mu<E1 B8 A5>ammad, Vi<E1 BB 87>t", "Muhammad, Viet"},
        {"U", {df::kLatin1Bullets}, "Mu<E1 B8 A5>ammad, Vi<E1 BB 87>t", "Muh<C2 95>ammad, Vie<C2 95><C2 95>t"},
        {"U", {df::kWindows1252Bullets}, "Mu<E1 B8 A5>ammad, Vi<E1 BB 87>t", "Muh<95>ammad, Vie<95><95>t"},
        {"U", {df::kWindows1252}, "<C7 98><E1 BB 9D>", "<FC>o"},
        {"U", {df::kWindows1252}, "s<CC 8C>Z<CC 8C>c<CC 8C>Y<CC 88>A<CC 8A>c<CC A7>", "<9A><8E>c<9F><C5><E7>"},
        {"U", {df::kLatin1Bullets}, "s<CC 8C>Z<CC 8C>c<CC 8C>Y<CC 88>A<CC 8A>c<CC A7>", "sZc<C2 95>Y<C3 85><C3 A7>"},
        {"U", kCp1252, "<C3 BE><C3 9E><C2 A3><C3 B0><C2 A0><C3 97><C3 B7><C3 9F>", "<FE><DE><A3><F0><A0><D7><F7><DF>"},
        {"U", kLatin1Form, "<C3 BE><C3 9E><C2 A3><C3 B0><C2 A0><C3 97><C3 B7><C3 9F>",
         "<C3 BE><C3 9E><C2 A3><C3 B0><C2 A0><C3 97><C3 B7><C3 9F>"},
        {"U", {df::kWindows1252}, "<C5 92><CE B2><CA B9><CA BA><E2 81 B0><C4 91>", "<8C><DF><92><94><BA><F0>"},
        {"U", {df::kLatin1Bullets}, "<C5 92><CE B2><CA B9><CA BA><E2 81 B0><C4 91>", "OEbeta'\"0<C3 B0>"},
        {"U", {df::kWindows1252}, "<CC B2>x", "x"},
        {"U", {df::kLatin1Bullets}, "<CC B2>x", "<C2 95>x"},
        {"U", {df::kWindows1252Bullets}, "<CC B2>x", "<95>x"},
        // Windows-1252's own characters at 0x80-0x9F.
        {"U", kCp1252, "<C5 A0><C5 A1><C5 BD><C5 BE><C5 B8>", "<8A><9A><8E><9E><9F>"},
        {"U", kLatin1Form, "<C5 A0><C5 A1><C5 BD><C5 BE><C5 B8>", "SsZzY"},
        {"U", kCp1252, "<E2 82 AC><E2 80 94><E2 80 9C><E2 80 A6><CB 86><E2 84 A2>", "<80><97><93><85><88><99>"},
        {"U", {df::kLatin1Bullets}, "<E2 82 AC><E2 80 94><E2 80 9C><E2 80 A6><CB 86><E2 84 A2>",
         "<C2 95><C2 95><C2 95><C2 95><C2 95><C2 95>"},
        {"U", kLatin1FormNoBullets, "<E2 82 AC><E2 80 94>", ""},
        // Nonsort markers and other scripts.
        {"U", {df::kWindows1252}, "<C2 98>a<C2 9C><D0 96><F0 9F 98 80>", "a"},
        {"U", {df::kLatin1Bullets}, "<C2 98>a<C2 9C><D0 96><F0 9F 98 80>", "<C2 95>a<C2 95><C2 95><C2 95>"},
        // Octets of no well-formed character, each alone.
        {"U", {df::kLatin1Bullets}, "<C3>A <A9>B <E2 82> <C3 A9 A9> <C1 A9> <F0 9F 98>",
         "<C2 95>A <C2 95>B <C2 95><C2 95> <C3 A9><C2 95> <C2 95> <C2 95><C2 95><C2 95>"},
        {"U", {df::kWindows1252}, "<C3>A <E2 82>", "A "},
        // Delimiters.
        {"U", kAll, "x$abc", "x |a bc"},
        {"U", kAll, "$ab", "|a b"},
        {"U", kAll, "x$a", "x |a "},
        {"U", kAll, "$", "| "},
        {"U", {df::kWindows1252}, "x<C3 A9>$a", "x<E9> |a "},
        // A code shown in two octets of the Latin-1 form stays whole.
        {"U", kCp1252, "x$<C3 A9>bc", "x |<E9> bc"},
        // A mark after a code begins the text: it never merges with the code.
        {"U", kLatin1FormNoBullets, "x$<C3 A9>bc $e<CC 81>", "x |<C3 A9> bc |e "},
        {"U", {df::kLatin1Bullets}, "x$<C3 A9>bc $e<CC 81>", "x |<C3 A9> bc |e <C2 95>"},
        // A code with no form of one character shows as the bullet, the
        // text whole.
        {"U", kCp1252, "$<CE B1>Title $<EF BF BD>bAssociation $<1F>978", "|<95> Title |<95> bAssociation |<95> 978"},
        {"U", kLatin1Form, "$<D0 96>Title $<E2 80 8F>Text", "|<C2 95> Title |<C2 95> Text"},
        {"U", {df::kLatin1Bullets}, "$<CC 81>b $<DE B1>", "|<C2 95> b |<C2 95> "},
    };
    ExpectDisplays(cases);
}


// The named characters of UTF-8 text, each as the record's getter gives it.
TEST_F(Windows1252, NamedUtf8CharactersInBothForms) {
    struct Named {
        Getter getter;
        const char* cp1252;
        const char* latin1;
    };
    const std::vector<Named> rows = {
        {&Utf8MarcRecordClass::MarcDSlashUpper, "<D0>", "<C3 90>"}, {&Utf8MarcRecordClass::MarcDSlashLower, "<F0>", "<C3 B0>"},
        {&Utf8MarcRecordClass::MarcIDotless, "i", "i"},           {&Utf8MarcRecordClass::MarcLSlashUpper, "L", "L"},
        {&Utf8MarcRecordClass::MarcLSlashLower, "l", "l"},        {&Utf8MarcRecordClass::MarcOEUpper, "<8C>", "OE"},
        {&Utf8MarcRecordClass::MarcOELower, "<9C>", "oe"},        {&Utf8MarcRecordClass::MarcOHookUpper, "O", "O"},
        {&Utf8MarcRecordClass::MarcOHookLower, "o", "o"},         {&Utf8MarcRecordClass::MarcUHookUpper, "U", "U"},
        {&Utf8MarcRecordClass::MarcUHookLower, "u", "u"},         {&Utf8MarcRecordClass::MarcMiagkiiZnak, "<92>", "'"},
        {&Utf8MarcRecordClass::MarcTverdiiZnak, "<94>", "\""},     {&Utf8MarcRecordClass::MarcAyn, "'", "'"},
        {&Utf8MarcRecordClass::MarcAlif, "'", "'"},               {&Utf8MarcRecordClass::MarcAlpha, "alpha", "alpha"},
        {&Utf8MarcRecordClass::MarcBeta, "<DF>", "beta"},         {&Utf8MarcRecordClass::MarcGamma, "gamma", "gamma"},
        {&Utf8MarcRecordClass::MarcSuperscript0, "<BA>", "0"},    {&Utf8MarcRecordClass::MarcSuperscript1, "<B9>", "<C2 B9>"},
        {&Utf8MarcRecordClass::MarcSuperscript2, "<B2>", "<C2 B2>"}, {&Utf8MarcRecordClass::MarcSuperscript3, "<B3>", "<C2 B3>"},
        {&Utf8MarcRecordClass::MarcSuperscript4, "4", "4"},       {&Utf8MarcRecordClass::MarcSuperscript9, "9", "9"},
        {&Utf8MarcRecordClass::MarcSuperscriptPlus, "+", "+"},    {&Utf8MarcRecordClass::MarcSuperscriptMinus, "-", "-"},
        {&Utf8MarcRecordClass::MarcSuperscriptParensLeft, "(", "("}, {&Utf8MarcRecordClass::MarcSuperscriptParensRight, ")", ")"},
        {&Utf8MarcRecordClass::MarcSubscript0, "0", "0"},         {&Utf8MarcRecordClass::MarcSubscript5, "5", "5"},
        {&Utf8MarcRecordClass::MarcSubscript9, "9", "9"},         {&Utf8MarcRecordClass::MarcSubscriptPlus, "+", "+"},
        {&Utf8MarcRecordClass::MarcSubscriptMinus, "-", "-"},     {&Utf8MarcRecordClass::MarcSubscriptParensLeft, "(", "("},
        {&Utf8MarcRecordClass::MarcSubscriptParensRight, ")", ")"}, {&Utf8MarcRecordClass::MarcFlat, "flat", "flat"},
        {&Utf8MarcRecordClass::MarcSharp, "#", "#"},              {&Utf8MarcRecordClass::MarcPressing, "(p)", "(p)"},
        {&Utf8MarcRecordClass::MarcLScript, "l", "l"},            {&Utf8MarcRecordClass::MarcDegree, "<B0>", "<C2 B0>"},
        {&Utf8MarcRecordClass::MarcCopyright, "<A9>", "<C2 A9>"}, {&Utf8MarcRecordClass::MarcThornUpper, "<DE>", "<C3 9E>"},
        {&Utf8MarcRecordClass::MarcQuestionInverted, "<BF>", "<C2 BF>"},
        {&Utf8MarcRecordClass::MarcExclamationInverted, "<A1>", "<C2 A1>"},
    };
    Utf8MarcRecordClass& record = In("U");
    for (const Named& k : rows) {
        const std::string c = (record.*k.getter)();
        for (const Flavour& flavour : df::kTable)
            EXPECT_EQ(Hex(record.Marc2MsoftAscii(c, flavour.Number)), Hex(T(flavour.Windows1252 ? k.cp1252 : k.latin1)))
                << Hex(c) << ", " << flavour.Name;
    }
}

// Every Windows-1252 character of UTF-8 text shows as its own octet in the
// Windows-1252 flavours; in the other flavours Latin-1 stays and the rest of
// 0x80-0x9F becomes the replacement or its plain letter.
TEST_F(Windows1252, EveryWindows1252CharacterShowsAsItsOctet) {
    Utf8MarcRecordClass& record = In("U");
    int shown = 0;
    for (const CapturedOctet& row : ReadCapture()) {
        if (row.Ucs < 0) continue;
        const std::string c = U(static_cast<uint32_t>(row.Ucs));
        for (const Flavour& flavour : df::kTable) {
            if (flavour.Windows1252) {
                EXPECT_EQ(record.Marc2MsoftAscii(c, flavour.Number), Octet(row.Octet)) << Hex(c) << ", " << flavour.Name;
            } else if (row.Octet >= 0xA0) {
                EXPECT_EQ(record.Marc2MsoftAscii(c, flavour.Number), c) << Hex(c) << ", " << flavour.Name;
            }
        }
        ++shown;
    }
    EXPECT_EQ(shown, 123);
}

// The letters with a diacritic come back from either encoding; the four
// characters that UTF-8 carries by others come back from UTF-8, and the
// MARC-8 symbols of "M" and "O" from those sets; text of an 8-bit record in
// every flavour.
TEST_F(Windows1252, TextComesBackFromTheRecord) {
    for (const CapturedOctet& row : ReadCapture()) {
        if (!IsLetterWithMark(row)) continue;
        for (const char* set : {"U", "M", "O", "V"})
            EXPECT_EQ(In(set).Marc2MsoftAscii(In(set).MsoftAscii2Marc(Octet(row.Octet)), df::kWindows1252), Octet(row.Octet))
                << Hex(Octet(row.Octet)) << " in " << set;
    }
    const std::string carried = T("<DF><92><94><BA><8C><9C><C6><D0><D8><DE><E6><F0><F8><FE><A1><A3><A9><AE><B0><B1><B2><BF>");
    EXPECT_EQ(Hex(In("U").Marc2MsoftAscii(In("U").MsoftAscii2Marc(carried), df::kWindows1252)), Hex(carried));
    const std::string symbols = T("<A1><A9><B0><BF><A3><AE><B1>");
    for (const char* set : {"M", "O", "V"})
        EXPECT_EQ(Hex(In(set).Marc2MsoftAscii(In(set).MsoftAscii2Marc(symbols), df::kWindows1252)), Hex(symbols)) << set;
    // 8-bit text with letters and signs that Windows-1252 holds is shown as
    // that text in every flavour, and comes back to the record's octets.
    const std::string text = T("Soci<E9>t<E9> <C0>a <FF>l<E8>ve, <C5>ngstr<F6>m <D1><E7> 20<B0>C <A3>5 <A9> <C6>sir <F8>l "
                               "<D0><F0><DE><FE><D8><E6> <8C><9C> <92>x<94> <A1><BF><AE><B1><B2><B3><B9><BA> <8A><9E><9F>");
    for (const char* set : {"M", "O", "V"}) {
        const std::string held = In(set).MsoftAscii2Marc(text);
        for (const Flavour& flavour : df::kTable) {
            const std::string shown = In(set).Marc2MsoftAscii(held, flavour.Number);
            EXPECT_EQ(Hex(shown), Hex(text)) << set << ", flavour " << flavour.Name;
            EXPECT_EQ(Hex(In(set).MsoftAscii2Marc(shown)), Hex(held)) << set << ", flavour " << flavour.Name;
        }
    }
}

// UTF-8 outside the Windows-1252 flavours stays well-formed UTF-8 of
// U+0000-U+00FF whatever the input.
TEST_F(Windows1252, TheLatin1FormIsAlwaysLatin1Utf8) {
    std::string text;
    for (uint32_t cp = 1; cp < 0x3000; cp += (cp < 0x400 ? 1 : 7)) text += (cp % 5 == 0 ? "\x1F" : "") + U(cp);
    for (unsigned v = 0x80; v <= 0xFF; ++v) text += Octet(v) + (v % 3 == 0 ? "\x1F" : "x");
    text += T("<C3><E2 82><F0 9F 98>");
    for (int32_t flavour : kLatin1Form) {
        const std::string out = In("U").Marc2MsoftAscii(text, flavour);
        for (size_t i = 0; i < out.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(out[i]);
            if (c < 0x80) continue;
            ASSERT_TRUE((c == 0xC2 || c == 0xC3) && i + 1 < out.size() &&
                        (static_cast<unsigned char>(out[i + 1]) & 0xC0) == 0x80)
                << "flavour " << flavour << " at " << i;
            ++i;
        }
    }
}

// A number that no flavour's row names shows as the flavour of
// df::kUnknownShowsAs, in a record held in each set.
TEST_F(Windows1252, UnknownFlavoursShowAsTheirRow) {
    const std::vector<const char*> texts = {
        "$aCaf<E2>e<E1> <E8><B8> x<88>y$bNi<E4>n<E2>",
        "$ae<CC 81><CC A3> <CC 81>e <C5 92><E2 82 AC><D0 96> <C3>A$b<C3 A9>",
        "<80><8C><95><A9><E9> x$<C3 A9>bc",
    };
    for (const char* set : {"U", "M", "O", "V", "L"})
        for (const char* text : texts) {
            const std::string expected = In(set).Marc2MsoftAscii(T(text), df::kUnknownShowsAs);
            for (int32_t flavour : display_flavours_test::UnknownFlavours())
                EXPECT_EQ(Hex(In(set).Marc2MsoftAscii(T(text), flavour)), Hex(expected))
                    << text << " in " << set << ", flavour " << flavour;
        }
}

}  // namespace
