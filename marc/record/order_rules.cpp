// Installing the field-order and subfield-order rules: the four rule tables of
// each kind, their default contents, completion of the tables, and the
// compiler of subfield-order patterns. The default subfield-order tables are
// made once per process (SfdOrderDefaults) and shared by every object until
// it changes its own rules; an object's own table is changed in place or, while
// shared, copied first, each change made aside and put in place whole.
#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <string_view>
#include <utility>

#include "common/runtime.h"
#include "marc/record/marc_record.h"
#include "marc/record/order_family.h"

namespace {

using order_rules::OrderFamily;

// One default field-order rule: a tag range BeginTag to EndTag and a method number.
// InstallDefaultFldOrder copies these into the family's table in the order listed, and a method of
// 8 is stored as 2.
struct DefaultFieldRule {
    const char* BeginTag;
    const char* EndTag;
    int16_t Method;
};

// The default field orders; each ends with 880 method 8, which only switches
// the pairing of 880 fields on.
constexpr DefaultFieldRule kDefaultFldOrderAuth[] = {
    {"001", "399", 6}, {"400", "499", 5}, {"500", "599", 5}, {"600", "641", 6}, {"642", "642", 4},
    {"643", "643", 6}, {"644", "644", 4}, {"645", "645", 4}, {"646", "646", 4}, {"647", "699", 6},
    {"700", "799", 3}, {"800", "999", 6}, {"880", "880", 8},
};
// Eleven entries. The last, 880 method 8, stores no rule, so the installed bibliographic table
// holds ten rules before completion. Ranges are tried in the order written here.
constexpr DefaultFieldRule kDefaultFldOrderBib[] = {
    {"001", "399", 6}, {"400", "599", 2}, {"600", "655", 3}, {"652", "699", 6}, {"700", "700", 1}, {"710", "711", 1},
    {"730", "740", 6}, {"741", "799", 2}, {"800", "840", 2}, {"850", "999", 2}, {"880", "880", 8},
};
// Four entries, three of them stored; the 880 entry only switches pairing on for the holdings
// family.
constexpr DefaultFieldRule kDefaultFldOrderHold[] = {
    {"001", "852", 6}, {"853", "869", 7}, {"870", "999", 6}, {"880", "880", 8},
};
// Three entries, two stored: control fields by one method, every other tag by method 2, with 880
// pairing on.
constexpr DefaultFieldRule kDefaultFldOrderOther[] = {
    {"001", "009", 6}, {"010", "999", 2}, {"880", "880", 8},
};

// Default subfield-order patterns: blank-separated tags sharing a pattern.
struct DefaultSubfieldPatterns {
    // Tags are three characters each, separated by single blanks. SfdOrderDefaults steps 4
    // characters when a blank follows a tag and 3 otherwise, so "035 073" gives 035 and 073.
    const char* Tags;
    // Compiled by SfdOrderCompile. Each character outside braces is a one-code step. A brace group
    // is one step, typed 1, 2, 3 or 4 by a leading "#", "!", "^" or "@", and 0 with no mark.
    const char* Pattern;
};

// Shared by several tags where the Tags string lists more than one. The expanded tag/pattern pairs
// are sorted before compiling, so the installed table is in ascending tag order whatever the order
// here.
constexpr DefaultSubfieldPatterns kDefaultSfdOrderAuth[] = {
    {"010", "az"},
    {"014", "6a"},
    {"016", "az2"},
    {"017", "6ab"},
    {"020", "6{#acz}"},
    {"022", "6{#ayz}"},
    {"035 073", "6az"},
    {"040", "6abcdef"},
    {"045", "abc"},
    {"050 060", "6{#abd}5"},
    {"052", "ab"},
    {"053", "abcd"},
    {"055", "6abd5"},
    {"066", "{abc}"},
    {"070", "6{#abd}"},
    {"072", "6ax2"},
    {"082", "6{#abd}25"},
    {"083", "6{#abcz}25"},
    {"086", "6{#adz}25"},
    {"087", "6{abc}"},
    {"100", "6a{#qbcdek}{u4}{!tkfghlmnoprs}{#vxyz}"},
    {"110", "6a{#bcdgkn}{eu4}{!tfhldgknmoprs}{#vxyz}"},
    {"111", "6a{#bqdceng}{u4}{!tnfhklps}{#vxyz}"},
    {"130", "6a{#nplfksdhmorgt}{#vxyz}"},
    {"150 151 155", "6a{#vxyz}"},
    {"180", "6{^xvyz}"},
    {"181", "6{^zvxy}"},
    {"182", "6{^yvxz}"},
    {"183", "6{^vxyz}"},
    {"400 500", "6wa{#qbcdek}{u4}{!tkfghlmnoprs}{#vxyz}"},
    {"410", "{6}{w}{a}{#bcdgkn}{eu4}{!tfhldgknmoprs}{#vxyz}"},
    {"411 511", "6wa{#bqdceng}{u4}{!tnfhklps}{#vxyz}"},
    {"430 530", "6wa{#nplfksdhmorgt}{#vxyz}"},
    {"450 451 455 550 551 555", "6wa{#vxyz}"},
    {"480 580", "6w{^xvyz}"},
    {"481 581", "6w{^zvxy}"},
    {"482 582", "6w{^yvxz}"},
    {"483 583", "6w{^vxyz}"},
    {"510", "6wa{#bcdgkn}{eu4}{!tfhldgknmoprs}{#vxyz}"},
    {"700", "68wa{#qbcdek}{u4}{!tkfghlmnoprs}{#vxyz}205"},
    {"710", "68wa{#bcdgkn}{eu4}{!tfhldgknmoprs}{#vxyz}205"},
    {"711", "68wa{#bqdceng}{u4}{!tnfhklps}{#vxyz}205"},
    {"730", "68wa{#nplfksdhmorgt}{#vxyz}205"},
    {"750 751 755", "68wa{#vxyz}205"},
    {"780", "68w{^xvyz}205"},
    {"781", "68w{^zvxy}205"},
    {"782", "68w{^yvxz}205"},
    {"783", "68w{^vxyz}205"},
    {"788", "6{#ai}25"},
};

// Expanded and sorted like the authority list. Holdings and other families have no list of their
// own: SfdOrderDefaults gives each a single 999 rule of kAnyCodeAnyOrder.
constexpr DefaultSubfieldPatterns kDefaultSfdOrderBib[] = {
    {"010", "abz"},
    {"013", "6a{#bcdef}"},
    {"015 254 256 257 306 502 508 511 515 516 522 525 538 547 550 567 580 653", "6a"},
    {"016", "az2"},
    {"017 028 032 036 222 250 307 310 321 504 507 513 545", "6ab"},
    {"020", "6{^abcz}"},
    {"022", "6{^ayz}"},
    {"024", "6{^acdz}2"},
    {"027 030 035 088 362 556", "6az"},
    {"033", "63{^abc}"},
    {"034", "6a{#bcdefghjkmnpst}"},
    {"037", "6a{#bcfgn}"},
    {"040", "6abc{#de}"},
    {"041 536", "6a{#bcdefgh}"},
    {"043 084 210", "6ab2"},
    {"044", "6abc2"},
    {"045 753", "6abc"},
    {"046", "6abcde"},
    {"048", "ab"},
    {"050", "3{#ab}"},
    {"051", "abc"},
    {"052", "6abd2"},
    {"055", "ab2"},
    {"060 070", "{#ab}"},
    {"061 071", "{#abc}"},
    {"066", "{abc}"},
    {"072", "6ax2"},
    {"074", "az"},
    {"080", "6abx2"},
    {"082", "{^ab}2"},
    {"086", "6az2"},
    {"100", "6a{#bcdgq}{eu4}{!tfgklnp}"},
    {"110", "6a{#bcdgkn}{eu4}{!tdfghlkmnoprs}"},
    {"111", "6a{#bcdegnq}{u4}{!tfhklnps}"},
    {"130", "6a{#dfghklmnoprst}"},
    {"240 243", "6a{#dfghklmnoprs}"},
    {"242", "6a{#bchnpy}"},
    {"245", "6a{#bcfghknps}"},
    {"246", "6{i}{!abfghnp}5"},
    {"247", "6a{#bfghnpx}"},
    {"255", "6abcdefg"},
    {"260", "63{#abcdefg}"},
    {"261", "6{#abdef}"},
    {"262", "6{#abckl}"},
    {"264 351", "63{#abc}"},
    {"270", "6{#abcdefghijklmnpqrz}4"},
    {"300", "63{#abcefg}"},
    {"340", "63{#abcdefhi}"},
    {"342", "6{#abcdefghijklmnopqrstuvw}2"},
    {"343", "6{#abcdefghi}"},
    {"352", "6{#abcdefgi}"},
    {"355", "6{#abcdefghj}"},
    {"357", "6{#abcg}"},
    {"400", "6a{#qbcdek}{u4}{!tkfghlmnoprs}{#vx}"},
    {"410", "6a{#bcdgkn}{eu4}{!tfhldgknmoprs}{#vx}"},
    {"411", "6a{#bqdceng}{u4}{!tnfhklps}{#vx}"},
    {"440", "6a{#np}{#xv}"},
    {"490", "63{^alvx}"},
    {"500 561 585", "63a5"},
    {"501", "6a5"},
    {"505", "6{#agrt}"},
    {"506", "63a{#bcde}5"},
    {"510", "63a{#bcx}"},
    {"514", "6a{#bcdefghijkm}"},
    {"518 586", "63a"},
    {"520 521 546", "63ab"},
    {"524", "63a2"},
    {"526", "6{i}{#abcdxz}5"},
    {"530", "63abcd"},
    {"533", "63a{#bcdefmn}7"},
    {"534", "63p{#atbmceflnzxk}"},
    {"535", "63a{#bcdg}"},
    {"540", "63abcd5"},
    {"541", "63{#abcdefhno}5"},
    {"544", "63{#abcden}"},
    {"551", "6a{#bcdefghijklmnop}"},
    {"555", "63a{#bcd}"},
    {"562", "63{#abcde}5"},
    {"565", "63a{#bcde}"},
    {"581", "63az"},
    {"583", "63a{#bcdefhijklnoxz}5"},
    {"584", "63ab5"},
    {"600", "63a{#bcdgq}{eu4}{!tfgklmnoprs}{#vxyz}20"},
    {"610", "63a{#bcdgkn}{eu4}{!tfhldgknmoprs}{#vxyz}2"},
    {"611", "63a{#bqdceng}{u4}{!tnfhklps}{#vxyz}2"},
    {"630", "63a{#nplfksdhmorgt}{#vxyz}2"},
    {"650", "63a{#bcde}{#vxyz}2"},
    {"651 657", "63a{#vxyz}2"},
    {"654", "{#abcvyz}23"},
    {"655", "63a{#bc}{#vxyz}25"},
    {"656", "63ak{#vxyz}2"},
    {"658", "6a{#bcd}2"},
    {"700", "63a{#qbcdek}{u4}{!tkfghlmnoprsx}5"},
    {"710", "63a{#bcdgkn}{eu4}{!tfhldgknmoprsx}5"},
    {"711", "63a{#bqdceng}{u4}{!tnfhklpsx}5"},
    {"720", "6a{e4}"},
    {"730", "63a{#nplfksdhmorgtx}5"},
    {"740", "6a{#hnp}5"},
    {"752", "6abcd"},
    {"754", "6a2"},
    {"760 762", "67{#abcdghimnostwxy}"},
    {"765 767 770 772 774 776 780 785 787", "67{#abcdghikmnorstuwxyz}"},
    {"773", "673{#abdghikmnoprstuwxyz}"},
    {"775", "67{#abcdefghikmnorstuwxyz}"},
    {"777", "67{#abcdghikmnostwxy}"},
    {"786", "67{#abcdghijkmnorstuvwxyz}"},
    {"800", "6a{#qbcdek}{u4}{!tkfghlmnoprs}v"},
    {"810", "6a{#bcdgkn}{eu4}{!tfhldgknmoprs}v"},
    {"811", "6a{#bqdceng}{u4}{!tnfhklps}v"},
    {"830", "63a{#nplfksdhmorgt}vx"},
    {"891", "9{638}{abcdefghijklmnouvwxyz}"},
};

// Every code a rule does not list goes to a last group that takes any order.
constexpr const char* kAnyCodeAnyOrder = "{#abcdefghijklmnopqrstuvwxyz0123456789}";

}  // namespace

