// The subfield table: splitting, adding and inserting with the normal forms,
// the order loop and the shifts, change, deletion and the small members.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "marc/record/field_test_support.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/subfield_test_support.h"

namespace {

using subfield_test::AddField;
using subfield_test::D;
using subfield_test::Listing;
using subfield_test::ListingBackwards;

Utf8MarcRecordState& St(Utf8MarcRecordClass& record) { return RecordTestAccess::MutableState(record); }
const FieldEntry& Current(Utf8MarcRecordClass& record) {
    return St(record).Fields[static_cast<size_t>(St(record).FldPointer)];
}

TEST(FldSplitText, SplitsTheTextAsTheSplitRules) {
    struct Case {
        const char* tag;
        const char* text;
        const char* listing;
        bool modified;
    };
    const Case cases[] = {
        {"245", "$aABC$b", "$aABC", false},                    // a trailing code without text is dropped
        {"245", "$a$bDEF", "$a$bDEF", false},                  // the first subfield is kept empty
        {"245", "$aX$b$cY", "$aX$cY", false},                  // a later empty one is not
        {"245", "xx$aABC", "$aABC", false},                    // text before the first delimiter goes
        {"245", "no delimiter", "", false},
        {"245", "$a  Title  $b  sub ", "$aTitle$bsub", false},  // trimmed from 011 on
        {"010", "$a  123  $z x ", "$a  123  $z x ", false},   // the 010 keeps its blanks
        {"245", "$a x$ b", "$ax$9b", true},                    // a blank code becomes 9
        {"245", "$aX$", "$aX", false},
        {"245", "$a", "$a", false},
        {"853", "$81$a$bv.", "$81$a$bv.", false},              // 853 keeps an empty $a
        {"001", " 12345 ", "$9 12345 ", false},                // a control field is one $9, untrimmed
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        AddField(record, c.tag, "  ", c.text);
        EXPECT_EQ(Listing(record), c.listing) << c.tag << " " << c.text;
        EXPECT_EQ(ListingBackwards(record), c.listing) << c.text;
        EXPECT_EQ(St(record).MarcRecordModified, c.modified) << c.text;
        EXPECT_FALSE(St(record).SplittingField);
    }
}

TEST(FldSplitText, SlotsGrowByFiveAndASecondSplitReusesThem) {
    Utf8MarcRecordClass record;
    AddField(record, "245", "00", "$a1$b2$c3$d4$e5$f6$g7");
    EXPECT_EQ(Current(record).SubfieldSlots, 10);
    EXPECT_EQ(Current(record).SubfieldTop, 6);
    RecordTestAccess::FldSplitText(record, St(record).FldPointer, D("$xA$yB"));
    EXPECT_EQ(Listing(record), "$xA$yB");
    EXPECT_EQ(Current(record).SubfieldSlots, 10);
    EXPECT_EQ(Current(record).SubfieldTop, 1);
}

TEST(FldSplitText, LongTextsSplitWholeAndTooManySubfieldsLeaveTheFieldAsItWas) {
    Utf8MarcRecordClass record;
    const std::string sLong(40000, 'x');
    AddField(record, "500", "  ", "$a" + sLong + "$bY");
    EXPECT_EQ(Listing(record), "$a" + sLong + "$bY");

    std::string sMost;
    for (int i = 0; i < 32767; ++i) sMost += "$ax";
    AddField(record, "505", "  ", sMost);
    EXPECT_EQ(Current(record).SubfieldTop, 32766);

    AddField(record, "520", "  ", "$aKept");
    try {
        RecordTestAccess::FldSplitText(record, St(record).FldPointer, D(sMost + "$ax"));
        ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
    EXPECT_EQ(Listing(record), "$aKept");
}

TEST(SfdAdd, StoresOddCodesAsNineAndReplacesAControlFieldsText) {
    struct Case {
        const char* code;
        const char* stored;
        bool modified;
    };
    for (const Case& c : {Case{" ", "9", true}, Case{"ab", "9", true}, Case{"", "9", true}, Case{"b", "b", false}}) {
        Utf8MarcRecordClass record;
        AddField(record, "245", "00", "$aTitle");
        record.SfdAdd(c.code, "x");
        EXPECT_EQ(Listing(record), std::string("$aTitle$") + c.stored + "x") << "[" << c.code << "]";
        EXPECT_EQ(St(record).MarcRecordModified, c.modified) << "[" << c.code << "]";
    }

    Utf8MarcRecordClass record;
    AddField(record, "001", "", "old");
    St(record).Fields[0].Changed = false;
    record.SfdAdd("", "new text");
    EXPECT_EQ(Listing(record), "$9new text");
    EXPECT_EQ(Current(record).Subfields()[0].Norm, "NEW TEXT");
    EXPECT_TRUE(Current(record).Changed);
    EXPECT_FALSE(St(record).MarcRecordModified);
}

TEST(SfdAdd, StoresTheNormalAndNacoFormsOnEveryPath) {
    struct Case {
        const char* field;  // the field's text before the subfield is added
        const char* code;
        const char* text;
        const char* norm;
        const char* naco;
    };
    const Case cases[] = {
        {"", "a", "Smith, John", "SMITH JOHN", "SMITH, JOHN"},  // the first subfield
        {"$bx", "a", "Smith, John", "SMITH JOHN", "SMITH, JOHN"},  // an insertion
        {"", "a", "Smith,", "SMITH", "SMITH"},                   // a comma at the end is no name's comma
        {"$bx", "a", "Smith,", "SMITH", "SMITH"},
        {"", "d", "1900-1980.", "1900 1980", "1900 1980"},
        {"$aSmith", "d", "1900-", "1900", "1900-"},              // the open date keeps its hyphen
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        AddField(record, "100", "1 ", c.field);
        record.SfdAdd(c.code, c.text);
        ASSERT_TRUE(record.SfdWasFound()) << c.text;
        EXPECT_EQ(record.SfdCode(), c.code);
        EXPECT_EQ(record.SfdNorm(), c.norm) << c.field << " " << c.text;
        EXPECT_EQ(record.SfdNormNaco(), c.naco) << c.field << " " << c.text;
    }
}

TEST(SfdAdd, TheFirstSubfieldPutsTheSchemeBackAndKeepsTheIndicators) {
    for (const char* scheme : {"V", "P"}) {
        Utf8MarcRecordClass record;
        record.NormalizationScheme(scheme);
        AddField(record, "245", "14", "$aThe title$bsub");
        EXPECT_EQ(record.NormalizationScheme(), scheme);
        EXPECT_EQ(Current(record).Indicators, "14");
        EXPECT_EQ(Current(record).Subfields()[0].Text, "The title");
    }
}

TEST(SfdInsert, EmptyTextsAndMissingFieldsAddNothing) {
    struct Case {
        const char* tag;
        bool after;
        const char* code;
        const char* text;
        const char* listing;
    };
    const Case cases[] = {
        {"853", true, "a", "", "$81$a"},   // 853 $a may be empty after the cursor
        {"853", false, "a", "", "$81"},
        {"245", true, "a", "", "$81"},
        {"245", true, "", "x", "$81"},
        {"245", true, "b", "x", "$81$bx"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        AddField(record, c.tag, "  ", "$81");
        if (c.after) {
            record.SfdInsertAfter(c.code, c.text);
        } else {
            record.SfdInsertBefore(c.code, c.text);
        }
        EXPECT_EQ(Listing(record), c.listing) << c.tag << " " << c.after << " [" << c.text << "]";
    }

    Utf8MarcRecordClass record;
    AddField(record, "245", "00", "$aTitle");
    St(record).FldPointer = -1;
    record.SfdAdd("b", "x");
    record.SfdInsertAfter("b", "x");
    record.SfdInsertBefore("b", "x");
    St(record).FldPointer = 0;
    EXPECT_EQ(Listing(record), "$aTitle");

    AddField(record, "008", "", "control");
    record.SfdInsertAfter("b", "x");
    EXPECT_EQ(Listing(record), "$9control");
}

TEST(SfdInsert, AnchorsAtTheCursorOrAtAnEndAndPutsTheCursorOnTheNewSubfield) {
    struct Case {
        int16_t cursor;  // slot of the current subfield, -1 for none
        bool after;
        const char* listing;
    };
    const Case cases[] = {
        {0, true, "$aA$nN$bB$cC"},
        {0, false, "$nN$aA$bB$cC"},
        {2, true, "$aA$bB$cC$nN"},
        {1, false, "$aA$nN$bB$cC"},
        {-1, true, "$aA$bB$cC$nN"},   // no current subfield: after the last
        {-1, false, "$nN$aA$bB$cC"},  // before the first
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        AddField(record, "245", "00", "$aA$bB$cC");
        record.SfdPointer(c.cursor);
        St(record).Fields[0].Changed = false;
        if (c.after) {
            record.SfdInsertAfter("n", "N");
        } else {
            record.SfdInsertBefore("n", "N");
        }
        EXPECT_EQ(Listing(record), c.listing) << c.cursor << " " << c.after;
        EXPECT_EQ(ListingBackwards(record), c.listing);
        EXPECT_EQ(record.SfdPointer(), 3);
        EXPECT_EQ(record.SfdText(), "N");
        EXPECT_TRUE(Current(record).Changed);
    }

    for (bool after : {true, false}) {
        Utf8MarcRecordClass record;
        AddField(record, "245", "00", "");
        if (after) {
            record.SfdInsertAfter("a", "x");
        } else {
            record.SfdInsertBefore("a", "x");
        }
        EXPECT_TRUE(record.SfdWasFound());
        EXPECT_EQ(record.SfdPointer(), 0);
        EXPECT_EQ(Listing(record), "$ax");
    }
}

TEST(SfdInsert, TrimsExceptIn010AndAnAuthorityRecordsZero) {
    struct Case {
        const char* format;
        const char* tag;
        const char* code;
        const char* stored;
    };
    const Case cases[] = {
        {"B", "245", "b", "x y"},
        {"B", "010", "b", " x y "},
        {"A", "010", "b", " x y "},
        {"A", "100", "0", " x y "},
        {"B", "100", "0", "x y"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        St(record).MarcRecordFormat = c.format;
        AddField(record, c.tag, "  ", "$aA");
        record.SfdInsertAfter(c.code, " x y ");
        EXPECT_EQ(record.SfdText(), c.stored) << c.format << " " << c.tag << " " << c.code;
    }
}

// A blank that carries a mark is a character, not padding: the split (within
// a field and at its end), the insertions, the add and the change keep it
// where they trim plain blanks. In UTF-8 it is the blank before a combining
// mark, in "M", "O" and "V" the blank after mark octets; Windows-1252 holds no
// marks. Nor is an octet that the MARC-8 field reader reads as part of a
// character of several octets padding: a 0x20 that ends an East Asian code
// (the set in G0 or in G1; ESC "$1" "!#" 0x20 is the ideographic space),
// East Asian octets short of a code, or an escape sequence; a plain blank
// after it goes.
TEST(SfdTrim, KeepsABlankThatIsACharacterOrPartOfOne) {
    struct Case {
        const char* sets;
        std::string text;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"U", "  \xCC\x81x  ", " \xCC\x81x"},                // U+0301 on the first blank
        {"U", " \xE2\x83\x9D", " \xE2\x83\x9D"},             // U+20DD, an enclosing mark
        {"U", " \xD6\xB8\xD7\x90 ", " \xD6\xB8\xD7\x90"},    // a Hebrew point, then alef
        {"U", "x \xCC\x81  ", "x \xCC\x81"},
        {"U", "  \xCC", "\xCC"},                             // a cut lead octet is no mark
        {"U", "  x  ", "x"},
        {"M", "  x\xE2  ", "x\xE2 "},
        {"M", std::string("x\xE2\0  ", 5), std::string("x\xE2\0 ", 4)},  // a control between mark and blank
        {"M", "x\xE2\xFF\x7F  ", "x\xE2\xFF\x7F "},                  // an unknown octet and DEL
        {"M", "  \xE2 x ", "\xE2 x"},
        {"O", "x\xE2\xF0 ", "x\xE2\xF0 "},
        {"V", "x\xE2 ", "x\xE2 "},
        {"M", "x\xA5 ", "x\xA5"},                            // 0xA5 is a letter (AE)
        {"M", "x\x1B(2\x60\x40 ", "x\x1B(2\x60\x40 "},       // a Hebrew point
        {"M", "x\x1B(2\x60 ", "x\x1B(2\x60"},
        {"L", "x\xE2 ", "x\xE2"},
        {"MOV", "\x1B$1!# ", "\x1B$1!# "},
        {"MOV", "  \x1B$1!#  ", "\x1B$1!# "},
        {"MOV", "x\x1B$)1\xA1\xA3 ", "x\x1B$)1\xA1\xA3 "},
        {"MOV", "x\x1B( ", "x\x1B( "},                          // the final of an escape
        {"MOV", "\x1B$1!#!  ", "\x1B$1!#!"},                    // blanks read as themselves
        {"MOV", "x\x1B$1  ", "x\x1B$1"},
        {"MOV", "x\x1B(N  ", "x\x1B(N"},
        {"UL", "\x1B$1!# ", "\x1B$1!#"},
        // Blanks that would only complete an East Asian code the table
        // lacks, or octets short of a code, are no character: punctuation
        // before them reads as basic Latin.
        {"MOV", "\x1B$1!Cs'`E.  ", "\x1B$1!Cs'`E."},
        {"MOV", "x\x1B$-1\xA1   ", "x\x1B$-1\xA1"},
        {"MOV", "x\x1B$)1\xA1 ", "x\x1B$)1\xA1"},
        {"MOV", "x\x1B$1\x1B)B!\xA3 ", "x\x1B$1\x1B)B!\xA3"},  // G0 reads the G1 octet
        // A reference to a mark follows its base, whatever its form; one
        // ended by the subfield's end is read before a later subfield.
        {"MOV", "  &#x0311;xyz ", " &#x0311;xyz"},
        {"MOV", " &#X0301;x", " &#X0301;x"},
        {"MOV", " &#x0311 x", " &#x0311 x"},
        {"MOV", " &#x0311", " &#x0311"},
        {"MOV", "  &#x41;x", "&#x41;x"},
        {"MOV", "  \xE2", " \xE2"},  // a mark with no base is read after the blank
        {"UL", "  &#x0311;x", "&#x0311;x"},
        // A blank that ends a reference written without ";" stays: at the
        // field's end the reference would read as text without it.
        {"MOV", "Price 5&#x20ac  ", "Price 5&#x20ac "},
        {"MOV", "&#X20AC ", "&#X20AC "},
        {"MOV", "5&#x20ac;  ", "5&#x20ac;"},
        {"MOV", "5&#x120ac  ", "5&#x120ac"},  // five digits: text either way
        {"UL", "5&#x20ac ", "5&#x20ac"},
    };
    for (const Case& c : cases)
        for (const char* set = c.sets; *set; ++set) {
            Utf8MarcRecordClass record;
            record.CharacterSetOut(std::string(1, *set));
            record.NewRecord("a", "m");
            record.FldAdd("245", "10", "\x1F" "a" + c.text + "\x1F" "bB", false);
            ASSERT_TRUE(record.SfdFindFirst("a", ""));
            EXPECT_EQ(record.SfdText(), c.stored) << *set << " split " << c.text;
            record.SfdInsertAfter("c", c.text);
            EXPECT_EQ(record.SfdText(), c.stored) << *set << " insert " << c.text;
            ASSERT_TRUE(record.SfdFindFirst("b", ""));
            record.SfdChange("b", c.text);
            ASSERT_TRUE(record.SfdFindFirst("b", ""));
            EXPECT_EQ(record.SfdText(), c.stored) << *set << " change " << c.text;
            record.FldAdd("246", "10", "\x1F" "a" + c.text, false);
            ASSERT_TRUE(record.SfdFindFirst("a", ""));
            EXPECT_EQ(record.SfdText(), c.stored) << *set << " split at the end " << c.text;
            record.SfdAdd("c", c.text);
            EXPECT_EQ(record.SfdText(), c.stored) << *set << " add " << c.text;
        }

    // A UTF-8 record as loaded (and decomposed).
    Utf8MarcRecordClass record;
    record.MarcRecordIn(record_test::Iso2709("00000nam a2200000 a 4500",
                                             {{"245", D("10$a  \xCC\x81xyz  $b  \xCC\x81\xC3\xA9 ")}}));
    ASSERT_TRUE(record.FldFindFirst("245", ""));
    EXPECT_EQ(Listing(record), "$a \xCC\x81xyz$b \xCC\x81" "e\xCC\x81");

    // A code that is ESC begins an escape sequence that takes the text's
    // first octets.
    Utf8MarcRecordClass marc8;
    marc8.CharacterSetOut("M");
    marc8.NewRecord("a", "m");
    marc8.FldAdd("500", "  ", "\x1F" "\x1B" "$1!# \x1F" "bB", false);
    ASSERT_TRUE(marc8.SfdFindFirst("\x1B", ""));
    EXPECT_EQ(marc8.SfdText(), "$1!# ");
    marc8.SfdChange("\x1B", "$1!# ");
    ASSERT_TRUE(marc8.SfdFindFirst("\x1B", ""));
    EXPECT_EQ(marc8.SfdText(), "$1!# ");
}

// Answers of the order test by a simple sequence of codes: a subfield belongs
// before a predecessor whose code comes later in the sequence, after a
// successor whose code comes earlier.
void UseSequenceRule(Utf8MarcRecordClass& record) {
    const std::string sFormat = St(record).MarcRecordFormat;
    record.ClearSfdOrder(sFormat);
    record.SetSfdOrder(sFormat, "999", "abcdefghijklmnopqrstuvwxyz");
    RecordTestAccess::SfdOrderLoad(record, "999");
}

TEST(SfdOrderLoop, MovesOrReportsANewSubfieldAsTheSwitchesSay) {
    struct Case {
        const char* label;
        const char* field;
        bool after;  // SfdInsertAfter on the last subfield, else SfdInsertBefore on the first
        const char* code;
        bool makeNoChange;
        bool testOrder;
        bool ignore;
        const char* listing;
        bool changed;
        bool outOfOrder;
        const char* tags;
    };
    const Case cases[] = {
        {"moved left", "$a1$c3", true, "b", false, true, false, "$a1$b2$c3", true, false, "245"},
        {"moved right", "$a1$c3", false, "b", false, true, false, "$a1$b2$c3", true, false, " 245"},
        {"no change", "$a1$c3", true, "b", true, true, false, "$a1$c3$b2", false, true, "245"},
        {"no test", "$a1$c3", false, "b", false, false, false, "$b2$a1$c3", false, true, " 245"},
        {"w moves unrecorded", "$a1$c3", true, "w", false, true, false, "$a1$c3$w2", false, false, ""},
        {"w left in place unrecorded", "$a1$z3", true, "w", true, true, false, "$a1$z3$w2", false, false, ""},
        {"ignored", "$a1$c3", true, "b", false, true, true, "$a1$c3$b2", false, false, ""},
        {"in order", "$a1$b2", true, "c", false, true, false, "$a1$b2$c2", false, false, ""},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        UseSequenceRule(record);
        AddField(record, "245", "00", c.field);
        St(record).MakeNoChange = c.makeNoChange;
        record.TestSubfieldOrder(c.testOrder);
        record.IgnoreSfdOrder(c.ignore);
        if (c.after) {
            record.SfdMoveLast();
            record.SfdInsertAfter(c.code, "2");
        } else {
            record.SfdMoveFirst();
            record.SfdInsertBefore(c.code, "2");
        }
        EXPECT_EQ(Listing(record), c.listing) << c.label;
        EXPECT_EQ(ListingBackwards(record), c.listing) << c.label;
        EXPECT_EQ(record.SfdCode(), c.code) << c.label;
        EXPECT_EQ(record.SfdOrderChanged(), c.changed) << c.label;
        EXPECT_EQ(record.SubfieldsOutOfOrder(), c.outOfOrder) << c.label;
        EXPECT_EQ(record.FldsWithSfdsOutOfOrder(), c.tags) << c.label;
    }
}

TEST(SfdOrderLoop, ListsATagOnceAndSplittingOrdersEverySubfield) {
    Utf8MarcRecordClass record;
    UseSequenceRule(record);
    St(record).FldsWithSfdsOutOfOrder = "100";
    AddField(record, "245", "00", "$c3$b2$a1");
    EXPECT_EQ(Listing(record), "$a1$b2$c3");
    AddField(record, "246", "00", "$b2$a1");
    EXPECT_EQ(record.FldsWithSfdsOutOfOrder(), "100 245 246");
}

TEST(SfdOrderLoop, ARepeatedCodeGoesWithTheNameOrTheTitleByTheTitleBeforeIt) {
    // The authority 100 pattern: $k is in the name group and again in the
    // title group, which $t leads.
    struct Case {
        const char* field;
        const char* code;
        const char* listing;
    };
    const Case cases[] = {
        {"$aA$tT$fF", "k", "$aA$tT$fF$kK"},  // after a $t: the title group, in place
        {"$aA$fF", "k", "$aA$kK$fF"},        // no $t: the name group, before $f
        {"$aA$fF", "t", "$aA$tT$fF"},        // the title group's lead goes first in it
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        St(record).MarcRecordFormat = "A";
        RecordTestAccess::SfdOrderLoad(record, "100");
        AddField(record, "100", "1 ", c.field);
        record.SfdMoveLast();
        record.SfdInsertAfter(c.code, std::string(1, static_cast<char>(c.code[0] - 'a' + 'A')));
        EXPECT_EQ(Listing(record), c.listing) << c.field << " + " << c.code;
        EXPECT_EQ(ListingBackwards(record), c.listing);
        EXPECT_EQ(record.SfdCode(), c.code);
        EXPECT_FALSE(record.SubfieldsOutOfOrder());
    }
}

TEST(SfdShift, ExchangesNeighboursAndLetsTheRuleSettleTheMovedSubfield) {
    struct Case {
        const char* field;
        int16_t cursor;
        bool left;
        bool ruled;
        const char* listing;
    };
    const Case cases[] = {
        {"$aA$bB$cC", 2, true, false, "$aA$cC$bB"},
        {"$aA$bB$cC", 0, false, false, "$bB$aA$cC"},
        {"$aA$bB$cC", 0, true, false, "$aA$bB$cC"},   // nothing before the first
        {"$aA$bB$cC", 2, false, false, "$aA$bB$cC"},  // nothing after the last
        {"$aA$bB$cC", 1, true, true, "$aA$bB$cC"},    // a shift against the rule is undone
        {"$aA$bB$cC", 1, false, true, "$aA$bB$cC"},
        {"$cC$aA$bB", 0, false, true, "$aA$bB$cC"},   // a subfield that belongs further keeps moving
        {"$bB$cC$aA", 2, true, true, "$aA$bB$cC"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        if (c.ruled) UseSequenceRule(record);
        record.IgnoreSfdOrder(true);
        AddField(record, "245", "00", c.field);
        record.IgnoreSfdOrder(false);
        St(record).Fields[0].Changed = false;
        record.SfdPointer(c.cursor);
        const std::string sCode = record.SfdCode();
        if (c.left) {
            record.SfdShiftLeft();
        } else {
            record.SfdShiftRight();
        }
        EXPECT_EQ(Listing(record), c.listing) << c.field << " " << c.cursor << " " << c.left;
        EXPECT_EQ(ListingBackwards(record), c.listing);
        EXPECT_EQ(record.SfdCode(), sCode);
        EXPECT_FALSE(Current(record).Changed);
        EXPECT_FALSE(record.SfdOrderChanged());
        EXPECT_FALSE(St(record).SfdShiftInProgress);
    }
}

TEST(SfdOrderPosition, FindsTheStepOfACode) {
    Utf8MarcRecordClass record;
    record.ClearSfdOrder("A");
    record.SetSfdOrder("A", "100", "6a{#qbcdek}{u4}{!tkfghlmnoprs}{#vxyz}");
    record.SetSfdOrder("A", "999", "{#ab}{#ab}");
    struct Case {
        int rule;
        const char* code;
        bool title;
        bool ignore;
        int16_t position;
        int16_t stepType;
        const char* codes;
        int16_t matches;
    };
    const Case cases[] = {
        {1, "a", false, false, 1, 0, "a", 1},
        {1, "k", false, false, 2, 1, "qbcdek", 2},
        {1, "k", true, false, 4, 2, "tkfghlmnoprs", 1},  // after a $t the title step
        {1, "z", false, false, 5, 1, "vxyz", 1},
        {1, "j", false, false, 1, 2, "", 0},
        {1, "a", false, true, 1, 2, "", 0},
        {2, "a", true, false, 1, 1, "ab", 0},             // no title step: the last match serves
    };
    for (const Case& c : cases) {
        RecordTestAccess::SfdOrderUse(record, St(record).SfdOrderAuth[static_cast<size_t>(c.rule)]);
        record.IgnoreSfdOrder(c.ignore);
        int16_t position = -5, stepType = -5, matches = -5;
        std::string codes;
        RecordTestAccess::SfdOrderPosition(record, c.code, c.title, position, stepType, codes, matches);
        EXPECT_EQ(position, c.position) << c.rule << c.code << c.title;
        EXPECT_EQ(stepType, c.stepType) << c.rule << c.code << c.title;
        EXPECT_EQ(codes, c.codes) << c.rule << c.code << c.title;
        EXPECT_EQ(matches, c.matches) << c.rule << c.code << c.title;
    }
}

TEST(SfdChange, RewritesTheFieldWithTheNewCodeAndText) {
    struct Case {
        const char* format;
        const char* tag;
        const char* code;
        const char* listing;
    };
    const Case cases[] = {
        {"B", "245", "a", "$aNew$bB"},
        {"B", "245", "c", "$cNew$bB"},
        {"B", "010", "a", "$a New $bB"},
        {"A", "010", "a", "$aNew$bB"},
        {"A", "010", "0", "$0 New $bB"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        St(record).MarcRecordFormat = c.format;
        AddField(record, c.tag, "00", "$aOld$bB$cGone");
        record.SfdMoveLast();
        record.SfdDelete(false);
        record.SfdMoveFirst();
        record.SfdChange(c.code, " New ");
        EXPECT_EQ(Listing(record), c.listing) << c.format << " " << c.tag << " " << c.code;
        EXPECT_EQ(record.SfdPointer(), 0);
    }

    // The rewrite refills the slots and keeps the caller's flags of a slot.
    Utf8MarcRecordClass record;
    AddField(record, "245", "00", "$aA$bB");
    record.SfdMoveLast();
    record.SfdBoolean1(true);
    record.SfdText(D("$zZ"));
    EXPECT_EQ(Listing(record), "$aA$zZ");
    EXPECT_TRUE(record.SfdBoolean1());
    record.SfdText("plain");
    EXPECT_EQ(Listing(record), "$aA$zplain");

    // At the top the code's change passes an empty text.
    record.SfdMoveTop();
    record.SfdCode("x");
    EXPECT_EQ(Listing(record), "$x$zplain");

    AddField(record, "001", "", "123");
    record.SfdChange("a", "x");
    EXPECT_EQ(Listing(record), "$9123");
}

// A caller's text of one subfield that holds a delimiter, a field or a
// record terminator would open a subfield, or end the field, once the field
// is read or written again (a control field's delimiter is read as a fill
// character): every member that takes one, a control field's text among
// them, refuses it with error 5 and changes nothing, the subfield after the
// cursor's included.
TEST(ACallersSubfieldTextNeverOpensASubfield, EveryWriterRefusesADelimiterOrTerminatorInIt) {
    using Edit = void (*)(Utf8MarcRecordClass&, const std::string&);
    struct Writer {
        const char* name;
        Edit edit;
        const char* field;  // the field the cursor stands on
        // The writer reads a delimiter first as a code's mark (covered by the
        // writer that puts one in front): texts that begin with one are left out.
        bool bLeadingMark = false;
    };
    const std::vector<Writer> writers = {
        {"SfdChange", [](Utf8MarcRecordClass& r, const std::string& t) { r.SfdChange("b", t); }, "245"},
        {"SfdText let", [](Utf8MarcRecordClass& r, const std::string& t) { r.SfdText(t); }, "245", true},
        {"SfdText let with a code", [](Utf8MarcRecordClass& r, const std::string& t) { r.SfdText(D("$b") + t); }, "245"},
        {"SfdAdd", [](Utf8MarcRecordClass& r, const std::string& t) { r.SfdAdd("d", t); }, "245"},
        {"SfdAdd $6", [](Utf8MarcRecordClass& r, const std::string& t) { r.SfdAdd("6", t); }, "245"},
        {"SfdInsertAfter", [](Utf8MarcRecordClass& r, const std::string& t) { r.SfdInsertAfter("d", t); }, "245"},
        {"SfdInsertBefore", [](Utf8MarcRecordClass& r, const std::string& t) { r.SfdInsertBefore("d", t); }, "245"},
        {"SfdAdd to a control field", [](Utf8MarcRecordClass& r, const std::string& t) { r.SfdAdd("", t); }, "001"},
        // A control field's text is one subfield's text.
        {"FldAdd of a control field", [](Utf8MarcRecordClass& r, const std::string& t) { r.FldAdd("007", "", t, false); },
         "245", true},
        {"FldAdd of a control field with a code",
         [](Utf8MarcRecordClass& r, const std::string& t) { r.FldAdd("007", "", D("$a") + t, false); }, "245"},
        {"FldInsertAfter of a control field",
         [](Utf8MarcRecordClass& r, const std::string& t) { r.FldInsertAfter("007", "", t); }, "001", true},
        {"FldInsertBefore of a control field",
         [](Utf8MarcRecordClass& r, const std::string& t) { r.FldInsertBefore("007", "", D("$a") + t); }, "245"},
        {"FldText let of a control field", [](Utf8MarcRecordClass& r, const std::string& t) { r.FldText(t); }, "001"},
        {"FldChange of a control field",
         [](Utf8MarcRecordClass& r, const std::string& t) { r.FldChange("001", "", t); }, "001"},
    };
    std::vector<std::string> texts;
    for (const char octet : {'\x1D', '\x1E', '\x1F'}) {
        const std::string o(1, octet);
        for (const std::string& t : {o, "New" + o, "New " + o, o + "New", "Ne" + o + "w", o + o})
            texts.push_back(t);
        // Longer texts, the octet at each place of two blocks of eight and after them.
        for (const size_t at : {size_t{0}, size_t{5}, size_t{7}, size_t{8}, size_t{13}, size_t{15}, size_t{16}})
            texts.push_back(std::string("A longer new text").replace(at, 1, o));
    }
    const std::string s245 = D("$aTitle :$bSubtitle /$cAuthor.");
    // An 001 and a 245, the cursor on the writer's field (on $b of the 245).
    const auto prepare = [&s245](Utf8MarcRecordClass& record, const char* set, const Writer& writer) {
        record.CharacterSetOut(set);
        record.NewRecord("a", "m");
        record.FldAdd("001", "", "ocm00001", false);
        record.FldAdd("245", "10", s245, false);
        ASSERT_TRUE(record.FldFindFirst(writer.field, ""));
        if (std::string(writer.field) == "245") {
            ASSERT_TRUE(record.SfdFindFirst("b", ""));
        }
    };
    for (const char* set : {"U", "M"}) {
        for (const Writer& writer : writers) {
            for (const std::string& text : texts) {
                if (writer.bLeadingMark && text[0] == '\x1F') continue;
                const std::string what = std::string(writer.name) + " in " + set + " of " + testsupport::Hex(text);
                Utf8MarcRecordClass record;
                prepare(record, set, writer);
                const std::string sBefore = record.MarcRecordOut();
                ASSERT_FALSE(sBefore.empty());
                try {
                    writer.edit(record, text);
                    ADD_FAILURE() << what << ": not refused";
                } catch (const RaisedError& e) {
                    EXPECT_EQ(e.Number(), ErrorNumber::InvalidProcedureCall) << what;
                }
                EXPECT_EQ(record.MarcRecordOut(), sBefore) << what;
                // The subfield after the cursor's is as it was, and so is the rest.
                ASSERT_TRUE(record.FldFindFirst("245", "")) << what;
                ASSERT_TRUE(record.SfdFindFirst("c", "")) << what;
                EXPECT_EQ(record.SfdText(), "Author.") << what;
                EXPECT_EQ(record.FldText(), s245) << what;
                ASSERT_TRUE(record.FldFindFirst("001", "")) << what;
                EXPECT_EQ(record.FldText(), "ocm00001") << what;
                EXPECT_FALSE(record.FldFindFirst("007", "")) << what;
            }
            // The octets beside them, and those that differ from them in one
            // bit, are text like any other.
            for (const std::string& text : {std::string("New\x1C"), std::string("New\x20" "end"),
                                             std::string("Long \x1C\x20\x3D\x3E\x3F\x9D\x9E\x9F\xFF\x0D\x0E\x0F text")}) {
                Utf8MarcRecordClass record;
                prepare(record, set, writer);
                EXPECT_NO_THROW(writer.edit(record, text)) << writer.name << " " << testsupport::Hex(text);
                EXPECT_NE(record.MarcRecordOut().find(text), std::string::npos) << writer.name;
            }
        }
    }
}

TEST(SfdDelete, HandsTheHPunctuationToTheSubfieldBefore) {
    struct Case {
        const char* tag;
        const char* field;
        bool consider;
        const char* listing;
    };
    const Case cases[] = {
        {"245", "$aTitle$h[videorecording] /$cby X", true, "$aTitle /$cby X"},
        {"245", "$aTitle /$h[videorecording] /$cby X", true, "$aTitle /~h[videorecording] /$cby X"},
        {"245", "$aTitle$h[videorecording] /$cby X", false, "$aTitle~h[videorecording] /$cby X"},
        {"830", "$aSeries$h[sound recording] ;$v1", true, "$aSeries ;$v1"},
        {"100", "$aName$h[x] /$cby X", true, "$aName~h[x] /$cby X"},
        {"245", "$aTitle$h[videorecording]$cby X", true, "$aTitle~h[videorecording]$cby X"},
        {"245", "$h[videorecording] /$cby X", true, "~h[videorecording] /$cby X"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        AddField(record, c.tag, "00", c.field);
        record.SfdFindFirst("h", "");
        const int16_t iSlot = record.SfdPointer();
        St(record).Fields[0].Changed = false;
        record.SfdDelete(c.consider);
        EXPECT_EQ(Listing(record), c.listing) << c.tag << " " << c.field;
        EXPECT_EQ(record.SfdPointer(), iSlot);
        EXPECT_TRUE(Current(record).Changed);
    }
}

TEST(SfdUndelete, BringsTheSubfieldBack) {
    Utf8MarcRecordClass record;
    AddField(record, "245", "00", "$aA$bB");
    record.SfdMoveLast();
    record.SfdDelete(true);
    St(record).Fields[0].Changed = false;
    record.SfdUndelete();
    EXPECT_EQ(Listing(record), "$aA$bB");
    EXPECT_FALSE(record.SfdDeleted());
    EXPECT_TRUE(Current(record).Changed);
}

TEST(SfdSmallMembers, WithoutACurrentSubfieldAndTheTextBuilders) {
    Utf8MarcRecordClass record;
    EXPECT_EQ(record.SfdCode(), "");
    EXPECT_EQ(record.SfdText(), "");
    EXPECT_EQ(record.SfdNorm(), "");
    EXPECT_TRUE(record.SfdDeleted());
    record.SfdBoolean1(true);
    record.Sfdboolean2(true);
    EXPECT_FALSE(record.SfdBoolean1());
    EXPECT_FALSE(record.Sfdboolean2());
    record.SfdDelete(true);
    record.SfdShiftLeft();
    record.SfdText("x");
    EXPECT_EQ(record.SfdMax(), St(record).SfdOrderBibCount);

    AddField(record, "245", "00", "$aTitle");
    record.SfdMoveTop();
    EXPECT_EQ(record.SfdCode(), "");  // at the top code and text read empty
    EXPECT_EQ(record.SfdText(), "");
    EXPECT_EQ(record.SfdNorm(), "TITLE");  // the forms do not look at the top

    EXPECT_EQ(record.SfdDelim("abc"), D("$a"));
    EXPECT_EQ(record.SfdDelim(""), D("$"));
    struct Case {
        const char* code;
        const char* text;
        const char* result;
        const char* codeAfter;
    };
    const Case cases[] = {
        {"  $a", "x", "$ax", "a"}, {"a", "", "", "a"}, {" ", "x", "", ""}, {"ab", "x", "$ax", "a"}, {" b ", "y", "$by", "b"},
    };
    for (const Case& c : cases) {
        std::string sCode = D(c.code), sText = c.text;
        EXPECT_EQ(record.SfdMake(sCode, sText), D(c.result)) << c.code;
        EXPECT_EQ(sCode, c.codeAfter) << c.code;
    }
}

TEST(SfdAdd, RemovesDuplicateOclcNumbersWhenTheSettingsFileSaysSo) {
    for (bool bRemove : {true, false}) {
        testsupport::TempSettingsFolder folder;
        if (bRemove)
            testsupport::WriteFile(folder.File("MarcRecordClass.INI"),
                                   "[Booleans]\r\nRemoveDuplicateOclcNumbers=True\r\n");
        Utf8MarcRecordClass record;
        record.FldAdd("035", "  ", D("$a(OCoLC)ocm00012345"), false);
        record.FldAdd("035", "  ", D("$a(DLC)12345"), false);
        record.FldAdd("035", "  ", D("$aocm12345$zx"), false);
        record.FldAdd("245", "00", D("$aTitle"), false);
        if (bRemove) {
            EXPECT_EQ(field_test::ListOrder(record),
                      "035/  =$a(OCoLC)ocm12345 035/  =$a(DLC)12345 -035/  =$a(OCoLC)ocm12345$zx 245/00=$aTitle");
            EXPECT_EQ(St(record).FldSearchTags, "035");  // the walk's searches stay behind
            EXPECT_EQ(St(record).SfdSearchCodes, "a");
        } else {
            EXPECT_EQ(field_test::ListOrder(record),
                      "035/  =$a(OCoLC)ocm00012345 035/  =$a(DLC)12345 035/  =$aocm12345$zx 245/00=$aTitle");
        }
    }
}

TEST(SfdAdd, ASixWhileEditingGoesFirstAndGivesTheFieldItsLinkage) {
    Utf8MarcRecordClass record;
    field_test::UseTestKeys(record);
    record.FldAdd("245", "00", D("$aTitle$bsub"), false);
    record.SfdAdd("6", "880-01");
    EXPECT_EQ(Listing(record), "$6880-01$aTitle$bsub");
    EXPECT_EQ(Current(record).OrderKey, "245");
    EXPECT_EQ(Current(record).OrderKeySuffix, D("$601"));
    EXPECT_EQ(record.SfdCode(), "6");

    // While a field is split its $6 is added in its turn (and here left there).
    record.IgnoreSfdOrder(true);
    record.FldAdd("246", "00", D("$aOther$6880-02"), false);
    EXPECT_EQ(Listing(record), "$aOther$6880-02");
}

TEST(SfdAdd, ALocalFiveInAnAuthorityRecordPlacesTheFieldAnew) {
    struct Case {
        const char* label;
        const char* format;
        const char* key;
        const char* institution;
        const char* tags;
    };
    const Case cases[] = {
        {"our own", "A", "001", "CaOONL", "-700 700"},
        {"our own in the $5 list", "A", "001", "OCoLC", "-700 700"},
        {"another institution", "A", "001", "DLC", "700"},
        {"a keep-the-order key", "A", "*", "CaOONL", "700"},
        {"a rule past the table", "A", "002", "CaOONL", "700"},
        {"no rule 0", "A", "000", "CaOONL", "700"},
        {"a bibliographic record", "B", "001", "CaOONL", "700"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        Utf8MarcRecordState& st = St(record);
        st.MarcRecordFormat = c.format;
        record.ClearFldOrder("A");
        record.SetFldOrder("A", "000", "999", 4);
        st.Nuc = "(CaOONL)";
        st.NucSubfield5List = D("$5CaOONL $5OCoLC");
        const std::string sKey = c.key;
        st.FldOrderKeyForTests = [sKey](const std::string&, const std::string&, const std::string&) { return sKey; };
        record.FldAdd("700", "1 ", D("$aName"), false);
        record.SfdAdd("5", c.institution);
        EXPECT_EQ(field_test::TagOrder(record), c.tags) << c.label;
        EXPECT_EQ(record.FldText(), D("$aName$5") + c.institution) << c.label;
    }
}

TEST(SfdDelete, EmptyingAFieldWithAnHDeletesEverySubfield) {
    Utf8MarcRecordClass record;
    record.FldAdd("245", "00", D("$aTitle$h[videorecording] /$cby X"), false);
    record.FldText("");
    EXPECT_EQ(record.FldText(), "");
    EXPECT_EQ(Listing(record), "~aTitle~h[videorecording] /~cby X");
}

}  // namespace

namespace {

// The forms of a loaded subfield are those of the moment it was stored, however late they are first
// read: after the record's format changed (the NACO comma of a heading), after an 008 value changed
// its text; a title's forms leave its nonfiling characters out.
TEST(SfdForms, AreThoseOfTheLoadWhenFirstReadLater) {
    const std::string sRecord = record_test::Iso2709(
        "00000cam a2200000 a 4500", {{"008", std::string(40, ' ')},
                                     {"100", D("1 $aSmith, John,$d1900-1980.")},
                                     {"245", D("14$aThe title /$cby J. Smith.")}});
    struct Form {
        std::string tag, code, norm, naco;
    };
    auto formsOf = [](Utf8MarcRecordClass& record) {
        std::vector<Form> forms;
        for (const char* tag : {"008", "100", "245"}) {
            EXPECT_TRUE(record.FldFindFirst(tag, ""));
            for (bool b = record.SfdMoveFirst(); b; b = record.SfdMoveNext())
                forms.push_back({tag, record.SfdCode(), record.SfdNorm(), record.SfdNormNaco()});
        }
        return forms;
    };
    Utf8MarcRecordClass readAtOnce;
    readAtOnce.MarcRecordIn(sRecord);
    const std::vector<Form> expected = formsOf(readAtOnce);
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[1].naco, "SMITH, JOHN");
    EXPECT_EQ(expected[3].norm, "TITLE");

    Utf8MarcRecordClass readLater;
    readLater.MarcRecordIn(sRecord);
    std::string sLeader = readLater.Leader();
    sLeader[6] = 'x';  // holdings: no heading tags
    readLater.Leader(sLeader);
    readLater.Change008Value(0, "x");
    const std::vector<Form> later = formsOf(readLater);
    ASSERT_EQ(later.size(), expected.size());
    for (size_t i = 0; i < later.size(); ++i) {
        EXPECT_EQ(later[i].norm, expected[i].norm) << later[i].tag << " " << later[i].code;
        EXPECT_EQ(later[i].naco, expected[i].naco) << later[i].tag << " " << later[i].code;
    }
}

// The forms of a subfield an edit adds are those of the add when first read
// later, after the record's format, its 008 and the scheme changed; after a
// move into another set they are those of the record as it stands, whether
// or not anything read them before the move. In UTF-8 and in 8-bit sets, at
// the end of a field, before and after a subfield, and with a delimiter in
// the text.
TEST(SfdForms, OfAnAddAreThoseOfTheAddOrAfterAMoveOfTheRecordNow) {
    struct Add {
        const char* how;  // "add", "after" the first subfield, "before" it
        const char* code;
        std::string text;
    };
    const std::vector<Add> adds = {{"add", "d", "1900-"},
                                   {"after", "q", "(John Q.),"},
                                   {"before", "6", "880-01"},
                                   {"add", "c", "Sir"},
                                   {"add", "a", "Smith@home, is"}};  // ASCII, which every move keeps as it is
    auto formsOf = [](Utf8MarcRecordClass& record) {
        std::vector<std::string> forms;
        EXPECT_TRUE(record.FldFindFirst("100", ""));
        for (bool b = record.SfdMoveFirst(); b; b = record.SfdMoveNext()) {
            forms.push_back(record.SfdCode() + " " + record.SfdNorm());
            forms.push_back(record.SfdCode() + " " + record.SfdNormNaco());
        }
        return forms;
    };
    // readBefore: read every form right after the adds; moveTo: the set the
    // record moves into after its format changed (empty: no move).
    auto formsAfterAdds = [&](const char* set, bool bReadBefore, const char* moveTo) {
        Utf8MarcRecordClass record;
        record.CharacterSetOut(set);
        record.NewRecord("a", "m");
        record.FldAdd("100", "1 ", D("$aSmith, John,"), false);
        EXPECT_TRUE(record.FldFindFirst("100", ""));
        for (const Add& add : adds) {
            EXPECT_TRUE(record.SfdMoveFirst());
            if (std::string(add.how) == "add") record.SfdAdd(add.code, add.text);
            else if (std::string(add.how) == "after") record.SfdInsertAfter(add.code, add.text);
            else record.SfdInsertBefore(add.code, add.text);
        }
        if (bReadBefore) formsOf(record);
        std::string sLeader = record.Leader();
        EXPECT_EQ(sLeader.size(), 24u);
        if (sLeader.size() == 24) sLeader[6] = 'c';  // music: another format
        record.Leader(sLeader);
        record.Change008Value(0, "x");
        record.NormalizationScheme(std::string(set) == "U" ? "V" : "P");
        if (*moveTo) record.CharacterSetOut(moveTo);
        return formsOf(record);
    };
    for (const char* set : {"U", "M", "V"}) {
        const std::vector<std::string> atOnce = formsAfterAdds(set, true, "");
        ASSERT_EQ(atOnce.size(), 12u) << set;
        EXPECT_EQ(formsAfterAdds(set, false, ""), atOnce) << set;
        const char* moveTo = std::string(set) == "U" ? "M" : "U";
        EXPECT_EQ(formsAfterAdds(set, false, moveTo), formsAfterAdds(set, true, moveTo)) << set << moveTo;
    }
    // What the forms are: the open date keeps its hyphen in the NACO form of
    // a bibliographic record's name, not in a music record's after a move.
    const std::vector<std::string> utf8 = formsAfterAdds("U", false, "");
    EXPECT_NE(std::find(utf8.begin(), utf8.end(), "d 1900-"), utf8.end());
    EXPECT_NE(std::find(utf8.begin(), utf8.end(), "d 1900"), utf8.end());
    const std::vector<std::string> moved = formsAfterAdds("M", false, "U");
    EXPECT_EQ(std::count(moved.begin(), moved.end(), "d 1900"), 2);

    // The same of a loaded subfield: after the move, read before it or not.
    const std::string sRecord = record_test::Iso2709(
        "00000cam  2200000 a 4500", {{"008", std::string(40, ' ')}, {"100", D("1 $aSmith, John,$d1900-")}});
    auto loadedForms = [&](bool bReadBefore) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn("M");
        record.CharacterSetOut("M");
        record.MarcRecordIn(sRecord);
        if (bReadBefore) formsOf(record);
        std::string sLeader = record.Leader();
        sLeader[6] = 'c';
        record.Leader(sLeader);
        record.CharacterSetOut("U");
        return formsOf(record);
    };
    EXPECT_EQ(loadedForms(false), loadedForms(true));
}

// The forms of 8-bit text are those of the set the record was loaded in,
// however late they are first read: after the set out changed among the 8-bit
// sets. After the translation into UTF-8 a field it leaves alone (its
// subfields kept) has the forms of UTF-8 text, as the record loaded in UTF-8.
// A text whose forms overflow is added whole, as one just short of it is, and
// only a read of its forms raises.
TEST(SfdForms, OfEightBitTextAreThoseOfTheLoadSet) {
    const std::string sThorn = "\xB4";  // "TH" in both 8-bit sets
    const std::string sRecord = record_test::Iso2709(
        "00000cam  2200000 a 4500", {{"008", std::string(40, ' ')},
                                     {"100", D("1 $aSmith@home, John,$d1900-")},
                                     {"245", D("10$aThe ") + sThorn + "ing /" + D("$cby J. Smith.")}});
    struct Case {
        const char* in;
        const char* out;
        std::vector<std::string> forms;  // norm and NACO of each subfield of 100 and 245
    };
    const std::vector<std::string> kEightBit = {"SMITH HOME JOHN", "SMITH HOME, JOHN", "1900", "1900",
                                                "THE THING", "THE THING", "BY J SMITH", "BY J SMITH"};
    const Case cases[] = {
        {"M", "M", kEightBit},
        {"V", "V", kEightBit},
        // The 100 stays as loaded, in the forms of UTF-8 text; the 245 is translated.
        {"M", "U", {"SMITH HOME JOHN", "SMITH HOME, JOHN", "1900", "1900-", "THE THING", "THE THING",
                    "BY J SMITH", "BY J SMITH"}},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn(c.in);
        record.CharacterSetOut(c.out);
        record.MarcRecordIn(sRecord);
        ASSERT_EQ(St(record).FldCount, 3) << c.in << c.out;
        if (std::string(c.out) == "M") record.CharacterSetOut("V");
        std::vector<std::string> forms;
        for (const char* tag : {"100", "245"}) {
            EXPECT_TRUE(record.FldFindFirst(tag, ""));
            for (bool b = record.SfdMoveFirst(); b; b = record.SfdMoveNext()) {
                forms.push_back(record.SfdNorm());
                forms.push_back(record.SfdNormNaco());
            }
        }
        EXPECT_EQ(forms, c.forms) << c.in << c.out;
    }

    for (const size_t length : {size_t{16383}, size_t{16384}}) {  // 32,766 and 32,768 codes
        Utf8MarcRecordClass record;
        record.CharacterSetOut("M");
        record.FldAdd("500", "  ", D("$a") + std::string(length, sThorn[0]), false);
        ASSERT_TRUE(record.FldFindFirst("500", "") && record.SfdMoveFirst());
        EXPECT_EQ(record.SfdText(), std::string(length, sThorn[0]));
        try {
            EXPECT_EQ(record.SfdNorm().size(), 2 * length);
            EXPECT_EQ(length, 16383u);
        } catch (const RaisedError& e) {
            EXPECT_EQ(length, 16384u);
            EXPECT_EQ(e.Number(), ErrorNumber::Overflow);
        }
    }
}

}  // namespace

namespace {

// A split places each subfield where the order loop would shift it, one
// place at a time, after it was appended: the same subfields given one by one
// to SfdInsertAfter at the end of the field come out in the same order, with
// the same results, under every kind of step and switch.
TEST(FldSplitText, PlacesEachSubfieldWhereTheOrderLoopWouldShiftIt) {
    struct Rule {
        const char* leader;  // leader/05-09
        const char* tag;
        const char* codes;   // drawn from for each subfield
    };
    const Rule rules[] = {
        {"nam a", "650", "a2vxyzb6w3"},       // "63a{#bcde}{#vxyz}2"
        {"nam a", "040", "abcdeq6"},          // plain steps, ordered within
        {"nam a", "020", "abczq6"},           // "^" group
        {"nam a", "590", "abcdpqrxyzA9"},     // the rule set below: "!" and "@" groups
        {"nz  a", "100", "aqbcdekufghlmnoprstvxyzw6"},  // the $t switch of a repeated $k
        {"nz  a", "400", "awkvtq"},
    };
    struct Switches {
        bool noChange, test, ignore;
    };
    const Switches switches[] = {{false, true, false}, {true, true, false}, {false, false, false}, {false, true, true}};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (const Rule& rule : rules) {
        for (const Switches& sw : switches) {
            Utf8MarcRecordClass split, oneByOne;
            for (Utf8MarcRecordClass* record : {&split, &oneByOne}) {
                record->SetSfdOrder("B", "590", "a{!xyz}{@pq}{@qr}b{cd}9");
                record->MarcRecordIn(record_test::Iso2709(std::string("00000") + rule.leader + "2200000 a 4500",
                                                          {{"001", "x"}, {"005", "20240101000000.0"}}));
                ASSERT_EQ(record->IsMarcErrorText(), "");
                record->MakeNoChange(sw.noChange);
                record->TestSubfieldOrder(sw.test);
                record->IgnoreSfdOrder(sw.ignore);
            }
            const std::string sCodes = rule.codes;
            for (int iField = 0; iField < 60; ++iField) {
                std::vector<std::string> subfields;
                const uint32_t lCount = 1 + next(iField < 50 ? 12 : 80);
                for (uint32_t i = 0; i < lCount; ++i)
                    subfields.push_back(std::string(1, sCodes[next(static_cast<uint32_t>(sCodes.size()))]) +
                                        std::to_string(i));
                std::string sText;
                for (const std::string& s : subfields) sText += "\x1F" + s;
                SCOPED_TRACE(std::string(rule.tag) + " " + D(sText) + " switches " + std::to_string(sw.noChange) +
                             std::to_string(sw.test) + std::to_string(sw.ignore));

                split.FldAdd(rule.tag, "1 ", sText, false);
                oneByOne.FldAdd(rule.tag, "1 ", "\x1F" + subfields[0], false);
                for (size_t i = 1; i < subfields.size(); ++i) {
                    oneByOne.SfdMoveLast();
                    oneByOne.SfdInsertAfter(subfields[i].substr(0, 1), subfields[i].substr(1));
                }
                ASSERT_EQ(Listing(split), Listing(oneByOne));
                EXPECT_EQ(ListingBackwards(split), Listing(oneByOne));
                EXPECT_EQ(split.SfdPointer(), oneByOne.SfdPointer());
                EXPECT_EQ(split.SfdWasFound(), oneByOne.SfdWasFound());
                EXPECT_EQ(St(split).SfdAtTop || St(split).SfdAtBottom, false);
                for (int16_t i = 0; i <= Current(split).SubfieldTop; ++i) {
                    const SubfieldEntry& a = Current(split).Subfields()[static_cast<size_t>(i)];
                    const SubfieldEntry& b = Current(oneByOne).Subfields()[static_cast<size_t>(i)];
                    EXPECT_EQ(std::tie(a.OrderPosition, a.OrderStepType, a.OrderStepCodes, a.Text),
                              std::tie(b.OrderPosition, b.OrderStepType, b.OrderStepCodes, b.Text)) << i;
                }
                EXPECT_EQ(split.SfdOrderChanged(), oneByOne.SfdOrderChanged());
                EXPECT_EQ(split.SubfieldsOutOfOrder(), oneByOne.SubfieldsOutOfOrder());
                EXPECT_EQ(split.FldsWithSfdsOutOfOrder(), oneByOne.FldsWithSfdsOutOfOrder());
            }
        }
    }
}

}  // namespace
