// Runs the record object's public members over files of records and prints
// what each returns, so that two builds of the library can be compared line
// by line (scripts/compare_builds.sh builds this file against each).
//
// Usage: record_members [--digest | --keys KEYFILE] [--whole] FILE...
//   Every file is read with Utf8MarcFileClass (its pieces are one group), or
//   with --whole taken as one record text. Every record is loaded from each
//   input set (M U O V L) into each output set (M U O V) and run through the
//   member groups: the load, the tables a load leaves on a fresh object and
//   on one reused for every record of the run (with the record loaded after
//   a record of each other order family, against a fresh object), records
//   made with NewRecord after it (against a fresh object), the record loaded
//   twice after a change of the order rules, ISO 2709 out, the XML
//   documents, the record's text forms, each field and subfield with their
//   forms and displays (in every display flavour of the library's list), the
//   normal and sorting forms, the finds and tests, a fixed edit script (with
//   the state after each call), the moves between sets and a collection.
//   Once a run (not with --whole), the key "made OUT" of each output set:
//   records of each family made with NewRecord and given a field of each
//   family's kind, on a fresh object and after a record of each family.
//   --digest prints one line per record, set pair and group: a hash of the
//   group's lines and their count. --keys prints the lines of the keys
//   ("FILE#N IN>OUT", "FILE reader" for the pieces, or "made OUT") that KEYFILE lists,
//   one a line; without either, every line.
//
// Only members that every build since the comparison began has are called,
// so that an older build compiles this file as it stands. The clock is fixed
// and the settings folder is the caller's (the script gives an empty one).
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/raised_error.h"
#include "marc/display/display_flavours.h"
#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"
#include "marc/record/order_family.h"
#include "marc/xml/xml_collection.h"
#include "platform/clock.h"

// The driver reads the record's tables as the record tests do.
struct RecordTestAccess {
    static const Utf8MarcRecordState& State(const Utf8MarcRecordClass& record) { return record.m; }
};