// ------------------------------------------------------------ kept rules

Utf8MarcRecordClass::KeptOrderRules Utf8MarcRecordClass::KeepOrderRules(const std::string& sMarcFormat) {
    // Both refs alias the object's own members for the format's family. The counts, pairing flags
    // and pending flags are taken by value, so PutBackOrderRules can restore them after the tables
    // are changed.
    FldOrderTableRef fields = FldOrderTableFor(sMarcFormat);
    SfdOrderTableRef subfields = SfdOrderTableFor(sMarcFormat);
    return KeptOrderRules{fields,
                          subfields,
                          subfields.Rules,
                          {fields.Count, fields.Slots, subfields.Count, subfields.Slots},
                          {m.FldOrderPairedAuth, m.FldOrderPairedBib, m.FldOrderPairedHold, m.FldOrderPairedOther,
                           m.FldOrderPairedLcBib},
                          m.OrderSetupPending,
                          m.OrderFamiliesPending};
}

// Restores what KeepOrderRules took. The subfield rules holder is swapped back, and the counts and
// flags are written back through the kept refs. The field table's rule vector is not touched; only
// its count and slots are.
void Utf8MarcRecordClass::PutBackOrderRules(KeptOrderRules& kept) {
    kept.subfields.Rules.Swap(kept.subfieldRules);
    kept.fields.Count = kept.counts[0];
    kept.fields.Slots = kept.counts[1];
    kept.subfields.Count = kept.counts[2];
    kept.subfields.Slots = kept.counts[3];
    m.FldOrderPairedAuth = kept.paired[0];
    m.FldOrderPairedBib = kept.paired[1];
    m.FldOrderPairedHold = kept.paired[2];
    m.FldOrderPairedOther = kept.paired[3];
    m.FldOrderPairedLcBib = kept.paired[4];
    m.OrderSetupPending = kept.setupPending;
    m.OrderFamiliesPending = kept.familiesPending;
    // Restoring is itself a change of rules: the generation is bumped and the subfield memo told,
    // like every other setter here.
    ++m.FldOrderRulesGeneration;
    SfdOrderMemo::RulesChanged(m);
}

