#pragma once
// The ISO 2709 constants (common/iso2709.h) by their own names, for the
// source files that take records apart and put them together: the load, the
// output, the file reader and the record tests. Included by .cpp files only.
#include "common/iso2709.h"

using iso2709::kSubfieldDelimiter;
using iso2709::kFieldTerminator;
using iso2709::kRecordTerminator;
using iso2709::kLeaderLength;
using iso2709::kNumberWidth;
using iso2709::kLargestNumber;
using iso2709::kBaseAddressAt;
using iso2709::kEntryLength;
using iso2709::kTagLength;
using iso2709::kFieldLengthAt;
using iso2709::kFieldLengthWidth;
using iso2709::kFieldStartAt;
