#pragma once
// The text of a field with a blank on each side of every delimiter-and-code pair, read from the
// left in one pass as the split reads it: a blank before each delimiter but one at the start, and
// a blank after the whole code that follows it (subfield_code::LengthAt: in UTF-8 text the whole
// character; a delimiter right after a delimiter is that one's code, never a delimiter of its
// own). A delimiter that ends the text stays as it is.

#include <cstddef>
#include <string_view>

#include "marc/record/subfield_code.h"

namespace spaced_delimiters {

// Calls text(std::string_view) for each run of text between the pairs, and
// pair(bool bBlankBefore, std::string_view code) for each delimiter with its code, in order. A
// delimiter that ends the text is part of the last run.
template <class Text, class Pair>
void ForEachPart(std::string_view s, char delimiter, bool bUtf8, Text&& text, Pair&& pair) {
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t d = s.find(delimiter, i);
        if (d != std::string_view::npos && d + 1 >= n) d = std::string_view::npos;  // the last octet
        const std::size_t end = d == std::string_view::npos ? n : d;
        if (end > i) text(s.substr(i, end - i));
        if (end == n) break;
        const std::size_t k = subfield_code::LengthAt(s, d + 1, bUtf8);
        pair(d > 0, s.substr(d + 1, k));
        i = d + 1 + k;
    }
}

// Each code as it stands.
struct SameCode {
    std::string_view operator()(std::string_view code) const { return code; }
};

// Calls emit(std::string_view) for the runs of octets that make the spaced text of s, in order;
// each code is written as codeOf(code) gives it (one character, up to four octets).
template <class Emit, class CodeOf = SameCode>
void ForEachRun(std::string_view s, char delimiter, bool bUtf8, Emit&& emit, CodeOf&& codeOf = CodeOf{}) {
    constexpr char kBlank = ' ';
    ForEachPart(s, delimiter, bUtf8, emit, [&](bool bBlankBefore, std::string_view code) {
        char pair[8];
        std::size_t k = 0;
        if (bBlankBefore) pair[k++] = kBlank;
        pair[k++] = delimiter;
        const std::string_view written = codeOf(code);
        // (A code of one octet, the usual one, takes no loop.)
        if (written.size() == 1) {
            pair[k++] = written[0];
        } else {
            for (const char c : written.substr(0, 4)) pair[k++] = c;
        }
        pair[k++] = kBlank;
        emit(std::string_view(pair, k));
    });
}

}  // namespace spaced_delimiters