// ------------------------------------------------------------ field order

Utf8MarcRecordClass::FldOrderTableRef Utf8MarcRecordClass::FldOrderTableFor(const std::string& sMarcFormat) {
    // Only 'A', 'B' and 'H' have tables of their own; any other family letter uses the Other
    // table. The returned refs write straight into the object's state.
    switch (OrderFamily(sMarcFormat)) {
        case 'A': return {m.FldOrderAuth, m.FldOrderAuthCount, m.FldOrderAuthSlots};
        case 'B': return {m.FldOrderBib, m.FldOrderBibCount, m.FldOrderBibSlots};
        case 'H': return {m.FldOrderHold, m.FldOrderHoldCount, m.FldOrderHoldSlots};
        default: return {m.FldOrderOther, m.FldOrderOtherCount, m.FldOrderOtherSlots};
    }
}

// Ignored while the record holds fields, so the rules cannot change under a loaded record.
void Utf8MarcRecordClass::ClearFldOrder(const std::string& sMarcFormat) {
    if (m.FldCount != 0) return;
    ClearFldOrderTable(sMarcFormat);
}

// Empties by setting Count to 0 only; the vector and Slots stay for reuse. Pairing for the family
// is switched off, and so is the LC variant for 'B'. Marking setup pending makes the table be
// installed and completed again.
void Utf8MarcRecordClass::ClearFldOrderTable(const std::string& sMarcFormat) {
    m.OrderSetupPending = true;
    ++m.FldOrderRulesGeneration;
    FldOrderTableFor(sMarcFormat).Count = 0;
    const char family = OrderFamily(sMarcFormat);
    FldOrderPairedOf(family) = false;
    if (family == 'B') m.FldOrderPairedLcBib = false;
}


