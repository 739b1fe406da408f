#include "marc8/canonical_forms.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "chars/test_octets.h"
#include "chars/utf8_char.h"

namespace {

// Whether this system's one-character translator holds the UTF-8 character in MARC-8 "M".
bool Held(const std::string& sUtf8) {
    Utf8CharClass chars;
    std::string sSet = "M";
    std::string sTable;
    std::string sCharacter = sUtf8;
    std::string sMarc8;
    bool bChanged = false;
    bool bError = false;
    chars.TranslateUtf82MarcOneCharacter(sSet, sTable, sCharacter, sMarc8, bChanged, bError);
    return !bError;
}

// The characters of a UTF-8 text, each as its own text.
std::vector<std::string> Characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// The tables as generated from Unicode 15.0's data: sizes and order.
TEST(CanonicalForms, CountsAndOrder) {
    EXPECT_EQ(marc8::kCombiningClassRangeCount, 388u);
    EXPECT_EQ(marc8::kMarc8DecompositionCount, 314u);
    EXPECT_EQ(marc8::kMarc8CompositionCount, 62u);
    for (std::size_t k = 1; k < marc8::kCombiningClassRangeCount; ++k)
        EXPECT_GT(marc8::kCombiningClassRanges[k].first, marc8::kCombiningClassRanges[k - 1].last) << k;
    for (std::size_t k = 1; k < marc8::kMarc8DecompositionCount; ++k)
        EXPECT_GT(marc8::kMarc8Decompositions[k].cp, marc8::kMarc8Decompositions[k - 1].cp) << k;
    for (std::size_t k = 1; k < marc8::kMarc8CompositionCount; ++k) {
        const marc8::CompositionPair& a = marc8::kMarc8Compositions[k - 1];
        const marc8::CompositionPair& b = marc8::kMarc8Compositions[k];
        EXPECT_TRUE(a.base < b.base || (a.base == b.base && a.mark < b.mark)) << k;
    }
}

// Every entry agrees with this system's translator: a decomposed character is one it lacks, and
// it holds every piece; a composite it holds, but not its mark (nor, for U+06C0, its letter).
TEST(CanonicalForms, EveryEntryAgreesWithTheTranslator) {
    for (std::size_t k = 0; k < marc8::kMarc8DecompositionCount; ++k) {
        const marc8::CanonicalDecomposition& d = marc8::kMarc8Decompositions[k];
        EXPECT_FALSE(Held(test_octets::U(d.cp))) << std::hex << static_cast<unsigned>(d.cp);
        for (const std::string& piece : Characters(d.sUtf8))
            EXPECT_TRUE(Held(piece)) << std::hex << static_cast<unsigned>(d.cp);
    }
    for (std::size_t k = 0; k < marc8::kMarc8CompositionCount; ++k) {
        const marc8::CompositionPair& p = marc8::kMarc8Compositions[k];
        EXPECT_TRUE(Held(test_octets::U(p.composite))) << std::hex << static_cast<unsigned>(p.composite);
        EXPECT_FALSE(Held(test_octets::U(p.mark))) << std::hex << static_cast<unsigned>(p.composite);
    }
}

TEST(CanonicalForms, Samples) {
    const struct {
        char32_t cp;
        int iClass;
    } classes[] = {
        {0x0041, 0}, {0x0301, 230}, {0x0315, 232}, {0x031B, 216}, {0x0323, 220}, {0x0327, 202},
        {0x034F, 0}, {0x0345, 240}, {0x05B0, 10}, {0x0653, 230}, {0x0655, 220}, {0x3099, 8},
        {0xFE22, 230}, {0x1D165, 216}, {0x10FFFF, 0},
    };
    for (const auto& c : classes)
        EXPECT_EQ(marc8::CanonicalCombiningClass(c.cp), c.iClass) << std::hex << static_cast<unsigned>(c.cp);

    const struct {
        char32_t cp;
        const char* sUtf8;  // nullptr: none
    } decompositions[] = {
        {0x1F08, "\xCE\x91\xCC\x93"},          // Ἀ: Α, psili as the high comma
        {0x1FE5, "\xCF\x81\xCC\x94"},          // ῥ
        {0x03AE, "\xCE\xB7\xCC\x81"},          // ή
        {0x1F75, "\xCE\xB7\xCC\x81"},          // ή of the Greek extended block, through U+03AE
        {0x0450, "\xD0\xB5\xCC\x80"},          // ѐ
        {0x2126, "\xCE\xA9"},                  // the Ohm sign
        {0x212B, "A\xCC\x8A"},                 // the Angstrom sign, through Å
        {0x0344, "\xCC\x88\xCC\x81"},          // a mark of two marks
        {0xFB2E, "\xD7\x90\xD6\xB7"},          // alef with patah
        {0xF900, nullptr},                     // a CJK compatibility ideograph keeps its reference
        {0x00E9, nullptr},                     // Latin letters are decomposed before
        {0x1F80, "\xCE\xB1\xCC\x93\xCD\x85"},  // ᾀ: the ypogegrammeni last, by its class
        {0x0931, nullptr},                     // MARC-8 lacks the Devanagari letters
    };
    for (const auto& d : decompositions) {
        const char* s = marc8::Marc8Decomposition(d.cp);
        if (d.sUtf8 == nullptr) {
            EXPECT_EQ(s, nullptr) << std::hex << static_cast<unsigned>(d.cp);
        } else {
            ASSERT_NE(s, nullptr) << std::hex << static_cast<unsigned>(d.cp);
            EXPECT_STREQ(s, d.sUtf8) << std::hex << static_cast<unsigned>(d.cp);
        }
    }

    EXPECT_EQ(marc8::Marc8Composition(0x0627, 0x0653), 0x0622u);
    EXPECT_EQ(marc8::Marc8Composition(0x006F, 0x031B), 0x01A1u);
    EXPECT_EQ(marc8::Marc8Composition(0x304B, 0x3099), 0x304Cu);
    EXPECT_EQ(marc8::Marc8Composition(0x30CF, 0x309A), 0x30D1u);
    EXPECT_EQ(marc8::Marc8Composition(0x0065, 0x0301), 0u);  // MARC-8 holds the acute
    EXPECT_EQ(marc8::Marc8Composition(0x0627, 0x0654), 0x0623u);
    EXPECT_EQ(marc8::Marc8Composition(0x0627, 0x0300), 0u);
}
