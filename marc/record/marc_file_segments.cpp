// The file reader's tests of what stands at a place (marc_file_segments.h).
#include "marc/record/marc_file_segments.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/runtime.h"
#include "marc/record/iso2709_names.h"
#include "marc/record/record_layout.h"

namespace marc_file {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsGapOctet(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

bool ReadSegmentHeader(std::string_view s, std::size_t at, SegmentHeader& header) {
    std::size_t length = 0;
    if (at + kSegmentHeaderLength > s.size() || s[at] < '0' || s[at] > '3' ||
        !iso2709::FourDigits(s.data() + at + 1, length) || length < kSegmentHeaderLength)
        return false;
    header = {s[at] - '0', length};
    return true;
}

bool RecordLengthAt(std::string_view s, std::size_t at, std::size_t& length) {
    if (at + kNumberWidth > s.size()) return false;
    if (iso2709::FiveDigits(s.data() + at, length)) return true;
    std::size_t blanks = 0;
    while (blanks < kNumberWidth - 1 && s[at + blanks] == ' ') ++blanks;
    return blanks != 0 && iso2709::DigitsAt(s, at + blanks, kNumberWidth - blanks, length);
}

namespace {

// A leader's codes at 05-11 of the leader at `at`: with bMarc21, MARC 21
// codes (a blank status too); else any a leader may hold
// (iso2709::HoldsLeaderCodes). Or a leader without codes, told by its
// structure: 05-11 holding no control octet and not a run of digits, a base
// address past the leader in five digits, and "4500" or blanks at 20-23.
bool LeaderShapeAt(std::string_view s, std::size_t at, bool bMarc21) {
    if (bMarc21) {
        bool bCodes = true;
        for (std::size_t i = 0; i < 7 && bCodes; ++i) {
            const char c = s[at + kNumberWidth + i];
            bCodes = iso2709::IsMarc21LeaderCode(i, c) || (i == 0 && c == ' ');
        }
        if (bCodes) return true;
    } else if (iso2709::HoldsLeaderCodes(s.data() + at + kNumberWidth)) {
        return true;
    }
    if (at + kLeaderLength > s.size()) return false;
    bool bAllDigits = true;
    for (std::size_t i = kNumberWidth; i < kNumberWidth + 7; ++i) {
        if (static_cast<unsigned char>(s[at + i]) < 0x20) return false;
        if (i < kNumberWidth + 5) bAllDigits = bAllDigits && rt::IsAsciiDigit(s[at + i]);
    }
    std::size_t base = 0;
    if (bAllDigits || !iso2709::FiveDigits(s.data() + at + kBaseAddressAt, base) || base <= kLeaderLength) return false;
    const std::string_view map = s.substr(at + 20, 4);
    return map == "4500" || map == "    ";
}

}  // namespace

bool RecordHeadAt(std::string_view s, std::size_t at, bool bBlankLength) {
    std::size_t length = 0;
    if (at + 2 * kNumberWidth + 2 > s.size()) return false;
    if (bBlankLength ? !RecordLengthAt(s, at, length) : !iso2709::FiveDigits(s.data() + at, length)) return false;
    return LeaderShapeAt(s, at, true);
}

std::string_view FirstSegmentHead(std::string_view s, std::size_t at, std::array<char, kLeaderLength>& gathered) {
    SegmentHeader header;
    if (!ReadSegmentHeader(s, at, header)) return {};
    std::size_t data = header.Length - kSegmentHeaderLength;
    std::size_t p = at + kSegmentHeaderLength;
    if (data >= kLeaderLength || header.Type != 1)
        return s.substr(std::min(p, s.size()), std::min(data, kLeaderLength));
    // A first segment that holds less than a leader: the rest from the
    // segments after it, each header where the segment before ends.
    std::size_t taken = 0;
    for (;;) {
        const std::size_t n = std::min({data, kLeaderLength - taken, s.size() - std::min(p, s.size())});
        std::memcpy(gathered.data() + taken, s.data() + p, n);
        taken += n;
        if (taken == kLeaderLength || n < data) break;
        const std::size_t q = p + data;
        if (!ReadSegmentHeader(s, q, header) || header.Type < 2) break;
        p = q + kSegmentHeaderLength;
        data = header.Length - kSegmentHeaderLength;
    }
    return std::string_view(gathered.data(), taken);
}

bool FirstSegmentHeadAt(std::string_view s, std::size_t at, bool bMarc21) {
    SegmentHeader header;
    std::size_t length = 0;
    if (!ReadSegmentHeader(s, at, header) || header.Type > 1) return false;
    if (header.Type == 1 && header.Length - kSegmentHeaderLength < kLeaderLength) {
        std::array<char, kLeaderLength> gathered;
        const std::string_view head = FirstSegmentHead(s, at, gathered);
        if (head.size() == kLeaderLength && RecordLengthAt(head, 0, length) && length > kLeaderLength &&
            LeaderShapeAt(head, 0, bMarc21))
            return true;
        // (Or a head right after the header, as below.)
    }
    return header.Length >= kSegmentHeaderLength + kNumberWidth &&
           at + kSegmentHeaderLength + 2 * kNumberWidth + 2 <= s.size() &&
           RecordLengthAt(s, at + kSegmentHeaderLength, length) && length > kLeaderLength &&
           (header.Type == 0 ? length <= header.Length : length > header.Length - kSegmentHeaderLength) &&
           LeaderShapeAt(s, at + kSegmentHeaderLength, bMarc21);
}

Weighed FirstSegmentChainsAt(std::string_view s, std::size_t at, bool bFileEnds) {
    SegmentHeader header;
    std::size_t length = 0;
    std::array<char, kLeaderLength> gathered;
    if (!FirstSegmentHeadAt(s, at, true) || !ReadSegmentHeader(s, at, header) || header.Type != 1 ||
        !RecordLengthAt(FirstSegmentHead(s, at, gathered), 0, length) || header.Length - kSegmentHeaderLength >= length)
        return Weighed::No;
    // A first segment cut short by the end of the file: its leader, where
    // it lies whole, with its base address and "4500".
    if (at + header.Length > s.size()) {
        if (!bFileEnds) return Weighed::More;
        const std::size_t leader = at + kSegmentHeaderLength;
        std::size_t base = 0;
        return leader + kLeaderLength > s.size() ||
                       (s.substr(leader + 20, 4) == "4500" && iso2709::FiveDigits(s.data() + leader + kBaseAddressAt, base))
                   ? Weighed::Yes
                   : Weighed::No;
    }
    std::size_t joined = header.Length - kSegmentHeaderLength;
    std::size_t p = at;
    for (int hops = 0; hops < 2; ++hops) {
        const std::size_t q = p + header.Length;
        if (q + kSegmentHeaderLength > s.size()) return bFileEnds ? Weighed::No : Weighed::More;
        if (!ReadSegmentHeader(s, q, header) || header.Type < 2) return Weighed::No;
        // (The end of the file cutting the segment that follows the first.)
        if (q + header.Length > s.size()) return !bFileEnds ? Weighed::More : hops == 0 ? Weighed::Yes : Weighed::No;
        const std::size_t data = header.Length - kSegmentHeaderLength;
        if (header.Type == 3)
            return joined < length && length - joined <= data &&
                           s[q + kSegmentHeaderLength + (length - joined) - 1] == kRecordTerminator
                       ? Weighed::Yes
                       : Weighed::No;
        // A middle segment holds some of what is left of the record.
        joined += data;
        if (joined >= length) return Weighed::No;
        p = q;
    }
    return Weighed::Yes;
}

namespace {

// Whether a chain's last segment holds a plain record that lies whole and
// ends on the chain's own terminator while the chain's record does not agree
// with its directory: the chain's first octets are then the cut start of
// another record whose length field happens to count to that terminator, and
// the record that lies whole is the inner one. (A record whose directory
// agrees is never refused so.)
bool HoldsWholeRecordItEnds(std::string_view s, const SegmentChain& chain) {
    const std::size_t end = chain.RecordEnd;
    const std::size_t from = chain.Data.back().first;
    // (Five digits cannot begin at any of the five places up to an octet
    // that is no digit: the walk over the last segment moves on five octets
    // there.)
    // (A record in one segment is weighed first where it stands, so that
    // its directory's digits are walked only where it disagrees.)
    if (chain.Data.size() == 1 && iso2709::IsCoveredRecord(s.substr(from, chain.Length))) return false;
    bool bInner = false;
    for (std::size_t q = from + 1; q + kLeaderLength < end && !bInner;) {
        if (!rt::IsAsciiDigit(s[q + kNumberWidth - 1])) {
            q += kNumberWidth;
            continue;
        }
        std::size_t told = 0;
        bInner = iso2709::FiveDigits(s.data() + q, told) && told == end - q &&
                 iso2709::IsCoveredRecord(s.substr(q, told));
        ++q;
    }
    if (!bInner) return false;
    if (chain.Data.size() == 1) return true;
    // A record in more segments is joined.
    std::string joined;
    joined.reserve(chain.Length);
    for (const auto& [place, data] : chain.Data) {
        joined.append(s.data() + place, std::min(data, chain.Length - joined.size()));
        if (joined.size() == chain.Length) break;
    }
    return !iso2709::IsCoveredRecord(joined);
}

}  // namespace

Weighed WholeSegmentedAt(std::string_view s, std::size_t at, bool bFileEnds, SegmentChain& chain, bool bKnownWhole) {
    const Weighed short_ = bFileEnds ? Weighed::No : Weighed::More;
    SegmentHeader header;
    if (at + kSegmentHeaderLength > s.size()) return short_;
    if (!ReadSegmentHeader(s, at, header) || header.Type > 1) return Weighed::No;
    chain.Data.clear();
    std::size_t p = at;
    std::size_t joined = 0;
    std::size_t length = npos;
    // The record's length field, gathered from the first five octets of the
    // data (a segment may hold fewer).
    char lengthText[kNumberWidth];
    std::size_t gathered = 0;
    for (;;) {
        if (p + header.Length > s.size()) return short_;
        const std::size_t data = header.Length - kSegmentHeaderLength;
        // A segment before the record's end holds data (a header of length 5
        // alone is no writer's: digits that read so are more likely the end
        // of other data); a last one after it may hold none.
        if (data == 0 && (length == npos || joined < length)) return Weighed::No;
        chain.Data.emplace_back(p + kSegmentHeaderLength, data);
        for (; gathered < kNumberWidth && gathered < joined + data; ++gathered)
            lengthText[gathered] = s[p + kSegmentHeaderLength + (gathered - joined)];
        // Only a last segment may hold filler alone.
        if (length != npos && joined >= length && header.Type != 3) return Weighed::No;
        joined += data;
        if (length == npos && gathered == kNumberWidth &&
            (!RecordLengthAt(std::string_view(lengthText, kNumberWidth), 0, length) || length <= kLeaderLength))
            return Weighed::No;
        if (header.Type == 0 || header.Type == 3) break;
        // A first or middle segment holds less than the record (a record that
        // ends in it would have been written in one segment, or ended
        // there).
        if (length != npos && joined >= length && header.Type == 1) return Weighed::No;
        // The next header, past blanks.
        std::size_t q = p + header.Length;
        while (q < s.size() && s[q] == ' ') ++q;
        if (q - at > kLongestChain) return Weighed::No;
        if (q + kSegmentHeaderLength > s.size()) return short_;
        if (!ReadSegmentHeader(s, q, header) || header.Type < 2) return Weighed::No;
        p = q;
    }
    if (length == npos || joined < length) return Weighed::No;
    // The record up to its terminator, the last octet of its length, and no
    // record terminator before it; its leader's base address ends its
    // directory on a field terminator. (So digits of a record's directory
    // or data that read as a header and a length counting to the terminator
    // of some record after them make no record.)
    const auto octetAt = [&](std::size_t offset) {
        std::size_t before = 0;
        for (const auto& [place, data] : chain.Data) {
            if (offset < before + data) return place + (offset - before);
            before += data;
        }
        return npos;
    };
    std::size_t base = 0;
    char baseText[kNumberWidth];
    for (std::size_t i = 0; i < kNumberWidth; ++i) baseText[i] = s[octetAt(kBaseAddressAt + i)];
    if (!iso2709::FiveDigits(baseText, base) || base <= kLeaderLength || base >= length ||
        s[octetAt(base - 1)] != kFieldTerminator)
        return Weighed::No;
    std::size_t before = 0;
    for (const auto& [place, data] : chain.Data) {
        const std::size_t inRecord = std::min(data, length - 1 - before);
        if (std::memchr(s.data() + place, kRecordTerminator, inRecord) != nullptr) return Weighed::No;
        if (length - 1 < before + data) {
            const std::size_t terminator = place + (length - 1 - before);
            if (s[terminator] != kRecordTerminator) return Weighed::No;
            // Filler after the record in its segment begins no record: five
            // digits that counted to a record's end with another after it
            // in their "segment" were no header.
            std::size_t filler = terminator + 1;
            while (filler < p + header.Length && IsGapOctet(s[filler])) ++filler;
            if (filler < p + header.Length && (RecordHeadAt(s, filler, true) || FirstSegmentHeadAt(s, filler)))
                return Weighed::No;
            chain.End = p + header.Length;
            chain.RecordEnd = terminator + 1;
            chain.Length = length;
            return !bKnownWhole && HoldsWholeRecordItEnds(s, chain) ? Weighed::No : Weighed::Yes;
        }
        before += data;
    }
    return Weighed::No;
}

Weighed WholePlainAt(std::string_view s, std::size_t at, bool bFileEnds, std::size_t& firstTerminator,
                     std::size_t longReach, std::size_t* pLongWork) {
    std::size_t length = 0;
    if (at + kNumberWidth > s.size()) return bFileEnds ? Weighed::No : Weighed::More;
    if (!iso2709::FiveDigits(s.data() + at, length) || length <= kLeaderLength) return Weighed::No;
    // A status or type of record that is a digit: the leader is made of
    // another record's directory digits before what is left of a record.
    if (rt::IsAsciiDigit(s[at + kNumberWidth]) || rt::IsAsciiDigit(s[at + kNumberWidth + 1])) return Weighed::No;
    if (length == kLargestNumber) {
        // A record longer than its length field can tell ("99999") reads to
        // its first terminator, where its directory agrees with its data, by
        // its spans or (its starts past 99,999 written 99999) at its fields'
        // terminators.
        const std::size_t reach = std::min(s.size() - at, longReach);
        if (firstTerminator == npos || firstTerminator < at) {
            const void* found = std::memchr(s.data() + at, kRecordTerminator, reach);
            firstTerminator = found == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(found) - s.data());
            if (pLongWork != nullptr) *pLongWork += found == nullptr ? reach : firstTerminator - at;
            if (found == nullptr) return reach < s.size() - at || bFileEnds ? Weighed::No : Weighed::More;
        }
        if (firstTerminator >= at + kLargestNumber) {
            if (firstTerminator - at >= reach) return Weighed::No;
            const std::string_view record = s.substr(at, firstTerminator - at + 1);
            // (Without five digits at the base address nothing more is read.)
            std::size_t written = 0;
            if (pLongWork != nullptr && iso2709::FiveDigits(record.data() + kBaseAddressAt, written))
                *pLongWork += record.size();
            const std::size_t base = iso2709::RecordBaseAddress(record);
            if (base == 0) return Weighed::No;
            iso2709::RecordLayout layout;
            iso2709::ReadRecordTextLayout(record, base, nullptr, nullptr, 0, layout);
            // (Spans that end before the data do, as where a copy of the
            // record that lost its terminator stands before the record, do
            // not cover it.)
            return (layout.Way == iso2709::FieldReading::BySpans && !layout.Overlap &&
                    layout.Reach == record.size() - 1 - base) ||
                           layout.Way == iso2709::FieldReading::ByTerminators
                       ? Weighed::Yes
                       : Weighed::No;
        }
    }
    if (at + length > s.size()) return bFileEnds ? Weighed::No : Weighed::More;
    const std::string_view record = s.substr(at, length);
    if (record.back() != kRecordTerminator) return Weighed::No;
    if (firstTerminator == npos || firstTerminator < at) {
        const void* found = std::memchr(record.data(), kRecordTerminator, length);
        firstTerminator = static_cast<const char*>(found) - s.data();
    }
    return firstTerminator == at + length - 1 && iso2709::IsCoveredRecord(record) ? Weighed::Yes : Weighed::No;
}

bool DirectoryOctet(std::size_t at, char c) {
    return rt::IsAsciiDigit(c) || (at % kEntryLength < 3 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')));
}

std::size_t DirectoryBreak(std::string_view entries) {
    for (std::size_t at = 0; at < entries.size(); ++at)
        if (!DirectoryOctet(at, entries[at])) {
            const std::size_t entry = at - at % kEntryLength;
            return entry >= kEntryLength ? entry - kEntryLength : 0;
        }
    return npos;
}

std::size_t HeadDataFrom(std::string_view s, std::size_t n, bool& bBroken) {
    bBroken = false;
    std::size_t base = 0;
    if (s.size() < kLeaderLength || !iso2709::FiveDigits(s.data() + kBaseAddressAt, base) || base <= kLeaderLength)
        return 1;
    const std::size_t to = std::min({base - 1, n, s.size()});
    const std::size_t broken =
        to > kLeaderLength ? DirectoryBreak(s.substr(kLeaderLength, to - kLeaderLength)) : npos;
    bBroken = broken != npos;
    return bBroken ? kLeaderLength + broken : std::min(base, n);
}

std::size_t StructureBreak(std::string_view s) {
    bool bBroken = false;
    const std::size_t entries = HeadDataFrom(s, s.size(), bBroken);
    std::size_t base = 0;
    // (A directory that breaks off in its last entries has lost or gained an
    // octet as often.)
    if (!bBroken || !iso2709::FiveDigits(s.data() + kBaseAddressAt, base) || entries + 3 * kEntryLength > base - 1)
        return npos;
    // A directory that breaks off may be damaged as well: the record's own
    // octets stop there only where fields of the entries before it reach
    // into the piece, and none ends where its entry says, nor all of them a
    // few octets off alike (an octet lost or gained before them).
    std::array<bool, 2 * kLargestShift + 1> shifted;
    shifted.fill(true);
    bool bLooked = false;
    for (std::size_t entry = kLeaderLength; entry + kEntryLength <= entries; entry += kEntryLength) {
        iso2709::FieldPlace field;
        if (!iso2709::ReadEntry(s, entry, field)) return npos;
        if (field.End == field.Start) continue;
        const std::size_t terminator = base + field.End - 1;
        if (terminator + kLargestShift >= s.size()) continue;
        if (s[terminator] == kFieldTerminator) return npos;
        bLooked = true;
        for (std::size_t k = 0; k < shifted.size(); ++k)
            shifted[k] = shifted[k] && terminator + k >= kLargestShift &&
                         s[terminator + k - kLargestShift] == kFieldTerminator;
    }
    if (!bLooked) return npos;
    for (std::size_t k = 0; k < shifted.size(); ++k)
        if (k != kLargestShift && shifted[k]) return npos;
    return entries;
}

std::size_t SegmentHeaderFrom(std::string_view s, std::size_t from) {
    SegmentHeader header;
    for (std::size_t q = from; q + kSegmentHeaderLength <= s.size(); ++q)
        if (s[q] >= '1' && s[q] <= '3' && ReadSegmentHeader(s, q, header)) return q;
    return npos;
}

std::size_t LastSegmentEndingAt(std::string_view s, std::size_t from, std::size_t terminator) {
    if (terminator >= s.size() || terminator < kSegmentHeaderLength) return npos;
    for (std::size_t q = std::max(from, terminator >= kLongestSegment ? terminator - kLongestSegment + 1 : 0);
         q + kSegmentHeaderLength <= terminator; ++q) {
        SegmentHeader header;
        if (s[q] != '3' || !ReadSegmentHeader(s, q, header)) continue;
        const std::size_t end = q + header.Length;
        if (end <= terminator || end > s.size()) continue;
        bool bFiller = true;
        for (std::size_t i = terminator + 1; i < end && bFiller; ++i) bFiller = IsGapOctet(s[i]);
        if (bFiller) return q;
    }
    return npos;
}

std::size_t FollowingAt(std::string_view s, std::size_t end, bool bFileEnds) {
    std::size_t q = end;
    while (q < s.size() && q - end <= kSegmentGap && IsGapOctet(s[q])) ++q;
    if (q >= s.size()) return bFileEnds ? s.size() : npos;
    if (IsGapOctet(s[q])) {
        // A long run of blanks, line breaks or NULs: only to the end of the
        // file.
        while (q < s.size() && IsGapOctet(s[q])) ++q;
        return q == s.size() && bFileEnds ? q : npos;
    }
    SegmentHeader header;
    if (ReadSegmentHeader(s, q, header) || RecordHeadAt(s, q)) return q;
    // A header cut short by the end of the file.
    if (bFileEnds && s.size() - q < kSegmentHeaderLength && s[q] >= '0' && s[q] <= '3') {
        for (std::size_t i = q; i < s.size(); ++i)
            if (!rt::IsAsciiDigit(s[i])) return npos;
        return s.size();
    }
    return npos;
}

Weighed ContinuationAt(std::string_view s, std::size_t at, bool bFileEnds, Evidence evidence, std::size_t& end,
                       std::vector<std::size_t>* pHeaders) {
    SegmentHeader header;
    if (at + kSegmentHeaderLength > s.size()) return bFileEnds ? Weighed::No : Weighed::More;
    if (!ReadSegmentHeader(s, at, header) || header.Type < 2) return Weighed::No;
    if (pHeaders != nullptr) pHeaders->clear();
    const bool bProper = evidence == Evidence::Proper;
    const bool bEnding = evidence == Evidence::Ending;
    std::size_t p = at;
    for (std::size_t count = 1;; ++count) {
        const std::size_t segmentEnd = p + header.Length;
        if (segmentEnd > s.size()) {
            if (!bFileEnds) return Weighed::More;
            // Cut short by the end of the file.
            end = s.size();
            return evidence == Evidence::Followed || (bProper && count >= 3) ? Weighed::Yes : Weighed::No;
        }
        const std::size_t data = header.Length - kSegmentHeaderLength;
        const char* pData = s.data() + p + kSegmentHeaderLength;
        // (Looked for only where the evidence asks.)
        const auto terminated = [&] {
            return header.Type == 3 && std::memchr(pData, kRecordTerminator, data) != nullptr;
        };
        // A last segment whose data end on the record's one terminator ends
        // the record whatever follows it (a line, or a part joined there).
        if (bEnding && header.Type == 3 && data > 0 &&
            std::memchr(pData, kRecordTerminator, data) == pData + data - 1) {
            end = segmentEnd;
            return Weighed::Yes;
        }
        if (!bFileEnds && segmentEnd + kSegmentGap + kLeaderLength + kSegmentHeaderLength > s.size())
            return Weighed::More;
        const std::size_t next = FollowingAt(s, segmentEnd, bFileEnds);
        if (next == npos) return Weighed::No;
        end = segmentEnd;
        SegmentHeader following;
        const bool bContinued =
            header.Type == 2 && next < s.size() && ReadSegmentHeader(s, next, following) && following.Type >= 2;
        if (evidence == Evidence::Followed) return Weighed::Yes;
        if (evidence == Evidence::Chained)
            return bContinued || terminated() ? Weighed::Yes : Weighed::No;
        if (bEnding && header.Type == 3) {
            // The record ends on the terminator, blanks or nothing after it
            // in the segment (digits of a record's data read as a last
            // segment reach past that record's end into what follows it).
            const void* found = std::memchr(pData, kRecordTerminator, data);
            if (found == nullptr) return Weighed::No;
            for (const char* q = static_cast<const char*>(found) + 1; q < pData + data; ++q)
                if (!IsGapOctet(*q)) return Weighed::No;
            return Weighed::Yes;
        }
        if (bContinued) {
            if (next - at > kLongestChain) return Weighed::No;
            if (pHeaders != nullptr) pHeaders->push_back(next);
            p = next;
            header = following;
            continue;
        }
        if (bEnding) return Weighed::No;
        // The chain ends here: three segments at least, the last holding a
        // record terminator or followed by what begins a record or by the
        // end of the file; or two, the last ending on a record terminator.
        const bool bEndsRecord = next == s.size() || FirstSegmentHeadAt(s, next, true) || RecordHeadAt(s, next);
        return (count >= 3 && (bEndsRecord || terminated())) ||
                       (count == 2 && header.Type == 3 && data > 0 && pData[data - 1] == kRecordTerminator)
                   ? Weighed::Yes
                   : Weighed::No;
    }
}

}  // namespace marc_file