// Ignored while the record holds fields, like ClearFldOrder.
void Utf8MarcRecordClass::SetFldOrder(const std::string& sMarcFormat, const std::string& sBeginTag,
                                      const std::string& sEndTag, int16_t iSortMethod) {
    if (m.FldCount != 0) return;
    const char family = OrderFamily(sMarcFormat);
    // Methods 8 and 10 switch 880 pairing on for the family; 10 on 'B' also switches the LC
    // variant on.
    if (iSortMethod == 8 || iSortMethod == 10) {
        // The paired methods switch pairing on and are otherwise generic.
        FldOrderPairedOf(family) = true;
        if (iSortMethod == 10 && family == 'B') m.FldOrderPairedLcBib = true;
        // An 880-only rule, with an end tag of 880 or empty, is just the switch and stores
        // nothing. Any other range is stored as method 2. For example, ("B", "245", "246", 8)
        // stores 245-246 method 2 and pairs B.
        if (sBeginTag == "880" && (sEndTag == "880" || sEndTag.empty())) return;
        iSortMethod = 2;
    }
    FldOrderTableRef table = FldOrderTableFor(sMarcFormat);
    // The rule is made and the table grown before the count takes the rule.
    FieldOrderRule rule{sBeginTag, sEndTag, iSortMethod};
    // Rules sit at 1..Count and index 0 is unused, so the vector has Slots + 1 entries. Slots grow
    // by 5: the first rule on an empty table gives 5 slots and a vector size of 6; the sixth rule
    // gives 10 slots.
    const int16_t iCount = rt::ToInt16(int32_t{table.Count} + 1);
    if (iCount > table.Slots || table.Slots == 0) {
        const int16_t iSlots = rt::ToInt16(int32_t{table.Slots} + 5);
        table.Rules.resize(static_cast<size_t>(iSlots) + 1);
        table.Slots = iSlots;
    }
    // The count is raised only after the resize, so a growth that throws leaves Count and the
    // rules as they were.
    table.Rules[static_cast<size_t>(iCount)] = std::move(rule);
    table.Count = iCount;
    ++m.FldOrderRulesGeneration;
}

void Utf8MarcRecordClass::SetDefaultFldOrderOf(const char* sFamily) {
    // Without this guard the install would clear and refill the table even while the record has
    // fields.
    if (m.FldCount != 0) return;  // as ClearFldOrder and SetFldOrder, which change nothing then
    InstallDefaultFldOrder(sFamily);
}

// What ClearFldOrder and SetFldOrder of each default rule do, whole or not at
// all: the table grows first, to the room those calls would give it (the one
// step that may fail), then the rules are written over it (three-character
// tags, held in place) with the marks and the pairing flags.
void Utf8MarcRecordClass::InstallDefaultFldOrder(const std::string& sMarcFormat) {
    // Unknown families fall back to the Other defaults, matching FldOrderTableFor's default
    // branch.
    const char family = OrderFamily(sMarcFormat);
    const DefaultFieldRule* rules = kDefaultFldOrderOther;
    size_t n = std::size(kDefaultFldOrderOther);
    switch (family) {
        case 'A': rules = kDefaultFldOrderAuth, n = std::size(kDefaultFldOrderAuth); break;
        case 'B': rules = kDefaultFldOrderBib, n = std::size(kDefaultFldOrderBib); break;
        case 'H': rules = kDefaultFldOrderHold, n = std::size(kDefaultFldOrderHold); break;
        default: break;
    }
    // Only the paired rule of 880 alone stores no rule.
    const auto stored = [](const DefaultFieldRule& rule) {
        // In every default table this is the only method-8 entry, so every other entry is stored.
        return !(rule.Method == 8 && std::string_view(rule.BeginTag) == "880" && std::string_view(rule.EndTag) == "880");
    };
    FldOrderTableRef table = FldOrderTableFor(sMarcFormat);
    // Replays SetFldOrder's growth rule without writing anything. For the ten stored bibliographic
    // rules on an empty table, count 1 takes slots from 0 to 5 and count 6 takes them to 10,
    // giving a vector of 11.
    int16_t count = 0, slots = table.Slots;
    for (size_t i = 0; i < n; ++i) {
        if (!stored(rules[i])) continue;
        ++count;
        if (count > slots || slots == 0) slots = rt::ToInt16(int32_t{slots} + 5);
    }
    // The only step that may fail comes before the table is cleared, so a failure leaves the old
    // rules in force.
    if (slots != table.Slots || table.Rules.size() < static_cast<size_t>(slots) + 1)
        table.Rules.resize(static_cast<size_t>(slots) + 1);
    table.Slots = slots;

    // Sets Count to 0, clears the pairing flags and marks setup pending. The loop then turns
    // pairing back on from the method-8 entries.
    ClearFldOrderTable(sMarcFormat);
    for (size_t i = 0; i < n; ++i) {
        if (rules[i].Method == 8) FldOrderPairedOf(family) = true;
        if (!stored(rules[i])) continue;
        // Pre-increment fills slots 1..n in table order. The resize above guarantees room for
        // every stored entry.
        FieldOrderRule& rule = table.Rules[static_cast<size_t>(++table.Count)];
        rule.BeginTag = rules[i].BeginTag;
        rule.EndTag = rules[i].EndTag;
        // Same mapping as SetFldOrder: a paired method that reaches the table is stored as generic
        // method 2.
        rule.Method = rules[i].Method == 8 ? int16_t{2} : rules[i].Method;
    }
}

void Utf8MarcRecordClass::SetDefaultFldOrderAuth() { SetDefaultFldOrderOf("A"); }
void Utf8MarcRecordClass::SetDefaultFldOrderBib() { SetDefaultFldOrderOf("B"); }
void Utf8MarcRecordClass::SetDefaultFldOrderHold() { SetDefaultFldOrderOf("H"); }
// "O" stands for the non-A/B/H family; any other letter would reach the same table.
void Utf8MarcRecordClass::SetDefaultFldOrderOther() { SetDefaultFldOrderOf("O"); }

