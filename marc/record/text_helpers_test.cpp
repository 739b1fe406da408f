/*
 * Tests for the record's text helpers, each run against a UTF-8 record (utf8) and, where the kinds
 * differ, an 8-bit record (marc8) from the TwoRecords fixture. Most tests are tables of inputs and
 * expected results looped through EXPECT_EQ, with the inputs streamed into the failure message so
 * a failing row can be found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chars/test_octets.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"
#include "platform/events.h"

namespace {

using test_octets::O;
using test_octets::U;

using record_test::D;
using TextHelpers = record_test::TwoRecords;

TEST_F(TextHelpers, SafeStuff) {
    struct Case {
        std::string Text;
        int32_t Start;
        int16_t Length;
        std::string Replacement, Expected;
    };
    // Traced through Splice: {"abc",1,2} keeps the empty text before octet 1, adds "X", and keeps
    // the text from octet 3, giving "Xc"; {"abc",2,0} has no length, so "X" is inserted before
    // octet 2; the int32 and int16 extremes stay in 64-bit arithmetic and fall past the end, so
    // they append.
    const std::vector<Case> cases = {
        {"abcdef", 3, 2, "XY", "abXYef"}, {"abc", 0, 2, "X", "Xabc"}, {"abc", 1, 2, "X", "Xc"},
        {"abc", 1, 5, "X", "X"},          {"abc", 4, 1, "X", "abcX"}, {"abc", 2, 0, "X", "aXbc"},
        {"", 5, 3, "X", "X"},             {"abc", 3, 5, "", "ab"},    {"abc", -7, 0, "X", "Xabc"},
        {"abc", 9, -3, "X", "abcX"},      {"abc", 3, 1, "", "ab"},    {"abc", 2147483647, 32767, "X", "abcX"},
        {"abc", -2147483647 - 1, 1, "X", "Xabc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8.SafeStuff(c.Text, c.Start, c.Length, c.Replacement), c.Expected)
            << c.Text << " " << c.Start << " " << c.Length;
}

TEST_F(TextHelpers, SafeMidInBothKindsOfRecord) {
    const std::string aeb = "a" + U(0xE9) + " b";
    const std::string ea = U(0xE9) + "a";
    struct Case {
        std::string Text;
        int32_t Start, Length;
        bool StartInCharacters;
        std::string Utf8Expected, Marc8Expected;
    };
    // In a UTF-8 record the length counts characters: {aeb,2,2} takes the two-octet é and the
    // blank. In an 8-bit record it counts octets, so the same row gives only é's two octets.
    // {ea,3,5,true} skips two characters, which lands past the three octets and gives "". The
    // 8-bit record reads 3 as an octet and gives "a".
    const std::vector<Case> cases = {
        {"abcdef", 3, -1, false, "cdef", "cdef"},
        {"abcdef", 3, 0, false, "", ""},
        {"abcdef", 3, -2, false, "", ""},
        {"abcdef", 0, 2, false, "ab", "ab"},
        {"abcdef", 7, 2, false, "", ""},
        {"abcdef", 5, 9, true, "ef", "ef"},
        {aeb, 2, 2, false, U(0xE9) + " ", U(0xE9)},
        {ea, 2, 1, true, "a", O("A9")},
        {ea, 2, 1, false, O("A9"), O("A9")},
        {ea, 3, 5, true, "", "a"},
        {ea, 1, -1, false, ea, ea},
        {"x" + O("E2 82"), 2, 1, false, O("E2 82"), O("E2")},  // a character cut short at the end
        {"abc", 2147483647, 2147483647, true, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8.SafeMid(c.Text, c.Start, c.Length, c.StartInCharacters), c.Utf8Expected)
            << c.Text << " " << c.Start << " " << c.Length;
        EXPECT_EQ(marc8.SafeMid(c.Text, c.Start, c.Length, c.StartInCharacters), c.Marc8Expected)
            << c.Text << " " << c.Start << " " << c.Length;
    }
}

TEST_F(TextHelpers, SafeRightInBothKindsOfRecord) {
    const std::string xea = "x" + U(0xE9) + "a";
    struct Case {
        std::string Text;
        int32_t Length;
        std::string Utf8Expected, Marc8Expected;
    };
    // The UTF-8 record counts only octets that are not continuation octets from the right: for xea
    // and 2, "a" is the first and é's lead octet the second. The 8-bit record takes the last two
    // octets, splitting é.
    const std::vector<Case> cases = {
        {"abc", 5, "abc", "abc"}, {"abc", 2, "bc", "bc"}, {"abc", 0, "", ""}, {xea, 2, U(0xE9) + "a", O("A9") + "a"},
        {xea, 9, xea, xea},       {"", 3, "", ""},        {"abc", -1, "", ""},  // not the invalid-argument error
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8.SafeRight(c.Text, c.Length), c.Utf8Expected) << c.Text << " " << c.Length;
        EXPECT_EQ(marc8.SafeRight(c.Text, c.Length), c.Marc8Expected) << c.Text << " " << c.Length;
    }
}

TEST_F(TextHelpers, RatSearchesFromTheRightAndYieldsBeforeEveryComparison) {
    int yields = 0;
    platform::ScopedEventPump pump([&] { ++yields; });
    EXPECT_EQ(utf8.Rat("a.b.c", "."), 4);
    // LastPosition begins at 5 - 1 + 1 = 5 and compares there and at 4, where "." matches, so the
    // pump runs twice.
    EXPECT_EQ(yields, 2);  // positions 5 and 4 compared
    EXPECT_EQ(utf8.Rat("a.b.c", "x"), 0);
    EXPECT_EQ(utf8.Rat("", "."), 0);
    EXPECT_EQ(utf8.Rat("abc", ""), 0);
    EXPECT_EQ(utf8.Rat("ab", "abc"), 0);
    // The search starts at the last place the whole sought text fits, position 2, so overlapping
    // matches further left are never seen.
    EXPECT_EQ(utf8.Rat("aaa", "aa"), 2);
    yields = 0;
    // Only a comparison type of 1 skips the pump; no value and 0 both go through Rat.
    EXPECT_EQ(utf8.RatExtended("a.b.c", ".", 1), 4);
    EXPECT_EQ(yields, 0);
    EXPECT_EQ(utf8.RatExtended("a.b.c", "."), 4);
    EXPECT_EQ(utf8.RatExtended("a.b.c", "b", 0), 3);
    EXPECT_GT(yields, 0);
}

TEST_F(TextHelpers, ReplaceCharacters) {
    struct Case {
        std::string Text, Remove, Replacement;
        bool Collapse;
        std::string Expected;
    };
    // For {"aab","ab","b"} the reversed tail is "b" after the first match. Adding "a" makes it
    // read "ab" again, which is replaced by "b" once more, so both occurrences collapse to "b".
    const std::vector<Case> cases = {
        {"a--b", "-", " ", true, "a b"},
        {"a--b", "-", " ", false, "a  b"},
        {"aaa", "aa", "b", false, "ab"},  // overlapping: the rightmost wins
        {"abc", "", "x", false, "abc"},
        {"abc", "b", "b", false, "abc"},
        {"a b", " ", "  ", true, "a  b"},  // collapsing only for a one-blank replacement
        {"abab", "ab", "", false, ""},
        {"xab", "ab", "a", false, "xa"},
        {"aab", "ab", "b", false, "b"},  // the replacement is seen by the next position to the left
        {O("CA BE") + "x" + O("CA BE"), O("CA BE"), O("CA BC"), false, O("CA BC") + "x" + O("CA BC")},
        {"abc", std::string(40000, 'a'), "x", false, "abc"},  // a long sought text does not overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8.ReplaceCharacters(c.Text, c.Remove, c.Replacement, c.Collapse), c.Expected)
            << c.Text << " " << c.Remove << " " << c.Replacement;
}

TEST_F(TextHelpers, RemovingRepeatsBlanksAndEdges) {
    // With "aa", "aaaaa" loses one copy at 0 and leaves "aaa", which no longer holds "aaaa".
    // "xabababy" loses one "ab" twice, restarting from 0 each time.
    EXPECT_EQ(utf8.RemoveRepeatedCharacters("a   b  c", " "), "a b c");
    EXPECT_EQ(utf8.RemoveRepeatedCharacters("a....b", ".."), "a..b");
    EXPECT_EQ(utf8.RemoveRepeatedCharacters("xabababy", "ab"), "xaby");
    EXPECT_EQ(utf8.RemoveRepeatedCharacters("aaaaa", "aa"), "aaa");
    EXPECT_EQ(utf8.RemoveRepeatedCharacters("abc", ""), "abc");  // would never end
    EXPECT_EQ(utf8.RemoveSpaces(" a b  c "), "abc");
    EXPECT_EQ(utf8.RemoveSpaces(std::string(40000, 'x') + " y"), std::string(40000, 'x') + "y");

    struct Case {
        std::string Text, Character, Leading, Trailing;
    };
    // A character longer than the text matches neither end. For "xabab" only the trailing copies
    // of "ab" go, leaving "x".
    const std::vector<Case> cases = {
        {"..a.", ".", "a.", "..a"}, {"...", ".", "", ""},   {"a.b..", ".", "a.b..", "a.b"},
        {"ab", "abc", "ab", "ab"},  {"abab", "ab", "", ""}, {"xabab", "ab", "xabab", "x"},
        {"abc", "", "abc", "abc"},  // an empty character would never end
        {"", ".", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8.RemoveLeadingCharacter(c.Text, c.Character), c.Leading) << c.Text << " " << c.Character;
        EXPECT_EQ(utf8.RemoveTrailingCharacter(c.Text, c.Character), c.Trailing) << c.Text << " " << c.Character;
    }
}

TEST_F(TextHelpers, BlanksAroundDelimiters) {
    const std::vector<std::pair<std::string, std::string>> adding = {
        {"$aX$bY", "$a X $b Y"}, {"$a X", "$a  X"}, {"X$", "X$"}, {"", ""}, {"$a", "$a "},
        // A delimiter after a delimiter is its code, as the split reads it: the blank follows it.
        {"$$a", "$$ a"}, {"$$$a", "$$  $a "}, {"$$", "$$ "}, {"a$$b", "a $$ b"}, {"$a$$", "$a  $$ "},
        {"x$a$", "x $a $"}, {"$$$", "$$ $"}, {"$ab$$cd", "$a b $$ cd"},
    };
    for (const auto& [text, expected] : adding) EXPECT_EQ(utf8.AddSpacesAroundDelimiters(D(text)), D(expected)) << text;
    // The blank follows the whole code: in a UTF-8 record its whole character,
    // in an 8-bit record its octet.
    struct Code {
        std::string text, utf8, eightBit;
    };
    const std::vector<Code> codes = {
        {"$\xC2\xA9X$\xE4\xB8\x80Y", "$\xC2\xA9 X $\xE4\xB8\x80 Y", "$\xC2 \xA9X $\xE4 \xB8\x80Y"},
        {"$\xC3X", "$\xC3 X", "$\xC3 X"},
        {"$\xCC\x81X", "$\xCC\x81 X", "$\xCC \x81X"},
    };
    for (const Code& c : codes) {
        EXPECT_EQ(utf8.AddSpacesAroundDelimiters(D(c.text)), D(c.utf8)) << c.text;
        EXPECT_EQ(marc8.AddSpacesAroundDelimiters(D(c.text)), D(c.eightBit)) << c.text;
    }

    // Each delimiter keeps the octet after it as its code before the rest is trimmed. So "a $ $b"
    // is walked from the right, and the blank before each delimiter goes, giving "a$$b". A text
    // without a delimiter keeps its outer blanks.
    const std::vector<std::pair<std::string, std::string>> removing = {
        {" $a X $b Y ", "$aX$bY"}, {"$a X $b Y", "$aX$bY"}, {"  x  ", "  x  "}, {"x $", "x$"},
        {"  a  $b  c  ", "a$bc"},  {"$a   ", "$a"},         {"a $ $b", "a$$b"},
    };
    for (const auto& [text, expected] : removing)
        EXPECT_EQ(utf8.RemoveSpacesAroundDelimiters(D(text)), D(expected)) << text;

    // Past 32,767 octets the positions do not overflow.
    const std::string longText = std::string(40000, 'x') + D(" $a y");
    EXPECT_EQ(utf8.RemoveSpacesAroundDelimiters(longText), std::string(40000, 'x') + D("$ay"));
}

TEST_F(TextHelpers, RemoveDelimiters) {
    const std::string delimiter = D("$");
    // An empty or one-blank replacement puts a blank in place of the delimiter and drops its code
    // with it: "$$a" loses both "$" and gives " a". Any other replacement stands in for the
    // delimiter alone.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"$aX$bY", "", " X Y"},      {"$aX$bY", " ", " X Y"},    {"$aX$bY", "|", "|aX|bY"},
        {"$aX$bY", delimiter, "$aX$bY"},  // the delimiter itself gives a dollar sign
        {"$aX$", "", " X "},         {"$$a", "", " a"},          {"$a.", "x", "xa."},
    };
    for (const auto& [text, replacement, expected] : cases) {
        // A replacement equal to the delimiter is turned into a literal "$", so that row expects
        // the raw text rather than the converted one.
        const std::string want = replacement == delimiter ? expected : D(expected);
        EXPECT_EQ(utf8.RemoveDelimiters(D(text), replacement), want) << text << " " << replacement;
    }
    EXPECT_EQ(utf8.RemoveDelimiters(D("$aX$bY"), delimiter), "$aX$bY");
    // "x$y" holds the delimiter, so the text comes back unchanged.
    EXPECT_EQ(utf8.RemoveDelimiters(D("$aX"), D("x$y")), D("$aX"));  // would never end
}

TEST_F(TextHelpers, ExtractSubfield) {
    const std::string field = D("$aOne $bTwo $bThree$c");
    struct Case {
        std::string Code;
        int32_t Start, Result;
        std::string Text;
    };
    // In the field, "$b" first stands at 0-based octet 6, so the text starts at 6 + 3 = 9 and ends
    // before the next delimiter, trimmed, as "Two". A search from 9 finds the next "$b" at 12 and
    // returns 15. "$c" sits at 19, and 22 lies past the end, so the result is 22 with empty text.
    const std::vector<Case> cases = {
        {"b", 1, 9, "Two"},  {"b", 9, 15, "Three"}, {"b", 15, 0, ""},      {"a", 1, 3, "One"},
        {"c", 1, 22, ""},    {"", 1, 0, ""},        {"x", 1, 0, ""},       {D("$b"), 1, 9, "Two"},
        {"b", 0, 0, ""},     {"b", -5, 0, ""},      {"b", 100, 0, ""},     // a start below 1 is no error
    };
    for (const Case& c : cases) {
        // The text starts as "stale" so each row shows it is cleared even when 0 comes back.
        std::string text = "stale";
        EXPECT_EQ(utf8.ExtractSubfield(field, c.Code, text, c.Start), c.Result) << c.Code << " " << c.Start;
        EXPECT_EQ(text, c.Text) << c.Code << " " << c.Start;
    }
    std::string text;
    EXPECT_EQ(utf8.ExtractSubfield(D("$aOne $bTwo "), "b", text, 1), 9);
    EXPECT_EQ(text, "Two");
    // The only "$b" begins before position 9, so nothing is found and the text from the previous
    // call is emptied.
    EXPECT_EQ(utf8.ExtractSubfield(D("$aOne $bTwo "), "b", text, 9), 0);
    EXPECT_EQ(text, "");
}

TEST_F(TextHelpers, ClclInBothKindsOfRecord) {
    const std::string e = U(0xE9), o = U(0xF6);
    struct Case {
        std::string One, Two;
        int32_t Utf8Expected, Marc8Expected;
    };
    // UTF-8 compares whole characters: é and ö differ as characters starting at octet 2. The 8-bit
    // record compares octets: they share their lead octet and first differ at octet 3. Only the
    // shorter length is compared, so a prefix gives 0. An empty second text against a non-empty
    // first gives 1.
    const std::vector<Case> cases = {
        {"abc", "abd", 3, 3}, {"abc", "abcd", 0, 0},     {"abc", "", 1, 1},          {"", "abc", 0, 0},
        {"", "", 0, 0},       {"a" + e, "a" + o, 2, 3},  {e + "x", e + "y", 3, 3},   {"a" + e, "ax", 2, 2},
        {e, e + "z", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8.CLCL(c.One, c.Two), c.Utf8Expected) << c.One << " / " << c.Two;
        EXPECT_EQ(marc8.CLCL(c.One, c.Two), c.Marc8Expected) << c.One << " / " << c.Two;
    }
}

TEST_F(TextHelpers, PaddingAndLesserNonZero) {
    // LeftPad prepends as many padding octets as the finished length and keeps the last three
    // octets: "0007" becomes "007", and "12345" becomes "345". Only the first octet of a longer
    // padding text is used.
    EXPECT_EQ(utf8.LeftPad("7", 3, "0"), "007");
    EXPECT_EQ(utf8.LeftPad("12345", 3, "0"), "345");
    EXPECT_EQ(utf8.LeftPad("7", 0, "0"), "");
    EXPECT_EQ(utf8.LeftPad("7", -4, "0"), "");
    EXPECT_EQ(utf8.LeftPad("7", 3, ""), "7");  // no padding octet: the text unchanged
    EXPECT_EQ(utf8.LeftPad("7", 3, "xy"), "xx7");
    EXPECT_EQ(utf8.LeftPadNumber(123, 5, "0"), "00123");
    EXPECT_EQ(utf8.LeftPadNumber(-12, 5, "0"), "00-12");
    EXPECT_EQ(utf8.LeftPadNumber(123456, 3, "0"), "456");
    EXPECT_EQ(utf8.LeftPadNumber(5, -1, "0"), "");

    // Zero counts as no value, so the other number wins. A negative number is not zero and is
    // lesser, so -3 wins over 2.
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> lesser = {
        {0, 0, 0}, {0, 7, 7}, {5, 0, 5}, {9, 4, 4}, {4, 9, 4}, {-3, 2, -3}, {3, 3, 3},
    };
    for (const auto& [one, two, expected] : lesser) EXPECT_EQ(utf8.LesserNonZero(one, two), expected);
}

TEST_F(TextHelpers, RemoveTextFromFrontComparesComparisonForms) {
    // The text's comparison forms are built character by character, with runs of blanks counted
    // once, until they equal the target's form. The rest of the text is then trimmed, so "the
    // cat" keeps "cat".
    std::string text = "the  cat";
    EXPECT_TRUE(utf8.RemoveTextFromFront("The", text, false));
    EXPECT_EQ(text, "cat");

    text = "dog";
    EXPECT_FALSE(utf8.RemoveTextFromFront("The", text, false));
    EXPECT_EQ(text, "dog");

    text = "Le  Monde, " + U(0x301) + " cat";
    EXPECT_TRUE(utf8.RemoveTextFromFront("le monde", text, false));
    EXPECT_EQ(text, ", " + U(0x301) + " cat");
    // With additional nulls removed, leading characters whose comparison form trims to empty, here
    // the combining U+0301, are dropped after the match. Without it, as in the row above, they
    // stay.
    text = "le monde " + U(0x301) + " " + U(0x301) + " cat";
    EXPECT_TRUE(utf8.RemoveTextFromFront("LE MONDE", text, true));
    EXPECT_EQ(text, "cat");

    text = "the cat";
    // An 8-bit record never removes anything and leaves the text as it was.
    EXPECT_FALSE(marc8.RemoveTextFromFront("The", text, false));
    EXPECT_EQ(text, "the cat");
}

}  // namespace
