#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/raised_error.h"
#include "marc/display/display_test_text.h"
#include "marc/record/marc_record.h"
#include "marc/text/text_forms_test_support.h"

namespace {

using display_test::Hex;
using display_test::T;
namespace tf = text_forms;

const std::string kWrapperHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial Unicode "
    "MS;}}\\viewkind4\\uc1\\pard\\f0\\fs";

// A record in the output set with one field; the cursor on it.
struct OneField {
    explicit OneField(const char* set, const std::string& tag, const std::string& text) {
        r.CharacterSetOut(set);
        r.NewRecord("a", "m");
        r.FldAdd(tag, "10", text, false);
    }
    Utf8MarcRecordClass r;
};

struct FormCase {
    int32_t form;
    const char* field;     // what FldTextFormatted gives ("<..>" octets in hex, "$" the delimiter)
    const char* subfield;  // what SfdTextFormatted gives on the first subfield
};

// One field with a diacritic, a blank run, a brace and three subfields, in a
// UTF-8 record; the subfield member reads the first subfield.
TEST(FieldTextFormatted, EveryFormOfBothMembers) {
    const std::vector<FormCase> cases = {
        {tf::kHex, "|a Cafe\\&HCC\\&H81  {x} |b Sub |w w1", "Cafe\\&HCC\\&H81  {x}"},
        {tf::kWindows1252, "|a Caf<E9> {x} |b Sub |w w1", "Caf<E9>  {x}"},
        {tf::kLatin1Bullets, "|a Caf<C3 A9>  {x} |b Sub |w w1", "Caf<C3 A9>  {x}"},
        {tf::kRaw, "|a Cafe<CC 81>  {x} |b Sub |w w1", "Cafe<CC 81>  {x}"},
        {tf::kProposal, "Caf(acute)e {x} <24>b Sub", "Caf(acute)e {x} <24>b Sub"},
        {tf::kByTag, "|a Cafe\\&HCC\\&H81  {x} |b Sub |w w1", "Cafe\\&HCC\\&H81  {x}"},
        {tf::kNone, "", ""},
        {tf::kBlanks, " Caf<E9> {x} Sub w1", "Cafe {x}"},
        {tf::kBlanksTrimmed, "Caf<E9> {x} Sub w1", "Caf<E9>  {x}"},
        {tf::kWindows1252Bullets, "|a Cafe<95>  {x} |b Sub |w w1", "Cafe<95>  {x}"},
        {tf::kRtf, "\\u8225?a Cafe\\u769?  \\u123?x\\u125? \\u8225?b Sub \\u8225?w w1", ""},
        {tf::kRtfLabels, "\\u8225?a Cafe<3C>-acute-<3E>  \\u123?x\\u125? \\u8225?b Sub \\u8225?w w1", ""},
        {tf::kRtfBlanks, "Cafe\\u769? \\u123?x\\u125? Sub w1", ""},
        // An empty include list: every subfield.
        {tf::kNacoRtf, "\\u8225?a CAFE X \\u8225?b SUB \\u8225?w W1", ""},
        {tf::kNormRtf, "\\u8225?a CAFE X \\u8225?b SUB \\u8225?w W1", ""},
    };
    OneField f("U", "245", T("$aCaf<65 CC 81>  {x}$bSub$ww1"));
    for (const FormCase& k : cases) {
        f.r.SfdMoveFirst();
        EXPECT_EQ(Hex(f.r.FldTextFormatted(k.form, false, 10, "", "")), Hex(T(k.field))) << "field " << k.form;
        f.r.SfdMoveFirst();
        EXPECT_EQ(Hex(f.r.SfdTextFormatted(k.form)), Hex(T(k.subfield))) << "subfield " << k.form;
    }
    for (int32_t form : text_forms_test::UnknownForms()) {
        f.r.SfdMoveFirst();
        EXPECT_EQ(f.r.FldTextFormatted(form, false, 10, "", ""), "") << "field " << form;
        f.r.SfdMoveFirst();
        EXPECT_EQ(f.r.SfdTextFormatted(form), "") << "subfield " << form;
    }
}

// With an empty include list every subfield shows, the code as it stands; a
// caller's list still selects, an exclude list still leaves out, and
// FldTextWithOnlyCertainSubfields keeps its default of digits and letters.
TEST(FieldTextFormatted, EmptyIncludeListShowsEveryCode) {
    OneField f("U", "245", T("$aMain title$cby X$Bsecond part$#sign"));
    struct Case {
        int32_t form;
        const char* include;
        const char* exclude;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {tf::kRaw, "", "", "|a Main title |c by X |B second part |# sign"},
        {tf::kWindows1252, "", "", "|a Main title |c by X |B second part |# sign"},
        {tf::kBlanksTrimmed, "", "", "Main title by X second part sign"},
        {tf::kRaw, "", "B#", "|a Main title |c by X"},
        {tf::kRaw, "ac", "", "|a Main title |c by X"},
        {tf::kRaw, "aB", "", "|a Main title |B second part"},
        {tf::kNormRtf, "", "", "\\u8225?a MAIN TITLE \\u8225?c BY X \\u8225?B SECOND PART \\u8225?# SIGN"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(f.r.FldTextFormatted(k.form, false, 10, k.include, k.exclude), k.expected)
            << k.form << " " << k.include << " " << k.exclude;
    EXPECT_EQ(f.r.FldTextWithOnlyCertainSubfields("", ""), T("$aMain title$cby X"));
}

// Form 3 of a field after edits of its second subfield: read from the subfields where each has a
// one-octet code and no delimiter in its text, and as the spaced text of the field where a
// delimiter stands in a code or a text.
TEST(FieldTextFormatted, BarsAfterEditsOfSubfields) {
    struct Case {
        const char* name;
        std::function<void(Utf8MarcRecordClass&)> edit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"unedited", [](Utf8MarcRecordClass&) {}, "|a One |b Two |c Three"},
        {"deleted", [](Utf8MarcRecordClass& r) { r.SfdDelete(false); }, "|a One |c Three"},
        {"emptied", [](Utf8MarcRecordClass& r) { r.SfdText(""); }, "|a One |c Three"},
        {"added without code", [](Utf8MarcRecordClass& r) { r.SfdAdd("", "none"); },
         "|a One |b Two |c Three |9 none"},
        // A delimiter in a text would open a subfield: refused, nothing changed.
        {"delimiter in text", [](Utf8MarcRecordClass& r) { EXPECT_THROW(r.SfdText(T("T$wo")), RaisedError); },
         "|a One |b Two |c Three"},
        // A delimiter as a code shows as MARCXML shows it, the text whole
        // (placed after the codes the 245's rule names).
        {"delimiter as code", [](Utf8MarcRecordClass& r) { r.SfdCode(T("$")); }, T("|a One |c Three |<EF BF BD> Two")},
    };
    for (const Case& c : cases) {
        OneField f("U", "245", T("$aOne$bTwo$cThree"));
        f.r.SfdMoveFirst();
        f.r.SfdMoveNext();
        c.edit(f.r);
        EXPECT_EQ(f.r.FldTextFormatted(tf::kRaw, false, 10, "", ""), c.expected) << c.name;
    }
}

TEST(FieldTextFormatted, NoCurrentFieldOrSubfieldGivesNothing) {
    OneField f("U", "245", T("$aTitle$bSub"));
    f.r.SfdMoveTop();
    EXPECT_EQ(f.r.SfdTextFormatted(tf::kRaw), "");
    f.r.FldPointer(-1);
    for (const tf::TextForm& form : tf::kTable) {
        EXPECT_EQ(f.r.FldTextFormatted(form.Number, true, 10, "ab", ""), "") << form.Name;
        EXPECT_EQ(f.r.SfdTextFormatted(form.Number), "") << form.Name;
    }
}

// Forms 4, 13 and 14 walk the live subfields and leave no current subfield.
TEST(FieldTextFormatted, SubfieldWalks) {
    OneField f("U", "650", T("$aOne (x)$0zz$bTwo$wabc$cGone$dThree"));
    ASSERT_TRUE(f.r.SfdFindFirst("c", ""));
    f.r.SfdDelete(false);
    struct Case {
        int32_t form;
        const char* include;
        const char* exclude;
        bool wrapper;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {tf::kProposal, "a", "b", false, "One (x) <24>b Two <24>d Three"},
        // An empty include list takes every live subfield, in the walk's order.
        {tf::kNacoRtf, "", "", true,
         kWrapperHead + "20 \\u8225?a ONE X \\u8225?b TWO \\u8225?d THREE \\u8225?0 ZZ \\u8225?w ABC\\par}"},
        {tf::kNacoRtf, "abcd", "b", false, "\\u8225?a ONE X \\u8225?d THREE"},
        {tf::kNormRtf, "cd", "", true, kWrapperHead + "20 \\u8225?d THREE\\par}"},
    };
    for (const Case& k : cases) {
        f.r.SfdMoveFirst();
        EXPECT_EQ(Hex(f.r.FldTextFormatted(k.form, k.wrapper, 10, k.include, k.exclude)), Hex(T(k.expected)))
            << k.form << " " << k.include;
        EXPECT_EQ(f.r.SfdPointer(), -1) << k.form;
        EXPECT_EQ(f.r.SfdTextFormatted(tf::kRaw), "") << k.form;
    }
}

TEST(FieldTextFormatted, ByTagControlFieldsAndEightBitText) {
    OneField linked("U", "880", T("$6245-01$aT"));
    EXPECT_EQ(linked.r.FldTextFormatted(tf::kByTag, false, 10, "", ""), "|6 245-01 |a T");
    OneField control("U", "001", "ab\\c{");
    EXPECT_EQ(control.r.FldTextFormatted(tf::kHex, false, 10, "", ""), "ab\\c{");
    EXPECT_EQ(control.r.FldTextFormatted(tf::kRtf, false, 10, "", ""), "ab\\u92?c\\u123?");
    OneField marc8("M", "245", T("$a<E2>e(1)$bx"));
    EXPECT_EQ(marc8.r.FldTextFormatted(tf::kRtf, false, 10, "", ""), "\\u8225?a e\\u769?(1) \\u8225?b x");
    EXPECT_EQ(marc8.r.FldTextFormatted(tf::kProposal, false, 10, "", ""), "(acute)e(1) $b x");
    marc8.r.SfdMoveFirst();
    EXPECT_EQ(marc8.r.SfdTextFormatted(tf::kBlanks), "e(1)");
}

// In a record held in an 8-bit set the subfield forms read a reference that
// the subfield's end ends as the field forms read it: taken where another
// subfield follows (as a ";" would end it), text at the end of the field.
TEST(FieldTextFormatted, SubfieldFormsReadAReferenceAtTheSubfieldsEndAsTheFieldDoes) {
    for (const char* set : {"M", "O", "V"}) {
        OneField ended(set, "245", T("$a&#x41$bCaf&#xe9$cX&#x42"));
        OneField closed(set, "245", T("$a&#x41;$bCaf&#xe9;$cX&#x42"));
        // The subfield forms that show the text in Windows-1252 or plain.
        const auto shown = [](const tf::TextForm& form) {
            return form.Subfield.encoder == tf::Encoder::Windows1252 || form.Subfield.encoder == tf::Encoder::Plain;
        };
        for (int32_t form : text_forms_test::FormsWhere(shown)) {
            std::string sJoined;
            bool bEnded = ended.r.SfdMoveFirst();
            bool bClosed = closed.r.SfdMoveFirst();
            for (; bEnded && bClosed; bEnded = ended.r.SfdMoveNext(), bClosed = closed.r.SfdMoveNext()) {
                const std::string sShown = ended.r.SfdTextFormatted(form);
                EXPECT_EQ(Hex(sShown), Hex(closed.r.SfdTextFormatted(form)))
                    << set << " form " << form << " $" << ended.r.SfdCode();
                sJoined += (sJoined.empty() ? "|" : " |") + ended.r.SfdCode() + " " + sShown;
            }
            EXPECT_EQ(bEnded, bClosed);
            // The bars of the forms that neither collapse nor trim show the subfields side by side.
            const tf::Shaping& field = tf::Of(form).Field;
            if (field.delimiters == tf::Delimiters::Bar && !field.collapse && !field.trim) {
                EXPECT_EQ(Hex(ended.r.FldTextFormatted(form, false, 10, "", "")), Hex(sJoined)) << set << " " << form;
            }
        }
        ended.r.SfdMoveLast();
        EXPECT_EQ(ended.r.SfdTextFormatted(tf::kBlanksTrimmed), "X&#x42") << set;
    }
}

// In a record held in an 8-bit set, a mark with no letter after it at a
// subfield's end leaves a letter's own mark in place in the Windows-1252
// forms, as the same record loaded into UTF-8 shows it: after a letter with a
// mark of its own it is the bullet of forms 2 and 9, after one without it
// merges. A Greek mark left at the end does the same.
TEST(FieldTextFormatted, AMarkAtASubfieldsEndLeavesALettersOwnMark) {
    struct Shown {
        int32_t form;
        const char* field;
        std::vector<const char*> subfields;
    };
    const std::vector<Shown> forms = {
        {tf::kWindows1252, "|a Caf<E9> |b Ni<F1> |c <F6> |d Caf<E9>", {"Caf<E9>", "Ni<F1>", "<F6>", "Caf<E9>"}},
        {tf::kLatin1Bullets, "|a Caf<E9><95> |b Ni<F1><95> |c <F6><95> |d Caf<E9>", {"Caf<E9><95>", "Ni<F1><95>", "<F6><95>", "Caf<E9>"}},
        {tf::kBlanksTrimmed, "Caf<E9> Ni<F1> <F6> Caf<E9>", {"Caf<E9>", "Ni<F1>", "<F6>", "Caf<E9>"}},
        {tf::kWindows1252Bullets, "|a Caf<E9><95> |b Ni<F1><95> |c <F6><95> |d Caf<E9>", {"Caf<E9><95>", "Ni<F1><95>", "<F6><95>", "Caf<E9>"}},
    };
    for (const char* set : {"M", "O", "V"}) {
        OneField f(set, "245", T("$aCaf<E2>e<E1>$bNi<E4>n<E2>$c<E8>o<1B>(S\"<1B>(B$dCafe<E2>"));
        for (const Shown& k : forms) {
            EXPECT_EQ(Hex(f.r.FldTextFormatted(k.form, false, 10, "", "")), Hex(T(k.field))) << set << " form " << k.form;
            size_t i = 0;
            for (bool b = f.r.SfdMoveFirst(); b && i < k.subfields.size(); b = f.r.SfdMoveNext(), ++i)
                EXPECT_EQ(Hex(f.r.SfdTextFormatted(k.form)), Hex(T(k.subfields[i])))
                    << set << " form " << k.form << " $" << f.r.SfdCode();
            EXPECT_EQ(i, k.subfields.size());
        }
        // Each letter's own mark comes back from the display.
        f.r.SfdMoveFirst();
        EXPECT_EQ(Hex(f.r.MsoftAscii2Marc(f.r.SfdTextFormatted(tf::kWindows1252))), Hex(T("Caf<E2>e"))) << set;
        EXPECT_EQ(Hex(f.r.MsoftAscii2Marc(f.r.FldTextFormatted(tf::kWindows1252Bullets, false, 10, "", ""))),
                  Hex(T("|a Caf<E2>e |b Ni<E4>n |c <E8>o |d Caf<E2>e")))
            << set;
    }
}

TEST(FieldTextFormatted, WrapperSizeMustFitSixteenBits) {
    OneField f("U", "245", T("$aT"));
    EXPECT_EQ(f.r.FldTextFormatted(tf::kRtf, true, 0, "", ""), kWrapperHead + "0 \\u8225?a T\\par}");
    EXPECT_EQ(f.r.FldTextFormatted(tf::kRtfBlanks, true, -2, "", ""), kWrapperHead + "-4 T\\par}");
    EXPECT_EQ(f.r.FldTextFormatted(tf::kRaw, true, 16384, "", ""), "|a T");
    try {
        f.r.FldTextFormatted(tf::kRtf, true, 16384, "", "");
        ADD_FAILURE();
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::Overflow);
    }
}

// A number that no form's row names gives what the form of
// tf::kUnknownShowsAs gives, in the field, subfield and record members.
TEST(FieldTextFormatted, UnknownFormsShowAsTheirRow) {
    for (const char* set : {"U", "M"}) {
        Utf8MarcRecordClass r;
        r.CharacterSetOut(set);
        r.NewRecord("a", "m");
        r.FldAdd("001", "", "ab\\c{", false);
        r.FldAdd("245", "10", T("$aCaf<65 CC 81>  {x}$bSub$ww1"), false);
        r.FldAdd("880", "10", T("$6245-01$aT"), false);
        const auto shown = [&r](int32_t form) {
            std::string out;
            for (const char* tag : {"001", "245", "880"}) {
                r.FldFindFirst(tag, "");
                out += r.FldTextFormatted(form, true, 10, "", "") + "\n";
                r.SfdMoveFirst();
                out += r.SfdTextFormatted(form) + "\n";
            }
            for (int32_t style = 0; style <= 3; ++style)
                for (bool bWrapper : {false, true}) out += r.TextFormatted(form, style, "", bWrapper, 10) + "\n";
            return out;
        };
        const std::string expected = shown(tf::kUnknownShowsAs);
        for (int32_t form : text_forms_test::UnknownForms())
            EXPECT_EQ(Hex(shown(form)), Hex(expected)) << set << " form " << form;
    }
}

}  // namespace