namespace {

// The table's last rule is 001-999 (completed).
bool EndsWithGenericRule(const std::vector<FieldOrderRule>& table, int16_t count) {
    // False for an empty table or a count past the vector. Only the tags are compared, so a
    // 001-999 rule of any method counts as the completion.
    if (count <= 0 || static_cast<size_t>(count) >= table.size()) return false;
    const FieldOrderRule& last = table[static_cast<size_t>(count)];
    return last.BeginTag == "001" && last.EndTag == "999";
}

}  // namespace

bool Utf8MarcRecordClass::FldOrderComplete(const std::string& sMarcFormat) {
    const FldOrderTableRef table = FldOrderTableFor(sMarcFormat);
    return EndsWithGenericRule(table.Rules, table.Count);
}

// Appends the catch-all 001-999 method 2 unless it is already last, so repeated calls add it once.
// Here the room grows to exactly Count + 1, not by 5 as in SetFldOrder.
void Utf8MarcRecordClass::FldOrderCompleteTable(std::vector<FieldOrderRule>& table, int16_t& count,
                                                int16_t& slots) {
    if (EndsWithGenericRule(table, count)) return;
    FieldOrderRule catchAll{"001", "999", 2};
    const int16_t iCount = rt::ToInt16(int32_t{count} + 1);
    if (iCount > slots) {
        table.resize(static_cast<size_t>(iCount) + 1);
        slots = iCount;
    }
    table[static_cast<size_t>(iCount)] = std::move(catchAll);
    count = iCount;
    ++m.FldOrderRulesGeneration;
}

void Utf8MarcRecordClass::FldOrderInstall(const std::string& sMarcFormat) {
    FldOrderTableRef table = FldOrderTableFor(sMarcFormat);
    // An empty table, never set or cleared by the caller, gets the family defaults before
    // completion.
    if (table.Count == 0) {
        // (Defaults installed here are no change of the rules still to install.)
        const bool bPending = m.OrderSetupPending;
        InstallDefaultFldOrder(sMarcFormat);
        m.OrderSetupPending = bPending;
    }
    // table still refers to the object's members, so it sees the count and slots the install just
    // wrote.
    FldOrderCompleteTable(table.Rules, table.Count, table.Slots);
}

// ------------------------------------------------------------ subfield order

Utf8MarcRecordClass::SfdOrderTableRef Utf8MarcRecordClass::SfdOrderTableFor(const std::string& sMarcFormat) {
    switch (OrderFamily(sMarcFormat)) {
        case 'A': return {m.SfdOrderAuth, m.SfdOrderAuthCount, m.SfdOrderAuthSlots};
        case 'B': return {m.SfdOrderBib, m.SfdOrderBibCount, m.SfdOrderBibSlots};
        case 'H': return {m.SfdOrderHold, m.SfdOrderHoldCount, m.SfdOrderHoldSlots};
        default: return {m.SfdOrderOther, m.SfdOrderOtherCount, m.SfdOrderOtherSlots};
    }
}

// Unlike ClearFldOrder this runs even while the record holds fields. Only Count is reset: the
// rules held stay shared, and are copied only if they are edited later.
void Utf8MarcRecordClass::ClearSfdOrder(const std::string& sMarcFormat) {
    m.OrderSetupPending = true;
    SfdOrderTableFor(sMarcFormat).Count = 0;
    SfdOrderMemo::RulesChanged(m);
}

void Utf8MarcRecordClass::SetSfdOrder(const std::string& sMarcFormat, const std::string& sTag,
                                      const std::string& sInstruction) {
    // Patterns are ignored while the record has fields; a cleared table cannot be refilled until
    // the record is emptied.
    if (m.FldCount != 0) return;
    SfdOrderTableRef table = SfdOrderTableFor(sMarcFormat);
    SfdOrderParse(table.Rules, table.Count, table.Slots, sTag, sInstruction);
}

void Utf8MarcRecordClass::SfdOrderAddStep(SubfieldOrderRule& rule, int16_t& iPendingType,
                                          std::string& sPendingCodes) {
    // StepTop is the index of the last step. Step room grows by 2 and is sized StepSlots + 1.
    rule.StepTop = rt::ToInt16(int32_t{rule.StepTop} + 1);
    if (rule.StepTop > rule.StepSlots || rule.StepSlots == 0) {
        rule.StepSlots = rt::ToInt16(int32_t{rule.StepSlots} + 2);
        rule.Steps.resize(static_cast<size_t>(rule.StepSlots) + 1);
    }
    rule.Steps[static_cast<size_t>(rule.StepTop)] = SubfieldOrderStep{iPendingType, sPendingCodes};
    // Resetting the type means a group's mark applies to that group only. A mark on a group that
    // ends with no codes is not reset, so it carries to the next step: "{#}x" gives step 1:"x".
    sPendingCodes.clear();
    iPendingType = 0;
}

