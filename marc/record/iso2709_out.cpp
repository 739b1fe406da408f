// ISO 2709 output: the record in memory as leader, directory, data and
// terminators, and the getters of the record as loaded.
//
// ComposeMarcRecordOut works straight from the field table: a first walk over
// the links counts the entries and octets at most needed, the second writes
// leader, directory and data into the one string it returns (the room of
// fields left out is closed up). MarcRecordOut first runs the thesis-note
// recast (marc/rules/thesis_recast.cpp); the CharacterSetOut let composes the
// record too, for its effects, without the recast. A field over 9999 octets,
// a start beyond 99999, a record over 99999, or a field or record terminator
// anywhere in a field but as its last octet, or anywhere in the leader, is
// refused with MarcRecordOutErrorText (the first field refused is named; the
// terminators are looked for once over the data laid out, by counting them). Indicators are always written as two characters; a
// leader shorter than 24 is completed from DefaultLeader.
#include <cstdint>
#include <cstring>

#include "common/runtime.h"
#include "marc/record/cursor_guard.h"
#include "marc/record/iso2709_names.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_layout.h"

namespace {

constexpr size_t kMaxFieldLength = 9999;

// The two digits of each number from 00 to 99.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A number as `width` decimal digits with leading zeros (it fits), written
// over the octets at `at`, two digits at a time.
template <int Width>
void WriteDigits(std::string& s, size_t at, size_t value) {
    char* const digits = s.data() + at;
    auto rest = static_cast<uint32_t>(value);  // at most 99999
    int i = Width;
    for (; i >= 2; i -= 2) {
        std::memcpy(digits + i - 2, kDigitPairs + 2 * (rest % 100), 2);
        rest /= 100;
    }
    if (i == 1) digits[0] = static_cast<char>('0' + rest % 10);
}

// The leader as written: one cut short completed from the default leader,
// 22-23 "00". (Out of line: the writer's own loop stays small.)
[[gnu::noinline]] std::string FixedLeader(const std::string& sLeader, const std::string& sDefault) {
    std::string sFixed = sLeader;
    if (sFixed.size() < kLeaderLength) sFixed += sDefault.substr(sFixed.size());
    if (sFixed.compare(22, 2, "00") != 0) sFixed.replace(22, std::string::npos, "00");
    return sFixed;
}

}  // namespace

std::string Utf8MarcRecordClass::MarcRecordOut() { return ComposeMarcRecordOut(true, m.MarcRecordOutErrorText); }

std::string Utf8MarcRecordClass::MarcRecordOutErrorText() const { return m.MarcRecordOutErrorText; }