namespace {

const char* const kSetsIn[] = {"M", "U", "O", "V", "L"};
const char* const kSetsOut[] = {"M", "U", "O", "V"};
constexpr int32_t kTextForms = 15;  // text forms 0 to 14
constexpr int32_t kXmlForms = 6;    // XML forms 0 to 5

enum class Mode { All, Digest, Detail };

// A value on one line: octets below 0x20, 0x7F and from 0x80 as \xNN, a
// backslash doubled.
std::string Shown(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    char hex[8];
    for (const unsigned char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// 64-bit FNV-1a.
uint64_t Hash(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (const unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The lines of one record, set pair and group: printed whole, or as a digest.
class Printer {
public:
    Printer(Mode mode, std::set<std::string> keys) : mode_(mode), keys_(std::move(keys)) {}

    void Begin(const std::string& key, const std::string& group) {
        key_ = key;
        group_ = group;
        hash_ = Hash("");
        lines_ = 0;
    }
    void Line(const std::string& label, const std::string& value) {
        const std::string line = key_ + " " + group_ + ": " + label + " = " + Shown(value);
        if (mode_ == Mode::Digest) {
            hash_ = Hash(line + "\n", hash_);
            ++lines_;
        } else if (mode_ == Mode::All || keys_.count(key_) != 0) {
            std::cout << line << "\n";
        }
    }
    void End() {
        if (mode_ != Mode::Digest) return;
        char digest[32];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash_));
        std::cout << key_ << " " << group_ << ": #" << digest << " (" << lines_ << " lines)\n";
    }
    bool Wanted(const std::string& key) const { return mode_ != Mode::Detail || keys_.count(key) != 0; }

private:
    Mode mode_;
    std::set<std::string> keys_;
    std::string key_, group_;
    uint64_t hash_ = 0;
    int lines_ = 0;
};

// What a call returns, or what it raised.
std::string Try(const std::function<std::string()>& call) {
    try {
        return call();
    } catch (const RaisedError& e) {
        return "raised " + std::to_string(e.Number()) + " (" + e.Description() + ")";
    } catch (const std::exception& e) {
        return std::string("threw ") + e.what();
    }
}

std::string B(bool b) { return b ? "1" : "0"; }

// The record's flags and results, read without moving its cursor, a line
// for each kind so that one flag's difference shows alone.
void StateLines(Printer& p, const std::string& label, Utf8MarcRecordClass& r) {
    p.Line(label + " cursor", "fld " + std::to_string(r.FldPointer()) + " sfd " + std::to_string(r.SfdPointer()));
    p.Line(label + " modified", B(r.MarcRecordModified()));
    p.Line(label + " order", "fld " + B(r.FldOrderChanged()) + " sfd " + B(r.SfdOrderChanged()) + " fldsout " +
                                 B(r.FldsOutOfOrder()) + " sfdsout " + B(r.SubfieldsOutOfOrder()) + " [" +
                                 r.FldsWithSfdsOutOfOrder() + "]");
    p.Line(label + " sets", "present " + B(r.RecordPresent()) + " translated " + B(r.MarcRecordTranslated()) +
                                " sets " + r.CharacterSetIn() + r.CharacterSetOut() + " scheme [" +
                                r.CharacterEncodingScheme() + "] format " + r.MarcRecordFormat());
    p.Line(label + " leader", r.Leader());
}

// ISO 2709 out and its reason.
std::string Out(Utf8MarcRecordClass& r) {
    return Try([&] {
        const std::string s = r.MarcRecordOut();
        return s + " | " + r.MarcRecordOutErrorText();
    });
}

void LoadGroup(Printer& p, Utf8MarcRecordClass& r, const std::string& sRaised) {
    p.Line("raised", sRaised);
    p.Line("in", r.MarcRecordIn());
    p.Line("error", r.IsMarcErrorText());
    p.Line("warning", r.LoadWarningText());
    StateLines(p, "state", r);
    p.Line("authority", B(r.IsAuthority()));
    p.Line("directory", r.Directory());
    p.Line("008 length", std::to_string(r.Fld008Length()));
    p.Line("leader 05-09", Try([&] { return r.GetLeaderValue(5, 5); }));
    p.Line("008 07-14", Try([&] { return r.Get008Value(7, 8); }));
    p.Line("characterize", Try([&] { return r.CharacterizeCharacterSet(""); }));
}

// A field's subfield slots: a member of the field in older builds, read
// through the field (which fills slots a load left to be filled) in newer.
template <class Field>
const auto& SlotsOf(const Field& f) {
    if constexpr (requires { f.Subfields(); }) return f.Subfields();
    else return f.Subfields;
}

// The record's tables as a load leaves them, slot by slot: every field
// entry, every subfield slot taken or kept, the short values and what a
// split keeps of the field it placed last.
void TableGroup(Printer& p, const Utf8MarcRecordClass& r) {
    const Utf8MarcRecordState& m = RecordTestAccess::State(r);
    const auto n = [](auto v) { return std::to_string(static_cast<long long>(v)); };
    p.Line("short", "008len " + n(m.Fld008Length) + " count " + n(m.FldCount) + " first " + n(m.FldFirst) +
                        " last " + n(m.FldLast) + " 008 " + n(m.Fld008Pointer) + " sorted " + n(m.FldKeysSortedLast) +
                        "/" + n(m.FldKeysSortedCount) + " cursor " + n(m.FldPointer) + "/" + n(m.SfdPointer) +
                        " found " + B(m.FldWasFound) + B(m.SfdWasFound) + " edges " + B(m.FldAtTop) +
                        B(m.FldAtBottom) + B(m.SfdAtTop) + B(m.SfdAtBottom) + " flags " + B(m.IsAuthority) +
                        B(m.NewRecordCreated) + B(m.MarcRecordModified) + B(m.FldsOutOfOrder) +
                        B(m.SubfieldsOutOfOrder) + B(m.SfdOrderChanged) + B(m.FldOrderChanged) + B(m.RecordIsUtf8) +
                        B(m.OutputIsUlc) + B(m.MarcRecordTranslated));
    std::string sRanks;
    for (const auto& rank : m.SfdSplitLastOfRank) sRanks += " " + n(rank.first) + ":" + n(rank.second);
    p.Line("split", "field " + n(m.SfdSplitField) + " count " + n(m.SfdSplitCount) + " fresh " +
                        n(m.SfdSplitFreshField) + "/" + n(m.SfdSplitFreshFrom) + " title " + B(m.SfdSplitTitle) +
                        " sorted " + B(m.SfdSplitSorted) + " ranks" + sRanks);
    p.Line("rule", m.SfdOrderCurrent ? m.SfdOrderCurrent->Rule.Tag : std::string("none"));
    p.Line("outs", m.FldsWithSfdsOutOfOrder);
    for (int16_t i = 0; i < m.FldCount; ++i) {
        const FieldEntry& f = m.Fields[static_cast<size_t>(i)];
        const std::string at = "slot " + n(i);
        p.Line(at, f.Tag + "|" + f.Indicators + "|" + f.OrderKey + "|" + f.OrderKeySuffix + "|" + f.DirectoryEntry +
                       "|control " + B(f.IsControl) + " changed " + B(f.Changed) + " deleted " + B(f.Deleted) +
                       " b " + B(f.Boolean1) + B(f.Boolean2) + " links " + n(f.PrevField) + "/" + n(f.NextField) +
                       " sfds " + n(f.FirstSubfield) + "/" + n(f.LastSubfield) + " top " + n(f.SubfieldTop) +
                       " slots " + n(f.SubfieldSlots) + " held " + n(SlotsOf(f).size()));
        for (size_t j = 0; j < SlotsOf(f).size(); ++j) {
            const SubfieldEntry& s = SlotsOf(f)[j];
            p.Line(at + " sfd " + n(j),
                   s.Code + "|" + s.Text + "|" + s.OrderStepCodes + "|" + s.Norm + "|" + s.NormNaco + "|" +
                       s.FormsText + "|links " + n(s.PrevSubfield) + "/" + n(s.NextSubfield) + " order " +
                       n(s.OrderPosition) + "/" + n(s.OrderStepType) + " deleted " + B(s.Deleted) + " b " +
                       B(s.Boolean1) + B(s.Boolean2) + " written " + B(s.Written) + " forms " + B(s.FormsPending) +
                       n(s.FormsSet) + B(s.FormsTextSeparate) + B(s.FormsWritten) + " " +
                       std::string(s.FormsTag, s.FormsTagLength) + "/" + std::string(&s.FormsFormat, s.FormsFormatLength));
        }
    }
}

void FieldGroups(Printer& p, const std::string& key, Utf8MarcRecordClass& r) {
    // Every field: its data, its forms and displays, its subfields.
    p.Begin(key, "fields");
    int n = 0;
    for (bool b = r.FldMoveFirst(true); b; b = r.FldMoveNext(true), ++n) {
        const std::string at = "field " + std::to_string(n) + " " + r.FldTag();
        p.Line(at, r.FldTag() + "|" + r.FldInd() + "|" + r.FldText() + "|control " + B(r.FldIsControl()) +
                       " changed " + B(r.FldChanged()) + " next " + r.FldNextTag() + " prev " + r.FldPrevTag());
        std::string sTag, sInd, sField;
        r.FldLoadInfo(sTag, sInd, sField);
        p.Line(at + " info", sTag + "|" + sInd + "|" + sField);
        p.Line(at + " only a-c", r.FldTextWithOnlyCertainSubfields("abc", ""));
        p.Line(at + " vernacular", Try([&] {
                   std::string sSets;
                   const bool b1 = r.FldCharacterizeVernacularData(sSets);
                   return B(b1) + " " + sSets + " " + B(r.FldContainsVernacularData());
               }));
        for (int32_t form = 0; form < kTextForms; ++form)
            p.Line(at + " form " + std::to_string(form), Try([&] { return r.FldTextFormatted(form, true, 10, "", ""); }));
        int k = 0;
        for (bool s = r.SfdMoveFirst(); s; s = r.SfdMoveNext(), ++k) {
            const std::string sat = at + " sfd " + std::to_string(k);
            p.Line(sat, r.SfdCode() + "|" + r.SfdText() + "|deleted " + B(r.SfdDeleted()));
            for (int32_t form = 0; form < kTextForms; ++form)
                p.Line(sat + " form " + std::to_string(form), Try([&] { return r.SfdTextFormatted(form); }));
        }
    }
    p.End();

    // The displays of each field's text, and their reverse members.
    p.Begin(key, "display");
    n = 0;
    for (bool b = r.FldMoveFirst(true); b; b = r.FldMoveNext(true), ++n) {
        const std::string at = "field " + std::to_string(n) + " " + r.FldTag();
        const std::string sText = r.FldText();
        for (const auto& row : display_flavours::kTable) {
            const int32_t flavour = row.Number;
            const std::string shown = Try([&] { return r.Marc2MsoftAscii(sText, flavour); });
            p.Line(at + " windows-1252 " + std::to_string(flavour), shown);
            p.Line(at + " windows-1252 " + std::to_string(flavour) + " back", Try([&] { return r.MsoftAscii2Marc(shown); }));
        }
        const std::string hex = Try([&] { return r.Marc2HexDisplay(sText); });
        p.Line(at + " hex", hex);
        p.Line(at + " hex back", Try([&] { return r.HexDisplay2Marc(hex); }));
        const std::string font = Try([&] { return r.Marc2OclcScreenFont(sText); });
        p.Line(at + " screen font", font);
        p.Line(at + " screen font back", Try([&] { return r.OclcScreenFont2Marc(font); }));
        const std::string labels = Try([&] { return r.TranslateDiacriticsIntoLabels(sText); });
        p.Line(at + " labels", labels);
        p.Line(at + " labels back", Try([&] { return r.TranslateLabelsIntoDiacritics(labels); }));
        const std::string rtf = Try([&] { return r.TranslateMarc2RTF(sText, false, 10); });
        p.Line(at + " rtf", rtf);
        p.Line(at + " rtf back", Try([&] { return r.TranslateRTF2Marc(rtf); }));
        p.Line(at + " plain letters", Try([&] { return r.SubstituteRegularCharacters(sText); }));
        p.Line(at + " no diacritics", Try([&] { return r.RemoveDiacritics(sText); }));
        p.Line(at + " plain text", Try([&] { return r.Marc2PlainText(sText); }));
        p.Line(at + " proposal", Try([&] { return r.Marc2SacoProposal(sText); }));
        p.Line(at + " spaced", Try([&] { return r.AddSpacesAroundDelimiters(sText); }));
    }
    p.End();

    // The normal and sorting forms.
    p.Begin(key, "norm");
    n = 0;
    for (bool b = r.FldMoveFirst(true); b; b = r.FldMoveNext(true), ++n) {
        const std::string at = "field " + std::to_string(n) + " " + r.FldTag();
        p.Line(at + " norm", Try([&] { return r.FldNorm(); }));
        p.Line(at + " naco", Try([&] { return r.FldNormNaco(); }));
        p.Line(at + " almost naco", Try([&] { return r.FldNormNacoAlmost(); }));
        p.Line(at + " normalizable", Try([&] { return r.FldTextNormalizable(); }));
        p.Line(at + " sorting", Try([&] { return r.FldSortingForm(false) + " | " + r.FldSortingForm(true); }));
        const std::string sText = r.FldText();
        p.Line(at + " norm string V", Try([&] { return r.NormString(sText, true, "V"); }));
        p.Line(at + " norm string P", Try([&] { return r.NormString(sText, true, "P"); }));
        p.Line(at + " standard number", Try([&] { return r.NormalizeStandardNumber(r.FldTag(), sText); }));
        int k = 0;
        for (bool s = r.SfdMoveFirst(); s; s = r.SfdMoveNext(), ++k) {
            const std::string sat = at + " sfd " + std::to_string(k);
            p.Line(sat + " norm", Try([&] { return r.SfdNorm() + " | " + r.SfdNormNaco(); }));
            p.Line(sat + " sorting", Try([&] { return r.SfdSortingForm(false) + " | " + r.SfdSortingForm(true); }));
        }
    }
    p.End();

    // The finds and tests.
    p.Begin(key, "finds");
    n = 0;
    for (bool b = r.FldMoveFirst(true); b; b = r.FldMoveNext(true), ++n) {
        const int16_t here = r.FldPointer();
        const std::string sTag = r.FldTag();
        const std::string sNorm = Try([&] { return r.FldNorm(); });
        std::string sCode;
        std::string sSfdNorm;
        if (r.SfdMoveFirst()) {
            sCode = r.SfdCode();
            sSfdNorm = r.SfdNorm();
        }
        const std::string at = "field " + std::to_string(n) + " " + sTag;
        p.Line(at + " by tag", Try([&] { return B(r.FldFindFirst(sTag, "")) + " " + std::to_string(r.FldPointer()); }));
        p.Line(at + " by text", Try([&] { return B(r.FldFindFirst(sTag, sNorm)) + " " + std::to_string(r.FldPointer()); }));
        p.Line(at + " last", Try([&] { return B(r.FldFindLast(sTag, "")) + " " + std::to_string(r.FldPointer()); }));
        p.Line(at + " test", Try([&] { return B(r.FldTestFirst(sTag)) + " " + std::to_string(r.FldPointer()); }));
        r.FldPointer(here);
        p.Line(at + " sfd by code",
               Try([&] { return B(r.SfdFindFirst(sCode, "")) + " " + std::to_string(r.SfdPointer()); }));
        p.Line(at + " sfd by text",
               Try([&] { return B(r.SfdFindFirst(sCode, sSfdNorm)) + " " + std::to_string(r.SfdPointer()); }));
        p.Line(at + " sfd last", Try([&] { return B(r.SfdFindLast(sCode, "")) + " " + std::to_string(r.SfdPointer()); }));
        p.Line(at + " sfd test", Try([&] { return B(r.SfdTestFirst(sCode)) + " " + std::to_string(r.SfdPointer()); }));
        r.FldPointer(here);
    }
    p.Line("empty subfields", Try([&] {
               std::string s;
               return B(r.TestRecordForEmptySubfields(s)) + " " + s;
           }));
    p.Line("leading subfield", Try([&] {
               std::string s;
               return B(r.TestRecordForLeadingSubfield(s)) + " " + s;
           }));
    p.Line("blank codes", Try([&] {
               std::string s;
               return B(r.TestRecordForBlankSubfieldCodes(s)) + " " + s;
           }));
    p.Line("national authority", Try([&] {
               std::string s;
               return B(r.NationalAuthorityRecord(s)) + " " + s;
           }));
    p.End();
}

// A fixed script of edits, each followed by the state and the record out.
void EditGroup(Printer& p, Utf8MarcRecordClass& r) {
    int step = 0;
    const auto call = [&](const std::string& what, const std::function<std::string()>& edit) {
        const std::string label = "step " + std::to_string(step++) + " " + what;
        p.Line(label, Try(edit));
        StateLines(p, label, r);
        p.Line(label + " out", Out(r));
    };
    const std::string D(1, '\x1F');
    call("find 245", [&] { return B(r.FldFindFirst("245", "")); });
    call("sfd a", [&] { return B(r.SfdFindFirst("a", "")); });
    call("SfdChange", [&] {
        r.SfdChange("a", r.SfdText() + " [edited]");
        return r.FldText();
    });
    call("SfdAdd", [&] {
        r.SfdAdd("z", "added");
        return r.FldText();
    });
    call("SfdInsertBefore", [&] {
        r.SfdInsertBefore("b", "before");
        return r.FldText();
    });
    call("SfdDelete", [&] {
        r.SfdDelete(true);
        return r.FldText();
    });
    call("SfdUndelete", [&] {
        r.SfdUndelete();
        return r.FldText();
    });
    call("SfdShiftLeft", [&] {
        r.SfdShiftLeft();
        return r.FldText();
    });
    call("SfdText let", [&] {
        r.SfdText("let text");
        return r.FldText();
    });
    call("FldAdd 500", [&] {
        r.FldAdd("500", "  ", D + "aAdded note", false);
        return r.FldText();
    });
    call("FldInsertAfter 650", [&] {
        r.FldInsertAfter("650", " 0", D + "aTopic" + D + "xSub");
        return r.FldText();
    });
    call("FldChange 246", [&] {
        r.FldChange("246", "3 ", r.FldText());
        return r.FldText();
    });
    call("FldText let", [&] {
        r.FldText(D + "aLet text" + D + "bmore");
        return r.FldText();
    });
    call("FldDelete", [&] {
        r.FldDelete();
        return B(r.FldDeleted());
    });
    call("FldUndelete", [&] {
        r.FldUndelete();
        return B(r.FldDeleted());
    });
    call("FldShiftUp", [&] {
        r.FldShiftUp();
        return r.FldTag();
    });
    call("FldTag let", [&] {
        r.FldTag("590");
        return r.FldTag();
    });
    call("FldInd let", [&] {
        r.FldInd("01");
        return r.FldInd();
    });
    call("Change008Value", [&] {
        r.Change008Value(7, "2001");
        return r.Get008Value(7, 4);
    });
    call("ChangeLeaderValue 9", [&] {
        r.ChangeLeaderValue(9, "a");
        return r.Leader();
    });
    call("FldInsertSubfieldH", [&] {
        if (!r.FldFindFirst("245", "")) return std::string("no 245");
        r.FldInsertSubfieldH("[electronic resource]");
        return r.FldText();
    });
    call("FldChangedClearAll", [&] {
        r.FldChangedClearAll();
        return B(r.FldChanged());
    });
}

// A caller's texts that hold a delimiter or a terminator, each given to a
// fresh copy of the record on the current 245 (or first field): what the call
// returns and whether the record written out is as before.
void CallerGroup(Printer& p, const std::function<void(Utf8MarcRecordClass&)>& load) {
    const std::string D(1, '\x1F');
    const std::vector<std::pair<std::string, std::function<void(Utf8MarcRecordClass&)>>> calls = {
        {"SfdAdd", [&](Utf8MarcRecordClass& r) { r.SfdAdd("y", "a\x1E" "b"); }},
        {"SfdChange", [&](Utf8MarcRecordClass& r) { r.SfdChange("a", "a\x1F" "bc"); }},
        {"FldText let", [&](Utf8MarcRecordClass& r) { r.FldText(D + "aEnds\x1E"); }},
        {"FldText let inside", [&](Utf8MarcRecordClass& r) { r.FldText(D + "aA\x1D" "B" + D + "bC"); }},
        {"FldChange", [&](Utf8MarcRecordClass& r) { r.FldChange("246", "3 ", D + "aEnds\x1E"); }},
        {"FldReset", [&](Utf8MarcRecordClass& r) { r.FldReset("246", "3 ", D + "aA\x1E" "B"); }},
        {"FldAdd", [&](Utf8MarcRecordClass& r) { r.FldAdd("500", "  ", D + "aNote\x1D" "more", false); }},
        {"FldAddGeneric", [&](Utf8MarcRecordClass& r) { r.FldAddGeneric("500", "  ", D + "aNote\x1E", 3); }},
        {"FldInsertAfter", [&](Utf8MarcRecordClass& r) { r.FldInsertAfter("500", "  ", "Note\x1E"); }},
        {"FldInsertBefore", [&](Utf8MarcRecordClass& r) { r.FldInsertBefore("500", "  ", "Note\x1D"); }},
        {"FldAdd control delimiter", [&](Utf8MarcRecordClass& r) { r.FldAdd("007", "", "ta" + D + "b", false); }},
    };
    for (const auto& [name, call] : calls) {
        Utf8MarcRecordClass r;
        load(r);
        if (!r.FldFindFirst("245", "")) r.FldMoveFirst(true);
        r.SfdMoveFirst();
        const std::string sBefore = Out(r);
        const std::string sResult = Try([&, &call = call] {
            call(r);
            return "taken: " + r.FldText();
        });
        p.Line(name, sResult + " | out " + (Out(r) == sBefore ? "unchanged" : "changed"));
    }
}

// A record of each order family (bibliographic, authority, holdings, other),
// as NewRecord makes it under the fixed clock.
struct FamilyRecord {
    const char* name;
    char family;
    std::string text;
};

const std::vector<FamilyRecord>& FamilyRecords() {
    static const std::vector<FamilyRecord> records = [] {
        std::vector<FamilyRecord> made;
        for (const auto& [type, level, name] : {std::tuple{"a", "m", "bibliographic"}, std::tuple{"z", "", "authority"},
                                                std::tuple{"u", "", "holdings"}, std::tuple{"q", "", "other"}}) {
            Utf8MarcRecordClass r;
            r.NewRecord(type, level);
            made.push_back({name, order_rules::OrderFamily(r.MarcRecordFormat()), r.MarcRecordOut()});
        }
        return made;
    }();
    return records;
}

// What a loaded record shows a caller, line by line: the load's results, the
// record written out in ISO 2709 and (bXml) MARCXML, and after an add placed
// by the rules.
std::vector<std::pair<std::string, std::string>> LoadShows(Utf8MarcRecordClass& r, const std::string& sRaised,
                                                           bool bXml = true) {
    std::vector<std::pair<std::string, std::string>> shows = {
        {"raised", sRaised},
        {"error", r.IsMarcErrorText()},
        {"warning", r.LoadWarningText()},
        {"modified", B(r.MarcRecordModified())},
        {"order", B(r.FldsOutOfOrder()) + B(r.SubfieldsOutOfOrder()) + " [" + r.FldsWithSfdsOutOfOrder() + "]"},
        {"out", Out(r)},
    };
    if (bXml) shows.push_back({"xml", Try([&] { return r.XMLRecordOut(0); })});
    // An add to a record the load refused goes by the format of the record
    // held before (a refused load leaves the format as it stood): left out.
    if (!r.IsMarcErrorText().empty()) return shows;
    const std::string D(1, '\x1F');
    shows.push_back({"add", Try([&] {
                         r.FldAdd("500", "  ", D + "5DLC" + D + "aAdded note", false);
                         return Out(r);
                     })});
    return shows;
}

// The lines of `shows` that differ from `against`: "as LABEL" when none does.
void ShowsAgainst(Printer& p, const std::string& label, const std::vector<std::pair<std::string, std::string>>& shows,
                  const std::vector<std::pair<std::string, std::string>>& against, const std::string& sAgainst) {
    if (shows == against) p.Line(label, "as " + sAgainst);
    for (size_t i = 0; i < shows.size() && i < against.size(); ++i)
        if (shows[i] != against[i]) p.Line(label + " " + shows[i].first, shows[i].second + " | " + sAgainst + " " + against[i].second);
}

// A record made with NewRecord (or with NewRecord of no type and a leader
// edit into the family), then a field of each family's kind added: what it
// shows, line by line.
struct MadeKind {
    const char* type;
    const char* level;
    bool bByLeaderEdit;
};
const MadeKind kMadeKinds[] = {{"a", "m", false}, {"m", "", false}, {"z", "", false}, {"x", "", false},
                               {"q", "", false},  {"a", "m", true},  {"z", "", true},  {"x", "", true}};

std::string MadeName(const MadeKind& kind) {
    return std::string("made ") + kind.type + (kind.bByLeaderEdit ? " by a leader edit" : "");
}

std::vector<std::pair<std::string, std::string>> MadeShows(Utf8MarcRecordClass& r, const MadeKind& kind) {
    const std::string D(1, '\x1F');
    const std::string sRaised = Try([&] {
        if (kind.bByLeaderEdit) {
            r.NewRecord("", "");
            r.ChangeLeaderValue(6, kind.type);
            r.ChangeLeaderValue(7, kind.level);
        } else {
            r.NewRecord(kind.type, kind.level);
        }
        r.FldAdd("336", "  ", D + "atext" + D + "btxt" + D + "2rdacontent", false);
        r.FldAdd("337", "  ", D + "aunmediated" + D + "bn" + D + "2rdamedia", false);
        r.FldAdd("338", "  ", D + "avolume" + D + "bnc" + D + "2rdacarrier", false);
        r.FldAdd("650", " 7", D + "aTopic" + D + "2fast" + D + "0(OCoLC)fst1", false);
        r.FldAdd("991", "  ", D + "aLocal" + D + "tTitle", false);
        r.FldAdd("046", "  ", D + "f1900" + D + "2edtf", false);
        r.FldAdd("852", "0 ", D + "aDLC" + D + "bMain" + D + "hQA76" + D + "zNote", false);
        r.FldAdd("500", "  ", D + "5DLC" + D + "aAdded note", false);
        return std::string("no");
    });
    return {{"raised", sRaised},
            {"format", r.MarcRecordFormat()},
            {"modified", B(r.MarcRecordModified())},
            {"order", B(r.FldsOutOfOrder()) + B(r.SubfieldsOutOfOrder()) + " [" + r.FldsWithSfdsOutOfOrder() + "]"},
            {"out", Out(r)}};
}

// Records made with NewRecord, fields of each family added: on a fresh
// object in every output set, and after a record of each family (as
// NewRecord makes it) loaded first, "as fresh" or each line that differs.
void MadeGroups(Printer& p) {
    for (const char* const& out : kSetsOut) {
        const std::string key = std::string("made ") + out;
        if (!p.Wanted(key)) continue;
        p.Begin(key, "new");
        for (const MadeKind& kind : kMadeKinds) {
            Utf8MarcRecordClass fresh;
            fresh.CharacterSetOut(out);
            const std::vector<std::pair<std::string, std::string>> freshShows = MadeShows(fresh, kind);
            for (const auto& [label, value] : freshShows) p.Line(MadeName(kind) + " " + label, value);
            for (const FamilyRecord& before : FamilyRecords()) {
                Utf8MarcRecordClass used;
                used.CharacterSetOut(out);
                const std::string sBefore = Try([&] {
                    used.MarcRecordIn(before.text);
                    return std::string("no");
                });
                ShowsAgainst(p, MadeName(kind) + " after " + before.name + " (raised " + sBefore + ")",
                             MadeShows(used, kind), freshShows, "fresh");
            }
        }
        p.End();
    }
}

void RecordGroups(Printer& p, const std::string& name, const std::string& sRecord, const std::string& sEmptyFolder) {
    for (const char* const& in : kSetsIn) {
        for (const char* const& out : kSetsOut) {
            const std::string key = name + " " + in + ">" + out;
            const auto load = [&](Utf8MarcRecordClass& r) {
                return Try([&] {
                    r.CharacterSetIn(in);
                    r.CharacterSetOut(out);
                    r.MarcRecordIn(sRecord);
                    return std::string("no");
                });
            };
            // One object of each set pair loads every record of the run in
            // turn, its slots kept from the records before.
            static Utf8MarcRecordClass reused[std::size(kSetsIn)][std::size(kSetsOut)];
            Utf8MarcRecordClass& again = reused[&in - kSetsIn][&out - kSetsOut];
            const std::string sRaisedAgain = load(again);
            if (!p.Wanted(key)) continue;
            Utf8MarcRecordClass r;
            const std::string sRaised = load(r);
            p.Begin(key, "load");
            LoadGroup(p, r, sRaised);
            p.End();

            // The tables of a fresh object and of the reused one.
            p.Begin(key, "table");
            TableGroup(p, r);
            p.End();
            p.Begin(key, "reused");
            p.Line("raised", sRaisedAgain);
            TableGroup(p, again);
            // The record loaded after a record of each other family, against
            // a fresh object: "as fresh", or each line that differs.
            Utf8MarcRecordClass fresh;
            const std::vector<std::pair<std::string, std::string>> freshShows = LoadShows(fresh, load(fresh));
            const char family = order_rules::OrderFamily(r.MarcRecordFormat());
            for (const FamilyRecord& before : FamilyRecords()) {
                if (before.family == family) continue;
                Utf8MarcRecordClass used;
                used.CharacterSetIn(in);
                used.CharacterSetOut(out);
                const std::string sBefore = Try([&] {
                    used.MarcRecordIn(before.text);
                    return std::string("no");
                });
                const std::vector<std::pair<std::string, std::string>> shows = LoadShows(used, load(used));
                const std::string label = std::string("after ") + before.name + " (raised " + sBefore + ")";
                if (shows == freshShows) p.Line(label, "as fresh");
                for (size_t i = 0; i < shows.size(); ++i)
                    if (shows[i] != freshShows[i])
                        p.Line(label + " " + shows[i].first, shows[i].second + " | fresh " + freshShows[i].second);
            }
            p.End();

            // Records made after this one: "as fresh" (a fresh object's
            // lines are the group "new" of "made OUT") or each line that differs.
            p.Begin(key, "made");
            for (const MadeKind& kind : kMadeKinds) {
                Utf8MarcRecordClass fresh, used;
                fresh.CharacterSetOut(out);
                load(used);
                ShowsAgainst(p, MadeName(kind), MadeShows(used, kind), MadeShows(fresh, kind), "fresh");
            }
            p.End();

            // The record loaded twice after a change of the order rules (the
            // subfield rules of its family or of every family cleared, an
            // order folder without files), straight after the change or after
            // a record of each other family: "second as first", or what of
            // the second load differs (a short value with both loads').
            p.Begin(key, "twice");
            const std::string sFamily(1, family);
            const std::vector<std::pair<std::string, std::function<void(Utf8MarcRecordClass&)>>> changes = {
                {"ClearSfdOrder " + sFamily, [&](Utf8MarcRecordClass& o) { o.ClearSfdOrder(sFamily); }},
                {"ClearSfdOrder of every family",
                 [](Utf8MarcRecordClass& o) {
                     for (const char* f : {"A", "B", "H", "O"}) o.ClearSfdOrder(f);
                 }},
                {"empty order folder", [&](Utf8MarcRecordClass& o) { o.FldOrderFolder(sEmptyFolder); }},
            };
            for (const auto& [change, set] : changes) {
                std::vector<const FamilyRecord*> runs = {nullptr};
                for (const FamilyRecord& before : FamilyRecords())
                    if (before.family != family) runs.push_back(&before);
                for (const FamilyRecord* before : runs) {
                    Utf8MarcRecordClass twice;
                    twice.CharacterSetIn(in);
                    twice.CharacterSetOut(out);
                    set(twice);
                    std::string label = change;
                    if (before) {
                        label += std::string(", ") + before->name + " (raised " + Try([&] {
                                     twice.MarcRecordIn(before->text);
                                     return std::string("no");
                                 }) + ")";
                    }
                    const std::vector<std::pair<std::string, std::string>> first = LoadShows(twice, load(twice), false);
                    const std::vector<std::pair<std::string, std::string>> second = LoadShows(twice, load(twice), false);
                    std::string sDiffers;
                    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
                        if (first[i] == second[i]) continue;
                        sDiffers += " " + first[i].first;
                        if (first[i].second.size() + second[i].second.size() <= 80)
                            sDiffers += " (" + first[i].second + ", then " + second[i].second + ")";
                    }
                    p.Line(label, sDiffers.empty() ? "second as first" : "second differs:" + sDiffers);
                }
            }
            p.End();

            p.Begin(key, "iso2709");
            p.Line("out", Out(r));
            StateLines(p, "after", r);
            p.End();

            p.Begin(key, "xml");
            for (int32_t form = 0; form < kXmlForms; ++form)
                p.Line("form " + std::to_string(form), Try([&] { return r.XMLRecordOut(form); }));
            StateLines(p, "after", r);
            p.End();

            p.Begin(key, "text");
            for (int32_t form = 0; form < kTextForms; ++form)
                for (int32_t fixed = 0; fixed <= 2; ++fixed)
                    p.Line("form " + std::to_string(form) + " fixed " + std::to_string(fixed),
                           Try([&] { return r.TextFormatted(form, fixed, "", true, 10); }));
            p.Line("raw", Try([&] { return r.TextRaw(); }));
            StateLines(p, "after", r);
            p.End();

            FieldGroups(p, key, r);

            Utf8MarcRecordClass edited;
            load(edited);
            p.Begin(key, "edit");
            EditGroup(p, edited);
            p.End();

            p.Begin(key, "caller");
            CallerGroup(p, load);
            p.End();

            // The moves: the record held in its output set, then into every set in turn.
            p.Begin(key, "moves");
            for (const char* to : kSetsOut) {
                Utf8MarcRecordClass moved;
                load(moved);
                for (const char* next : {to, "U"}) {
                    const std::string label = std::string("to ") + to + " then " + next;
                    p.Line(label, Try([&] {
                               moved.CharacterSetOut(next);
                               return std::string("ok");
                           }));
                    StateLines(p, label, moved);
                    p.Line(label + " out", Out(moved));
                }
            }
            p.End();

            // A collection: the record, then a failed load.
            p.Begin(key, "collection");
            for (const int32_t form : {0, 1}) {
                Utf8MarcRecordClass held;
                load(held);
                XmlCollectionWriter writer(form);
                std::string sOut;
                p.Line("add " + std::to_string(form), Try([&] { return B(writer.Add(held, sOut)); }) + " " + writer.AddErrorText());
                held.MarcRecordIn("00049nam a2200000 a 4500");
                p.Line("add after a failed load " + std::to_string(form),
                       Try([&] { return B(writer.Add(held, sOut)); }) + " " + writer.AddErrorText());
                writer.Finish(sOut);
                p.Line("collection " + std::to_string(form), sOut);
            }
            p.End();
        }
    }
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    platform::SetTestClock([] { return rt::DateTime::FromParts(2026, 1, 2, 3, 4, 5); }, [] { return 1000u; });
    Mode mode = Mode::All;
    std::set<std::string> keys;
    bool bWhole = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--digest") {
            mode = Mode::Digest;
        } else if (arg == "--keys" && i + 1 < argc) {
            mode = Mode::Detail;
            std::ifstream in(argv[++i]);
            for (std::string key; std::getline(in, key);) keys.insert(key);
        } else if (arg == "--whole") {
            bWhole = true;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << "usage: record_members [--digest | --keys KEYFILE] [--whole] FILE...\n";
        return 2;
    }
    Printer p(mode, std::move(keys));
    // An order folder without order files, for the loads after a change of
    // the rules.
    std::string sEmptyFolder = (std::filesystem::temp_directory_path() / "record-members-XXXXXX").string();
    if (mkdtemp(sEmptyFolder.data()) == nullptr) {
        std::cerr << "cannot make a folder in " << std::filesystem::temp_directory_path() << "\n";
        return 2;
    }
    // The records made with NewRecord: once a run, with the files read.
    if (!bWhole) MadeGroups(p);
    for (const std::string& file : files) {
        std::vector<std::string> records;
        if (bWhole) {
            records.push_back(ReadWhole(file));
        } else {
            // The file reader's pieces are a group of their own.
            Utf8MarcFileClass reader;
            reader.OpenFile(file);
            std::string sRecord;
            while (reader.ReadNextRecord(sRecord)) records.push_back(sRecord);
            const std::string key = file + " reader";
            if (p.Wanted(key)) {
                p.Begin(key, "file");
                p.Line("segmented", B(reader.FileIsSegmented()));
                p.Line("pieces", std::to_string(records.size()));
                for (size_t n = 0; n < records.size(); ++n) p.Line("piece " + std::to_string(n), records[n]);
                p.End();
            }
        }
        for (size_t n = 0; n < records.size(); ++n)
            RecordGroups(p, file + "#" + std::to_string(n), records[n], sEmptyFolder);
    }
    std::error_code error;
    std::filesystem::remove(sEmptyFolder, error);
    return 0;
}