SubfieldOrderRule Utf8MarcRecordClass::SfdOrderCompile(const std::string& sTag, const std::string& sPattern) {
    SubfieldOrderRule rule;
    rule.Tag = sTag;

    std::string sPending, sSeen, sLeads, sAtCodes, sRepeated;
    int16_t iPendingType = 0;
    bool bInGroup = false;
    // Without this an empty pattern would compile to a rule with no steps.
    if (sPattern.empty()) SfdOrderAddStep(rule, iPendingType, sPending);  // an empty pattern is one empty step
    for (size_t i = 0; i < sPattern.size(); ++i) {
        const char c = sPattern[i];
        if (c == '{') {
            // Codes still pending when a brace opens, such as from an unclosed group, become their
            // own step first.
            if (!sPending.empty()) SfdOrderAddStep(rule, iPendingType, sPending);
            const char next = i + 1 < sPattern.size() ? sPattern[i + 1] : '\0';
            // The group's first code, taken as the lead of a "!", "^" or "@" group. It is empty
            // when the pattern ends right after the mark.
            const std::string sAfter = i + 2 < sPattern.size() ? sPattern.substr(i + 2, 1) : "";
            if (next == '#') {
                iPendingType = 1;
                ++i;
            } else if (next == '!' || next == '^') {
                iPendingType = next == '!' ? 2 : 3;
                // Leads go to LeadCodes in group order. "{!tkfgh}" contributes 't'.
                sLeads += sAfter;
                ++i;
            } else if (next == '@') {
                iPendingType = 4;
                // Each "@" lead code is kept once, for the type-5 pass below.
                if (!sAfter.empty() && sAtCodes.find(sAfter) == std::string::npos) sAtCodes += sAfter;
                ++i;
            } else {
                iPendingType = 0;
            }
            bInGroup = true;
        } else if (c == '}') {
            if (!sPending.empty()) SfdOrderAddStep(rule, iPendingType, sPending);
            bInGroup = false;
        } else if (bInGroup) {
            sPending += c;
            // Only codes inside groups are tracked. In "{#qbcdek}{u4}{!tkfgh...}" the second 'k'
            // makes RepeatedCodes "k". A loose code outside braces is neither recorded nor marked
            // repeated.
            if (sSeen.find(c) != std::string::npos) sRepeated += c;
            else sSeen += c;
        } else {
            std::string sCode(1, c);
            SfdOrderAddStep(rule, iPendingType, sCode);
        }
    }
    // Flushes a group left open at the end of the pattern, so "{#ab" still yields step 1:"ab".
    if (!sPending.empty()) SfdOrderAddStep(rule, iPendingType, sPending);
    rule.RepeatedCodes = sRepeated;
    rule.LeadCodes = sLeads;

    // An "@" group whose lead code was seen: its last such step takes type 5.
    for (char code : sAtCodes)
        for (int16_t s = rule.StepTop; s >= 1; --s) {
            SubfieldOrderStep& step = rule.Steps[static_cast<size_t>(s)];
            if (step.StepType == 4 && step.Codes.find(code) != std::string::npos) {
                step.StepType = 5;
                break;
            }
        }
    return rule;
}

namespace {

using SfdTable = SubfieldOrderRules::Table;

// Puts a compiled rule into a table: over the rule of the same tag (rules 1
// to count), else after the last, the allocation grown by 5 when full. All or
// nothing: the table grows first (a growth that fails changes nothing), then
// the rule moves in and the numbers change, neither of which can fail.
void PlaceSfdRule(std::vector<SubfieldOrderRule>& rules, int16_t& count, int16_t& slots, SubfieldOrderRule&& rule) {
    // Index 0 means "no rule of this tag". The scan covers rules 1..count only, so stale entries
    // past count are never matched.
    int16_t index = 0;
    for (int16_t i = 1; i <= count && static_cast<size_t>(i) < rules.size(); ++i)
        if (rules[static_cast<size_t>(i)].Tag == rule.Tag) {
            index = i;
            break;
        }
    int16_t newCount = count, newSlots = slots;
    if (index == 0) {
        newCount = rt::ToInt16(int32_t{count} + 1);
        index = newCount;
        // Growth by 5 when full, the same step as SetFldOrder.
        if (newCount > slots || slots == 0) newSlots = rt::ToInt16(int32_t{slots} + 5);
    }
    // Grows to cover both the new slot count and the target index. Only this resize can throw, and
    // it runs before the move and before count and slots change.
    if (rules.size() < static_cast<size_t>(std::max(newSlots, index)) + 1)
        rules.resize(static_cast<size_t>(std::max(newSlots, index)) + 1);
    rules[static_cast<size_t>(index)] = std::move(rule);
    count = newCount;
    slots = newSlots;
}

// Gives a rule whose last step is not the group of all codes that group.
void CompleteSfdRule(SubfieldOrderRule& rule) {
    // A rule already ending in the all-codes group is left alone, so completing twice adds
    // nothing. A rule with no steps (StepTop below 0) gets the group as its only step.
    const std::string sAll = order_rules::kAllSubfieldCodes;
    if (rule.StepTop >= 0 && static_cast<size_t>(rule.StepTop) < rule.Steps.size() &&
        rule.Steps[static_cast<size_t>(rule.StepTop)].Codes == sAll)
        return;
    rule.StepTop = rt::ToInt16(int32_t{rule.StepTop} + 1);
    // Step room grows to exactly the new top here, not by 2 as in SfdOrderAddStep.
    if (rule.StepTop > rule.StepSlots) rule.StepSlots = rule.StepTop;
    if (rule.Steps.size() < static_cast<size_t>(rule.StepSlots) + 1)
        rule.Steps.resize(static_cast<size_t>(rule.StepSlots) + 1);
    rule.Steps[static_cast<size_t>(rule.StepTop)] = SubfieldOrderStep{1, sAll};
}

// Completes rules in place: every rule whose last step is not the group of
// all codes gets it, and the catch-all "XXX" is appended.
void CompleteSfdRules(std::vector<SubfieldOrderRule>& table, int16_t& count, int16_t& slots) {
    // Not idempotent by itself: each call appends another "XXX". Callers first check
    // EndsWithCatchAll.
    const std::string sAll = order_rules::kAllSubfieldCodes;
    for (int16_t r = 1; r <= count && static_cast<size_t>(r) < table.size(); ++r)
        CompleteSfdRule(table[static_cast<size_t>(r)]);
    count = rt::ToInt16(int32_t{count} + 1);
    if (count > slots) slots = count;
    if (table.size() < static_cast<size_t>(slots) + 1) table.resize(static_cast<size_t>(slots) + 1);
    SubfieldOrderRule catchAll;
    catchAll.Tag = "XXX";
    // One type-1 step of all codes at index 0, so any code is accepted in any order.
    catchAll.Steps = {SubfieldOrderStep{1, sAll}};
    catchAll.StepTop = 0;
    table[static_cast<size_t>(count)] = std::move(catchAll);
}

// The "XXX" tag marks a completed table. No rule compiled from the default lists has that tag.
bool EndsWithCatchAll(const std::vector<SubfieldOrderRule>& table, int16_t count) {
    return count > 0 && static_cast<size_t>(count) < table.size() && table[static_cast<size_t>(count)].Tag == "XXX";
}

// Puts a rule into a completed table as a completion would have left it had
// the rule been there before: completed, over the rule of the same tag, else
// just before the catch-all. All or nothing, as PlaceSfdRule.
void PlaceSfdRuleInCompleted(std::vector<SubfieldOrderRule>& rules, int16_t& count, int16_t& slots,
                             SubfieldOrderRule&& rule) {
    // Completed before placing, so it matches the completed rules around it.
    CompleteSfdRule(rule);
    for (int16_t i = 1; i <= count && static_cast<size_t>(i) < rules.size(); ++i)
        if (rules[static_cast<size_t>(i)].Tag == rule.Tag) {
            rules[static_cast<size_t>(i)] = std::move(rule);
            return;
        }
    // A new tag takes the catch-all's index and the catch-all moves up one. With "XXX" at 169, a
    // new rule goes to 169 and "XXX" to 170, so the catch-all stays last.
    const int16_t newCount = rt::ToInt16(int32_t{count} + 1);
    const int16_t newSlots = newCount > slots ? rt::ToInt16(int32_t{slots} + 5) : slots;
    if (rules.size() < static_cast<size_t>(newSlots) + 1) rules.resize(static_cast<size_t>(newSlots) + 1);
    rules[static_cast<size_t>(newCount)] = std::move(rules[static_cast<size_t>(count)]);
    rules[static_cast<size_t>(count)] = std::move(rule);
    count = newCount;
    slots = newSlots;
}

}  // namespace

