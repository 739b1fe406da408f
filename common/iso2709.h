#pragma once
// The structural octets and fixed lengths of an ISO 2709 (MARC 21) record,
// defined here once for every library, tool, benchmark and fuzz target.
#include <cstddef>

namespace iso2709 {

inline constexpr char kSubfieldDelimiter = '\x1F';
inline constexpr char kFieldTerminator = '\x1E';
inline constexpr char kRecordTerminator = '\x1D';
inline constexpr std::size_t kLeaderLength = 24;
// The record length (leader/00-04), the base address of data (leader/12-16)
// and a field's start in a directory entry are five digits each.
inline constexpr std::size_t kNumberWidth = 5;
// The largest value those five digits hold.
inline constexpr std::size_t kLargestNumber = 99999;
inline constexpr std::size_t kBaseAddressAt = 12;

// A directory entry: the tag, the field's length in four digits, and the
// field's start in the data (kNumberWidth digits), by their places in it.
inline constexpr std::size_t kEntryLength = 12;
inline constexpr std::size_t kTagLength = 3;
inline constexpr std::size_t kFieldLengthAt = kTagLength;
inline constexpr std::size_t kFieldLengthWidth = 4;
inline constexpr std::size_t kFieldStartAt = kFieldLengthAt + kFieldLengthWidth;
static_assert(kFieldStartAt + kNumberWidth == kEntryLength);

// The delimiter followed by the given octets, as a C string: kSubfieldMark<'a'>
// is the two octets that open a subfield a, kSubfieldMark<> the delimiter alone.
template <char... Code>
inline constexpr char kSubfieldMark[sizeof...(Code) + 2] = {kSubfieldDelimiter, Code..., '\0'};

}  // namespace iso2709
