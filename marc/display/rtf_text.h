#pragma once
// RTF pieces shared by the RTF members of the record class and the RTF forms
// of the formatted text.

#include <cstdint>
#include <string>

namespace rtf_text {

// The one-paragraph document around RTF text: a header, the font table of
// Arial Unicode MS, the paragraph in that font at twice iFontSizeInPoints half
// points, the text and "\par}". Twice the size must fit 16 bits (error 6).
std::string ParagraphDocument(const std::string& sRtfText, int16_t iFontSizeInPoints);

// Appends "\u", the decimal value and "?" (a character of the basic plane).
void AppendUnicodeEscape(std::string& sOut, uint32_t lValue);

// sText with every "\", "{" and "}" written as the RTF escapes \u92?, \u123?
// and \u125?; every other octet as it is.
std::string EscapeRtfReserved(const std::string& sText);
// Appends one octet to RTF text the same way.
void AppendRtfReserved(std::string& sOut, char c);

}  // namespace rtf_text