std::vector<SubfieldOrderRule>& SubfieldOrderRules::Edit() {
    // Copy on write. A new table is made when none is held, when the held one is a process-wide
    // default (Shared), or when another holder still refers to it. Only the rules are copied into
    // it.
    if (!table_ || table_->Shared || table_.use_count() > 1) {
        auto own = std::make_shared<Table>();
        if (table_) own->Rules = table_->Rules;
        table_ = std::move(own);
    }
    // Held by this object alone from here on: changed in place.
    return const_cast<Table&>(*table_).Rules;
}

const std::vector<SubfieldOrderRule>& SubfieldOrderRules::Empty() {
    // Function-local static: built once, and the reference stays valid for the life of the
    // process.
    static const std::vector<SubfieldOrderRule> empty;
    return empty;
}

void SubfieldOrderRules::Table::MakeLookUps() const {
    // call_once lets readers of one shared default table on several threads build its look-ups
    // just once.
    std::call_once(lookUpsMade_, [this] {
        // The rule of a tag as SfdOrderLoad finds it: the first of the rules
        // before the last with the tag, else the last.
        LookUps made;
        // Every tag starts at Count, the last rule, which is the catch-all in a completed table.
        // Walking from Count - 1 down to 1 leaves the earliest rule of each tag in place. Tag
        // "245" lands at index 245; "XXX" and other non-digit tags are skipped.
        made.RuleOfTag.assign(1000, Count);
        for (int16_t r = Count - 1; r >= 1; --r) {
            const std::string& sTag = Rules[static_cast<size_t>(r)].Tag;
            if (sTag.size() == 3 && rt::IsAsciiDigit(sTag[0]) && rt::IsAsciiDigit(sTag[1]) && rt::IsAsciiDigit(sTag[2]))
                made.RuleOfTag[static_cast<size_t>((sTag[0] - '0') * 100 + (sTag[1] - '0') * 10 + (sTag[2] - '0'))] = r;
        }
        // Compiled is indexed like Rules: entries 1..Count, with index 0 left empty.
        made.Compiled.resize(static_cast<size_t>(Count) + 1);
        for (int16_t r = 1; r <= Count; ++r)
            made.Compiled[static_cast<size_t>(r)] = CompiledSubfieldOrderRule::Compile(Rules[static_cast<size_t>(r)]);
        lookUps_ = std::move(made);
        // Set only after lookUps_ is written. The release store lets a reader that loads the flag
        // with acquire see the finished tables.
        lookUpsReady_.store(true, std::memory_order_release);
    });
}

void Utf8MarcRecordClass::SfdOrderParse(SubfieldOrderRules& table, int16_t& count, int16_t& slots,
                                        const std::string& sTag, const std::string& sPattern) {
    // The memo is invalidated even if the compile or growth below fails.
    SfdOrderMemo::RulesChanged(m);
    // The rule is made aside; the table is the object's own before it grows.
    // A table a record made ready (completed) takes the rule completed and
    // before its catch-all, so that the rule acts as on an object that set it
    // before its first record.
    SubfieldOrderRule rule = SfdOrderCompile(sTag, sPattern);
    if (EndsWithCatchAll(table.Rules(), count)) PlaceSfdRuleInCompleted(table.Edit(), count, slots, std::move(rule));
    else PlaceSfdRule(table.Edit(), count, slots, std::move(rule));
}