std::string Utf8MarcRecordClass::ComposeMarcRecordOut(bool bReCast502, std::string& sErrorText) {
    sErrorText.clear();
    // The recast leaves the cursor where it found it.
    if (bReCast502) ReCastAll502Fields();
    if (m.FldCount < 1 || m.FldFirst < 0) return "";

    // A leader cut short (a failed load, then additions) is completed from the
    // default leader; 22-23 are always written as "00". The record's own
    // leader takes both once the record is written: a refused record keeps
    // its leader as it was.
    std::string sFixedLeader;
    const bool bFixLeader = m.Leader.size() < kLeaderLength || m.Leader.compare(22, 2, "00") != 0;
    if (bFixLeader) sFixedLeader = FixedLeader(m.Leader, m.DefaultLeader);
    const std::string& sLeader = bFixLeader ? sFixedLeader : m.Leader;
    // A terminator in the leader (a caller's leader value) would end the
    // record, or its directory, inside the leader for every reader.
    if (std::memchr(sLeader.data(), kFieldTerminator, sLeader.size()) != nullptr ||
        std::memchr(sLeader.data(), kRecordTerminator, sLeader.size()) != nullptr) {
        sErrorText = "Leader contains a field or record terminator";
        return "";
    }

    // The walk follows the links; the count bounds it even over a broken list.
    const auto walk = [this](auto&& visit) {
        int32_t visited = 0;
        for (int16_t i = m.FldFirst; i >= 0 && i < m.FldCount && visited <= m.FldCount;
             i = m.Fields[static_cast<size_t>(i)].NextField, ++visited) {
            const FieldEntry& field = m.Fields[static_cast<size_t>(i)];
            if (field.Deleted || field.Tag.size() != kTagLength) continue;
            if (!visit(field)) return;
        }
    };
    const auto liveSubfields = [](const FieldEntry& field, auto&& visit) {
        int32_t steps = 0;
        for (int16_t j = field.FirstSubfield; j >= 0 && j <= field.SubfieldTop && steps <= field.SubfieldTop;
             j = field.Subfields()[static_cast<size_t>(j)].NextSubfield, ++steps) {
            const SubfieldEntry& subfield = field.Subfields()[static_cast<size_t>(j)];
            if (!subfield.Deleted) visit(subfield);
        }
    };
    const auto controlText = [](const FieldEntry& field) -> const std::string* {
        if (field.SubfieldsPending()) return &field.PendingText();
        if (field.FirstSubfield < 0 || field.FirstSubfield > field.SubfieldTop) return nullptr;
        const SubfieldEntry& subfield = field.Subfields()[static_cast<size_t>(field.FirstSubfield)];
        return subfield.Deleted ? nullptr : &subfield.Text;
    };

    // The record is made in one buffer: leader, room for a directory entry
    // per field that may be written, then the data. A first walk counts the
    // entries and octets at most needed, so the buffer is allocated once and
    // the second walk writes into it without a test of its room.
    size_t entries = 0;
    size_t dataBound = 0;
    walk([&](const FieldEntry& field) {
        ++entries;
        if (field.IsControl) {
            const std::string* sText = controlText(field);
            dataBound += (sText ? sText->size() : 0) + 1;
        } else if (field.SubfieldsPending()) {
            dataBound += 3 + field.PendingText().size();
        } else {
            dataBound += 3;
            liveSubfields(field, [&](const SubfieldEntry& subfield) {
                dataBound += 1 + subfield.Code.size() + subfield.Text.size();
            });
        }
        return true;
    });
    const size_t leaderLength = sLeader.size();
    const size_t dataStart = leaderLength + entries * kEntryLength + 1;
    std::string sRecord(dataStart + dataBound + 1, '\0');
    char* const buffer = sRecord.data();
    std::memcpy(buffer, sLeader.data(), leaderLength);
    buffer[dataStart - 1] = kFieldTerminator;
    size_t end = dataStart;
    const auto put = [&](const std::string& s) {
        std::memcpy(buffer + end, s.data(), s.size());
        end += s.size();
    };
    size_t written = 0;
    size_t laid = 0;                        // fields laid out, the one refused among them
    const FieldEntry* pRefused = nullptr;  // the field refused, if one was

    {
        // On every way out of the walk, back to the remembered field, its
        // subfield cursor on its first subfield. The guard holds the walk
        // alone: what follows moves no cursor, and no text is in flight
        // while the guard puts the cursor back. The walk reads the table: it
        // runs no find and no yield, and changes no search.
        const CursorGuard guard(*this, CursorGuard::Scope::Field, false);
        walk([&](const FieldEntry& field) {
            const size_t start = end;
            if (field.IsControl) {
                if (const std::string* sText = controlText(field)) put(*sText);
            } else {
                // Indicators that are not two characters (an insertion keeps empty
                // ones) are padded with blanks, so the first subfield stays one.
                const std::string& sInd = field.Indicators;
                buffer[end++] = sInd.size() > 0 ? sInd[0] : ' ';
                buffer[end++] = sInd.size() > 1 ? sInd[1] : ' ';
                const size_t textStart = end;
                // Slots still to be filled from the loaded text are that
                // text, every subfield live and in slot order.
                if (field.SubfieldsPending()) put(field.PendingText());
                else liveSubfields(field, [&](const SubfieldEntry& subfield) {
                    buffer[end++] = kSubfieldDelimiter;
                    if (subfield.Code.size() == 1) buffer[end++] = subfield.Code[0];
                    else put(subfield.Code);
                    put(subfield.Text);
                });
                // A field without a live subfield is left out.
                if (end == textStart) end = start;
            }
            if (end == start) return true;

            if (buffer[end - 1] != kFieldTerminator) buffer[end++] = kFieldTerminator;
            const size_t length = end - start;
            const size_t position = start - dataStart;
            // (A terminator inside the field is looked for once the walk ends.)
            ++laid;
            if (length > kMaxFieldLength) {
                sErrorText = "Field " + field.Tag + " is longer than 9999 characters";
            } else if (position > kLargestNumber) {
                sErrorText = "Field " + field.Tag + " starts beyond position 99999";
            } else {
                const size_t at = leaderLength + written * kEntryLength;
                std::memcpy(buffer + at, field.Tag.data(), kTagLength);
                WriteDigits<kFieldLengthWidth>(sRecord, at + kFieldLengthAt, length);
                WriteDigits<kNumberWidth>(sRecord, at + kFieldStartAt, position);
                ++written;
            }
            if (!sErrorText.empty()) pRefused = &field;
            return sErrorText.empty();
        });
    }
    // A terminator inside a field would end it early for every reader. Each
    // field laid out ends on one field terminator: where the data holds no
    // more than those and no record terminator, no field holds one inside;
    // else the first field that does is named, before any other refusal of
    // a field after it.
    if (iso2709::CountOf(std::string_view(buffer + dataStart, end - dataStart), kFieldTerminator) != laid ||
        std::memchr(buffer + dataStart, kRecordTerminator, end - dataStart) != nullptr) {
        // The fields lie one after the other: those written as their
        // directory entries say, then the one refused.
        size_t from = dataStart;
        for (size_t k = 0; k <= written; ++k) {
            if (k == written && pRefused == nullptr) break;
            const char* const entry = buffer + leaderLength + k * kEntryLength;
            size_t length = end - from;
            static_assert(kFieldLengthWidth == 4);
            if (k < written) iso2709::FourDigits(entry + kFieldLengthAt, length);
            const char* const first = buffer + from;
            if (std::memchr(first, kFieldTerminator, length - 1) != nullptr ||
                std::memchr(first, kRecordTerminator, length - 1) != nullptr) {
                sErrorText = "Field " + (k < written ? std::string(entry, kTagLength) : pRefused->Tag) +
                             " contains a field or record terminator";
                break;
            }
            from += length;
        }
    }
    sRecord.resize(end);
    if (!sErrorText.empty()) return "";

    // Fields left out leave room in the directory that is closed up.
    const size_t base = leaderLength + written * kEntryLength + 1;
    if (written < entries) sRecord.erase(base - 1, (entries - written) * kEntryLength);

    if (m.RecordIsUtf8 && !m.Utf8AlifVariant.empty()) {
        // U+02BE is written as U+02BC; both are two octets.
        const std::string& sVariant = m.Utf8AlifVariant;
        for (size_t p = sRecord.find(sVariant, base); p != std::string::npos;
             p = sRecord.find(sVariant, p + sVariant.size()))
            sRecord.replace(p, sVariant.size(), m.Utf8Alif);
    }

    sRecord += kRecordTerminator;
    if (sRecord.size() > kLargestNumber) {
        sErrorText = "Record is longer than 99999 characters";
        return "";
    }
    WriteDigits<kNumberWidth>(sRecord, kBaseAddressAt, base);
    WriteDigits<kNumberWidth>(sRecord, 0, sRecord.size());
    if (bFixLeader) m.Leader.swap(sFixedLeader);
    return sRecord;
}

std::string Utf8MarcRecordClass::Directory() const { return m.Directory; }

std::string Utf8MarcRecordClass::FldDirectory() const {
    if (m.FldPointer < 0 || m.FldPointer >= m.FldCount) return "";
    return m.Fields[static_cast<size_t>(m.FldPointer)].DirectoryEntry;
}

int16_t Utf8MarcRecordClass::Fld008Length() const { return m.Fld008Length; }
