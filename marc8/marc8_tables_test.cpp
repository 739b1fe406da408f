/*
 * Checks the MARC-8 tables against each other and against the code that reads them. Each set row
 * must come back from every look-up, whether by set, table code or designation. The EACC table
 * must be in strict order, hold only printable octets and split into 44 chunks whose keys bound
 * them. The reverse EACC look-up must give the lowest code for a character. The UTF-8 to MARC-8
 * text tables must keep their counts, order and winning duplicates, and each entry must read back
 * through TranslateMarc2Utf8OneCharacter to its own key.
 */
#include "marc8/marc8_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chars/utf8_char.h"
#include "marc8/escape_designation.h"

namespace {

// Each int is cast to char, so values above 0x7F become the matching octet and a 0x00 stays inside
// the string, as the ChunkChoice case with a trailing zero needs.
std::string Octets(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// An EACC entry in the text form " 212320:E38080".
std::string EntryText(const marc8::EaccEntry& entry) {
    char buffer[32];
    // %06X pads the EACC code to six hex digits, while %X writes the UTF-8 octets packed into one
    // integer without padding. The 32-octet buffer holds the longest form: a space, six digits, a
    // colon and at most eight digits.
    std::snprintf(buffer, sizeof buffer, " %06X:%X", entry.eacc, entry.utf8);
    return buffer;
}

// Each row names its set once, and what the reader and the writer take from it agrees: the table
// code and the designation select the set, the reader keeps the designation as its code, the
// marks are characters of the set, and a companion G1 set comes with a G0 set and is designated
// into G1.
TEST(SetTable, RowsAgreeWithTheReaderAndTheWriter) {
    // There must be one row per Marc8Set value, counted as Eacc plus one, so Eacc has to stay the
    // last enumerator and the values have to start at zero.
    ASSERT_EQ(marc8::SetRows().size(), static_cast<std::size_t>(marc8::Marc8Set::Eacc) + 1);
    for (const marc8::SetRow& row : marc8::SetRows()) {
        const std::string sName(row.designation);
        // Each look-up must hand back this very row, compared by address, not an equal copy.
        EXPECT_EQ(&marc8::RowOf(row.set), &row) << sName;
        EXPECT_EQ(marc8::RowOfTableCode(row.tableCode), &row) << sName;
        EXPECT_EQ(marc8::RowOfDesignation(row.designation), &row) << sName;
        // The one-character table code and the full designation must each select the set with no
        // octet shift, so a table code reads like its escape.
        for (const std::string& sSelects : {std::string(1, row.tableCode), sName}) {
            const auto designation = marc8::FindDesignation(sSelects);
            ASSERT_TRUE(designation) << sSelects;
            EXPECT_EQ(designation->set, row.set) << sSelects;
            EXPECT_EQ(designation->shift, marc8::OctetShift::None) << sSelects;
        }
        // Latin is skipped, so nothing is asked of what CodeOfDesignation returns for Latin's own
        // designation.
        if (row.set != marc8::Marc8Set::Latin) {
            EXPECT_EQ(marc8::CodeOfDesignation(row.designation), sName);
        }
        // The marks sit on consecutive octets from firstMark, one for each entry of markClasses.
        // Each of these octets needs a non-zero code point in the set's table and a positive mark
        // class.
        for (std::size_t k = 0; k < row.markClasses.size(); ++k) {
            const auto octet = static_cast<unsigned char>(row.firstMark + k);
            EXPECT_NE(marc8::SetTableOf(row.set)[octet], 0) << sName << " " << int(octet);
            EXPECT_GT(marc8::ScriptMarkClass(row.set, octet), 0) << sName << " " << int(octet);
        }
        // Only a companion other than Latin is checked. This row's designation must not designate
        // G1, the companion's must, and the companion must lead back to this row both by set and
        // by designation.
        if (row.companionG1 && *row.companionG1 != marc8::Marc8Set::Latin) {
            EXPECT_FALSE(marc8::DesignatesG1(row.designation)) << sName;
            EXPECT_TRUE(marc8::DesignatesG1(marc8::RowOf(*row.companionG1).designation)) << sName;
            EXPECT_EQ(marc8::SetWithCompanionG1(*row.companionG1), &row) << sName;
            EXPECT_EQ(marc8::CompanionG1(row.designation), marc8::RowOf(*row.companionG1).designation);
        }
    }
}

// Every code must have three octets, each in 0x20..0x7E, and the codes must rise strictly, which
// the lower_bound search in Eacc2Utf8 relies on. Chunks 1 to 43 hold 360 entries each and chunk 44
// holds the remaining 259, since 43 × 360 = 15480 and 15480 + 259 = 15739.
TEST(EaccTable, CountOrderAndChunks) {
    ASSERT_EQ(marc8::kEaccEntryCount, 15739u);
    for (std::size_t i = 0; i < marc8::kEaccEntryCount; ++i) {
        const auto& entry = marc8::EaccTable[i];
        // Shifts of 16, 8 and 0 take the first, second and third octet of the packed code.
        for (int shift : {16, 8, 0}) {
            const auto octet = (entry.eacc >> shift) & 0xFF;
            ASSERT_TRUE(octet >= 0x20 && octet <= 0x7E) << EntryText(entry);
        }
        if (i > 0) {
            ASSERT_LT(marc8::EaccTable[i - 1].eacc, entry.eacc) << EntryText(entry);
        }
    }
    std::size_t total = 0;
    for (int16_t chunk = 1; chunk <= 44; ++chunk) {
        EXPECT_EQ(marc8::EaccChunk(chunk).size(), chunk < 44 ? 360u : 259u) << chunk;
        total += marc8::EaccChunk(chunk).size();
    }
    EXPECT_EQ(total, 15739u);
    // Chunk numbers outside 1..44 give an empty span, not an error.
    EXPECT_TRUE(marc8::EaccChunk(0).empty());
    EXPECT_TRUE(marc8::EaccChunk(45).empty());
}

// The key of chunk k is the first code of chunk k + 1. So chunk k holds the codes from key k − 1
// up to, but not including, key k.
TEST(EaccTable, BoundaryKeysAreTheFirstCodesOfTheNextChunks) {
    const uint32_t keys[43] = {
        0x213351, 0x213754, 0x213B51, 0x213F57, 0x21434F, 0x214750, 0x214B4A, 0x214F42,
        0x215337, 0x215730, 0x215B27, 0x215F24, 0x216275, 0x217032, 0x217C25, 0x222D77,
        0x223B77, 0x224752, 0x225347, 0x225F7B, 0x226D47, 0x227B2E, 0x232A74, 0x23392B,
        0x23436F, 0x235031, 0x235E7A, 0x27423B, 0x27514A, 0x275A40, 0x276145, 0x29247D,
        0x295C28, 0x2D5476, 0x33512E, 0x4B3E2A, 0x4D4176, 0x6F2465, 0x6F4C4C, 0x6F5045,
        0x6F543F, 0x6F5835, 0x6F5C3B,
    };
    // keys[chunk - 1] is the key of that chunk. It is checked once through EaccChunkKey and once
    // as the front entry of the next chunk.
    for (int16_t chunk = 1; chunk <= 43; ++chunk) {
        EXPECT_EQ(marc8::EaccChunkKey(chunk), keys[chunk - 1]) << chunk;
        EXPECT_EQ(marc8::EaccChunk(static_cast<int16_t>(chunk + 1)).front().eacc, keys[chunk - 1]) << chunk;
    }
}

// Pins the first and last entries, then counts two things: the UTF-8 targets reached from more
// than one code (216), and the entries whose target lies in the private-use range tested here
// (61).
TEST(EaccTable, TellingEntriesAndTargets) {
    EXPECT_EQ(EntryText(marc8::EaccTable[0]), " 212320:E38080");
    EXPECT_EQ(EntryText(marc8::EaccTable[marc8::kEaccEntryCount - 1]), " 707771:E9BBA2");
    // byCode would keep the last target if a code repeated, but the order test rules that out.
    // codesPerTarget counts the codes that lead to each target.
    std::map<uint32_t, uint32_t> byCode;
    std::map<uint32_t, int> codesPerTarget;
    for (const auto& entry : marc8::EaccTable) {
        byCode[entry.eacc] = entry.utf8;
        ++codesPerTarget[entry.utf8];
    }
    EXPECT_EQ(byCode.at(0x213021), 0xE4B880u);  // U+4E00
    EXPECT_EQ(byCode.at(0x212A21), 0xEEA390u);  // U+E8D0, private use
    // These two neighbouring codes sit on either side of the chunk boundary: 0x213351 is the key
    // of chunk 1 and so the first code of chunk 2.
    EXPECT_EQ(byCode.at(0x213350), 0xE58881u);
    EXPECT_EQ(byCode.at(0x213351), 0xE58883u);

    int shared = 0;
    std::set<uint32_t> privateUse;
    for (const auto& [utf8, count] : codesPerTarget) {
        if (count > 1) ++shared;
        // The range compares packed UTF-8 octets as integers. This matches code point order here
        // because all these three-octet sequences share their lead octet.
        if (utf8 >= 0xEEA2B0 && utf8 <= 0xEEA3B2) privateUse.insert(utf8);  // U+E8B0 to U+E8F2
    }
    EXPECT_EQ(shared, 216);
    int privateUseEntries = 0;
    for (const auto& entry : marc8::EaccTable) {
        if (!privateUse.count(entry.utf8)) continue;
        ++privateUseEntries;
        // Dropping the low octet leaves the first two, so lead 0x6F76 or 0x6F77 means a code
        // beginning with those two octets.
        const uint32_t lead = entry.eacc >> 8;
        EXPECT_TRUE((entry.eacc >= 0x212A21 && entry.eacc <= 0x212A45) || lead == 0x6F76 || lead == 0x6F77)
            << EntryText(entry);
    }
    EXPECT_EQ(privateUseEntries, 61);
}

// The cases fit this rule: EaccChunkOf returns the first chunk whose key is greater than the
// octets, or 44 when no key is. For 21 33 50, key 1 (21 33 51) is greater, so the result is chunk
// 1. For 21 33 51, key 1 is equal and not greater, so the result is chunk 2, and a trailing 0x00
// changes nothing. An empty string is below every key, giving chunk 1. "A" is 0x41, which passes
// keys 1 to 35 (the last of them begins 0x33) and is below key 36.
TEST(EaccTable, ChunkChoice) {
    struct Case {
        std::string sEacc;
        int16_t iChunk;
    };
    const Case cases[] = {
        {Octets({0x21, 0x23, 0x20}), 1},
        {Octets({0x21, 0x30, 0x21}), 1},
        {Octets({0x21, 0x33, 0x50}), 1},  // last entry of chunk 1
        {Octets({0x21, 0x33, 0x51}), 2},  // equal to the key of chunk 1
        {Octets({0x6F, 0x5C, 0x3B}), 44},
        {Octets({0x70, 0x77, 0x71}), 44},
        {"A", 36},                        // the first key greater than "A" is 4B 3E 2A
        {"", 1},
        {Octets({0x21, 0x33, 0x51, 0x00}), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(marc8::EaccChunkOf(c.sEacc), c.iChunk) << c.sEacc;
}

// Only a whole listed UTF-8 character is found. ASCII, an empty string, a leading NUL or extra
// octets after the character all give nullopt. Where several codes share a character, the lowest
// is returned: 21 23 20 rather than 21 23 21.
TEST(EaccTable, ReverseLookUpGivesTheLowestCode) {
    EXPECT_EQ(marc8::Utf8ToEacc("\xE3\x80\x80"), Octets({0x21, 0x23, 0x20}));  // also 21 23 21
    EXPECT_EQ(marc8::Utf8ToEacc("\xE4\xB8\x80"), Octets({0x21, 0x30, 0x21}));
    EXPECT_EQ(marc8::Utf8ToEacc("\xF0\xA1\x8B\x84"), Octets({0x21, 0x75, 0x59}));  // beyond the basic plane
    EXPECT_EQ(marc8::Utf8ToEacc("A"), std::nullopt);
    EXPECT_EQ(marc8::Utf8ToEacc(""), std::nullopt);
    EXPECT_EQ(marc8::Utf8ToEacc(std::string("\0\xE4\xB8\x80", 4)), std::nullopt);
    EXPECT_EQ(marc8::Utf8ToEacc("\xE4\xB8\x80\x80\x80"), std::nullopt);
    // Every entry: the reverse look-up finds a code of the same character, never a higher one.
    for (const auto& entry : marc8::EaccTable) {
        const auto sCode = marc8::Utf8ToEacc(marc8::UnpackOctets(entry.utf8));
        ASSERT_TRUE(sCode.has_value()) << EntryText(entry);
        // Repacks the three returned octets in the same big-endian order as EaccEntry::eacc so the
        // two can be compared.
        const uint32_t lCode = (static_cast<unsigned char>((*sCode)[0]) << 16) |
                               (static_cast<unsigned char>((*sCode)[1]) << 8) | static_cast<unsigned char>((*sCode)[2]);
        // The test asks for less than or equal, not equal: for a shared target the returned code
        // may be below this entry's own.
        ASSERT_LE(lCode, entry.eacc) << EntryText(entry);
    }
}

// ---- UTF-8 to MARC-8 ----

std::vector<std::string> Entries(const std::string& sText) {
    // Splits the text form at spaces and keeps each entry with its leading space, as " C298:88:1".
    // The size check drops the empty pieces left by doubled or trailing spaces.
    std::vector<std::string> entries;
    // Anything before the first space is never taken, so the form must begin with a space.
    std::size_t p = sText.find(' ');
    while (p != std::string::npos) {
        const std::size_t next = sText.find(' ', p + 1);
        const std::string entry = sText.substr(p, next == std::string::npos ? std::string::npos : next - p);
        if (entry.size() > 1) entries.push_back(entry);
        p = next;
    }
    return entries;
}

// Each of the 480 entries reads key:octet:code, where the key has four or six hex digits (a
// four-digit key may begin with X), the octet two and the code one character. That makes the
// length colon + 5: " C298:88:1" has its colon at 5 and a length of 10.
TEST(Utf82MarcTable, TextFormCountAndOrder) {
    const std::string& sText = Utf8CharClass::Utf82MarcTable();
    EXPECT_EQ(sText.size(), 4884u);
    const auto entries = Entries(sText);
    ASSERT_EQ(entries.size(), 480u);
    int fourDigits = 0;
    int sixDigits = 0;
    for (const auto& entry : entries) {
        const std::size_t colon = entry.find(':');
        (colon == 5 ? fourDigits : sixDigits) += 1;
        EXPECT_TRUE(colon == 5 || colon == 7) << entry;
        EXPECT_EQ(entry.size(), colon + 5) << entry;
    }
    EXPECT_EQ(fourDigits, 438);
    EXPECT_EQ(sixDigits, 42);
    EXPECT_EQ(entries.front(), " C298:88:1");
    EXPECT_EQ(entries[478], " EFB8A0:EB:1");
    EXPECT_EQ(entries[479], " EFAC9E:4E:5");

    // Ascending by key, the X keys standing where their C keys sort.
    for (std::size_t i = 1; i < 478; ++i) {
        auto key = [](std::string e) {
            e = e.substr(1, e.find(':') - 1);
            if (e[0] == 'X') e[0] = 'C';
            return e;
        };
        EXPECT_LE(key(entries[i - 1]), key(entries[i])) << entries[i];
    }
    // This fixed 40-character run shows each X key directly before the C key with the same digits.
    const std::size_t alpha = sText.find(" XEB1:61:2");
    ASSERT_NE(alpha, std::string::npos);
    EXPECT_EQ(sText.substr(alpha, 40), " XEB1:61:2 CEB1:61:8 XEB2:62:2 CEB2:62:8");

    // Each entry is sought with a trailing space, so it must match a whole entry and not the start
    // of a longer one.
    for (const char* telling : {" C29C:89:1", " E2808D:8D:1", " CC89:E0:1", " C2B2:32:4", " E28280:30:3", " D790:60:5",
                                " D090:61:6", " D290:E0:6", " DBBD:A1:7", " CEB1:61:8", " CABE:AE:1", " E280A0:BB:1",
                                " E28493:C1:1", " C2B0:C0:1", " E281B9:39:4", " E28289:39:3", " CFA1:7E:8", " D1AA:F3:6"}) {
        EXPECT_NE(sText.find(std::string(telling) + ' '), std::string::npos) << telling;
    }
    // The octets of this system's own in the Latin set have no entry of set "1".
    for (const char* absent : {" CEB1:AF:1", " CEB3:BF:1", " E281B9:C9:1", " E28280:D0:1", " E28493:BE:1"}) {
        EXPECT_EQ(sText.find(absent), std::string::npos) << absent;
    }
}

// Exactly eight keys have two entries. For each pair, the entry expected to win the look-up must
// come first in the text.
TEST(Utf82MarcTable, DuplicateKeysListTheWinnerFirst) {
    const std::string& sText = Utf8CharClass::Utf82MarcTable();
    const std::pair<const char*, const char*> pairs[] = {
        {" CC80:E1:1", " CC80:21:8"}, {" CC81:E2:1", " CC81:22:8"}, {" CC88:E8:1", " CC88:23:8"},
        {" CC93:FE:1", " CC93:25:8"}, {" CC86:E6:1", " CC86:FD:7"}, {" CC8C:E9:1", " CC8C:FE:7"},
        {" E2809C:7A:7", " E2809C:32:8"}, {" E2809D:79:7", " E2809D:33:8"},
    };
    int keysWithTwoEntries = 0;
    std::map<std::string, int> perKey;
    // The key is cut at the colon together with its leading space, so an X key and its C key are
    // counted apart.
    for (const auto& entry : Entries(sText)) ++perKey[entry.substr(0, entry.find(':'))];
    for (const auto& [key, count] : perKey) keysWithTwoEntries += count == 2;
    EXPECT_EQ(keysWithTwoEntries, 8);
    for (const auto& [first, second] : pairs) {
        const std::size_t a = sText.find(first);
        const std::size_t b = sText.find(second);
        ASSERT_NE(a, std::string::npos) << first;
        ASSERT_NE(b, std::string::npos) << second;
        EXPECT_LT(a, b) << first;
    }
}

// The "V" table holds 38 entries, all with code '1'. It ends in a space and has no run of four
// spaces. The "O" table is a single entry.
TEST(Utf82MarcTable, VariantTables) {
    const std::string& sV = Utf8CharClass::Utf82MarcTableV();
    EXPECT_EQ(sV.size(), 446u);
    EXPECT_EQ(sV.back(), ' ');
    const auto entries = Entries(sV);
    ASSERT_EQ(entries.size(), 38u);
    for (const auto& entry : entries) EXPECT_EQ(entry.back(), '1') << entry;
    EXPECT_EQ(entries.front(), " E281B0:C0:1");
    EXPECT_NE(sV.find(" E281BD:CC:1 E281BE:CD:1 E281BA:CA:1 E281BB:CB:1"), std::string::npos);
    EXPECT_NE(sV.find(" E2828D:DC:1 E2828E:DD:1 E2828A:DA:1 E2828B:DB:1"), std::string::npos);
    EXPECT_NE(sV.find(" C2A9:93:1 E299AF:94:1 C2BF:95:1 C2A1:96:1"), std::string::npos);
    EXPECT_NE(sV.find(" E28497:92:1 E28493:A0:1 C2B0:90:1"), std::string::npos);
    EXPECT_NE(sV.find(" CEB1:AF:1 CEB2:BE:1 CEB3:BF:1 "), std::string::npos);
    EXPECT_EQ(sV.find("    "), std::string::npos);
    EXPECT_EQ(Utf8CharClass::Utf82MarcTableO(), " E28493:BE:1");
}

// Each case gives a character and an output set, with the expected octet and code, or -1 where no
// entry may be found. Under "V", sharp s and the euro sign find nothing, since "V" reads their
// octets as superscripts. The lowercase "v" finds what "M" finds, and a string of two characters
// finds nothing.
TEST(Utf82MarcTable, LookUp) {
    struct Case {
        std::string sUtf8;
        std::string sSetOut;
        int octet;  // -1: no entry
        char code;
    };
    const Case cases[] = {
        {"\xE2\x80\x9C", "M", 0x7A, '7'},  // first of two entries
        {"\xCE\xB1", "M", 0x61, '8'},      // alpha: the Greek set, never the Greek symbols
        {"\xCE\xB1", "V", 0xAF, '1'},
        {"\xE2\x84\x93", "M", 0xC1, '1'},  // script small l
        {"\xE2\x84\x93", "O", 0xBE, '1'},
        {"\xE2\x84\x93", "V", 0xA0, '1'},
        {"\xE2\x84\x93", "v", 0xC1, '1'},
        {"\xE2\x81\xB9", "M", 0x39, '4'},  // superscript nine
        {"\xE2\x81\xB9", "V", 0xC9, '1'},
        {"\xE2\x82\x89", "M", 0x39, '3'},  // subscript nine
        {"\xC2\xB2", "O", 0x32, '4'},
        {"\xCC\x8C", "M", 0xE9, '1'},
        {"\xD2\x90", "M", 0xE0, '6'},
        {"\xE2\x80\xA0", "M", 0xBB, '1'},  // dagger
        {"\xCA\xBE", "M", 0xAE, '1'},
        {"\xC3\x9F", "M", 0xC7, '1'},  // sharp s: "V" reads 0xC7 as superscript seven
        {"\xC3\x9F", "V", -1, 0},
        {"\xE2\x82\xAC", "O", 0xC8, '1'},  // euro sign: "V" reads 0xC8 as superscript eight
        {"\xE2\x82\xAC", "V", -1, 0},
        {"A", "M", -1, 0},
        {"", "M", -1, 0},
        {"\xE4\xB8\x80", "M", -1, 0},      // an EACC character
        {"\xCE\xB1\x61", "M", -1, 0},
    };
    for (const auto& c : cases) {
        const auto* found = marc8::FindUtf82Marc(c.sUtf8, c.sSetOut);
        if (c.octet < 0) {
            EXPECT_EQ(found, nullptr) << c.sUtf8;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.sUtf8 << " " << c.sSetOut;
        EXPECT_EQ(found->octet, c.octet) << c.sUtf8 << " " << c.sSetOut;
        EXPECT_EQ(found->code, c.code) << c.sUtf8 << " " << c.sSetOut;
    }
}

// Each entry is read back through TranslateMarc2Utf8OneCharacter under the input set of its table,
// and the UTF-8 it gives, in hex, must equal the entry's key. For code '6' or '7' with an octet of
// 0x80 or above, the octet is read through the designation ":" or ";" instead of the table code.
TEST(Utf82MarcTable, EveryEntryTranslatesBack) {
    Utf8CharClass chars;
    auto check = [&](const marc8::Utf82MarcEntry& entry, const std::string& sSetIn) {
        if (entry.sKey[0] == 'X' || entry.sKey == "CABE") return;  // never found / an alternative form
        std::string sDesignation(1, entry.code);
        if (entry.code == '6' && entry.octet >= 0x80) sDesignation = ":";
        if (entry.code == '7' && entry.octet >= 0x80) sDesignation = ";";
        std::string sUtf8;
        bool bChanged = false;
        bool bError = false;
        chars.TranslateMarc2Utf8OneCharacter(sSetIn, sDesignation, std::string(1, static_cast<char>(entry.octet)), sUtf8,
                                             bChanged, bError);
        EXPECT_FALSE(bError) << entry.sKey;
        std::string sHex;
        // Char2Hex is called one octet at a time, so the hex builds up octet by octet in the same
        // form as the key.
        for (char octet : sUtf8) sHex += chars.Char2Hex(std::string(1, octet));
        EXPECT_EQ(sHex, entry.sKey) << sSetIn << " " << sDesignation << " " << int(entry.octet);
    };
    for (const auto& entry : marc8::Utf82MarcEntries()) check(entry, "M");
    for (const auto& entry : marc8::Utf82MarcEntriesV()) check(entry, "V");
    for (const auto& entry : marc8::Utf82MarcEntriesO()) check(entry, "O");
}

}  // namespace