void Utf8MarcRecordClass::SfdOrderCompleteTable(SubfieldOrderRules& table, int16_t& count, int16_t& slots) {
    // Returns early for a completed table, so each table gets at most one catch-all.
    if (EndsWithCatchAll(table.Rules(), count)) return;
    SfdOrderMemo::RulesChanged(m);
    // The defaults of a family, as installed: their completion, made once.
    for (char family : {'A', 'B', 'H', 'O'}) {
        const std::shared_ptr<const SfdTable>& plain = SfdOrderDefaults(family, false);
        // The table is still the family's untouched shared defaults, the same holder with the same
        // count. Swapping in the shared completed defaults avoids a copy per object.
        if (table.Held() != plain || count != plain->Count) continue;
        SubfieldOrderRules completed(SfdOrderDefaults(family, true));
        table.Swap(completed);
        count = table.Held()->Count;
        slots = table.Held()->Slots;
        return;
    }
    // Any other table: completed aside, then put in place.
    auto made = std::make_shared<SfdTable>();
    made->Rules = table.Rules();
    int16_t newCount = count, newSlots = slots;
    CompleteSfdRules(made->Rules, newCount, newSlots);
    SubfieldOrderRules aside(std::move(made));
    table.Swap(aside);
    count = newCount;
    slots = newSlots;
}

const std::shared_ptr<const SubfieldOrderRules::Table>& Utf8MarcRecordClass::SfdOrderDefaults(char family,
                                                                                         bool bCompleted) {
    // The patterns of one family compiled into a table, in ascending tag order.
    auto make = [](const DefaultSubfieldPatterns* patterns, size_t n) {
        auto table = std::make_shared<SfdTable>();
        std::vector<std::pair<std::string, std::string>> pairs;
        for (size_t i = 0; i < n; ++i)
            for (size_t at = 0; patterns[i].Tags[at] != '\0'; at += patterns[i].Tags[at + 3] == ' ' ? 4 : 3)
                pairs.emplace_back(std::string(patterns[i].Tags + at, 3), patterns[i].Pattern);
        // Sorting by tag and then pattern gives an ascending table. If a tag were listed twice,
        // its later-sorting pattern would replace the earlier one in PlaceSfdRule.
        std::sort(pairs.begin(), pairs.end());
        for (const auto& [sTag, sPattern] : pairs)
            PlaceSfdRule(table->Rules, table->Count, table->Slots, SfdOrderCompile(sTag, sPattern));
        // Shared marks the table read-only, so Edit copies it before any change.
        table->Shared = true;
        return std::shared_ptr<const SfdTable>(std::move(table));
    };
    static const DefaultSubfieldPatterns kAnyCode[] = {{"999", kAnyCodeAnyOrder}};
    // Built on the first call under the language's thread-safe static initialisation. Entries 2
    // and 3, for holdings and other, are a single 999 rule taking any code in any order.
    static const std::shared_ptr<const SfdTable> plain[4] = {
        make(kDefaultSfdOrderAuth, std::size(kDefaultSfdOrderAuth)),
        make(kDefaultSfdOrderBib, std::size(kDefaultSfdOrderBib)),
        make(kAnyCode, 1),
        make(kAnyCode, 1),
    };
    const size_t i = order_rules::OrderFamilyIndex(family);
    if (!bCompleted) return plain[i];
    auto complete = [](const std::shared_ptr<const SfdTable>& from) {
        auto table = std::make_shared<SfdTable>();
        table->Rules = from->Rules;
        table->Count = from->Count;
        table->Slots = from->Slots;
        CompleteSfdRules(table->Rules, table->Count, table->Slots);
        table->Shared = true;
        return std::shared_ptr<const SfdTable>(std::move(table));
    };
    switch (i) {
        // Each family's completed table is built on its first request and then reused. A reference
        // to the static is returned, so it outlives the call.
        case 0: { static const std::shared_ptr<const SfdTable> completed = complete(plain[0]); return completed; }
        case 1: { static const std::shared_ptr<const SfdTable> completed = complete(plain[1]); return completed; }
        case 2: { static const std::shared_ptr<const SfdTable> completed = complete(plain[2]); return completed; }
        default: { static const std::shared_ptr<const SfdTable> completed = complete(plain[3]); return completed; }
    }
}

void Utf8MarcRecordClass::SetDefaultSfdOrderOf(const char* sFamily) {
    // Runs before the field guard, so the table is emptied even when the record has fields and the
    // install below is skipped.
    ClearSfdOrder(sFamily);
    if (m.FldCount != 0) return;  // as SetSfdOrder, which changes nothing while the record has fields
    SfdOrderTableRef table = SfdOrderTableFor(sFamily);
    const std::shared_ptr<const SfdTable>& defaults = SfdOrderDefaults(order_rules::OrderFamily(sFamily), false);
    // Holds the shared defaults themselves, not a copy. A later SetSfdOrder copies them through
    // Edit first.
    SubfieldOrderRules installed(defaults);
    table.Rules.Swap(installed);
    // Counts come from the shared table so they match its rules.
    table.Count = defaults->Count;
    table.Slots = defaults->Slots;
}

void Utf8MarcRecordClass::SetDefaultSfdOrders() {
    // Each family is installed in turn. While the record has fields, each family's table is only
    // emptied.
    SetDefaultSfdOrderAuth();
    SetDefaultSfdOrderBib();
    SetDefaultSfdOrderHold();
    SetDefaultSfdOrderOther();
}

void Utf8MarcRecordClass::SetDefaultSfdOrderAuth() { SetDefaultSfdOrderOf("A"); }
void Utf8MarcRecordClass::SetDefaultSfdOrderBib() { SetDefaultSfdOrderOf("B"); }
void Utf8MarcRecordClass::SetDefaultSfdOrderHold() { SetDefaultSfdOrderOf("H"); }
void Utf8MarcRecordClass::SetDefaultSfdOrderOther() { SetDefaultSfdOrderOf("O"); }
