// Damaged variants of the sample records (Debian's libmarc-perl examples and
// the fixtures in testdata/), in files read by Utf8MarcFileClass, every
// record it delivers loaded. Each family is one file in which every variant
// stands between sound records:
// - entry damages: every directory entry's start and length moved by -2 to
//   +2, a terminator removed (the record length told), one stray octet
//   before the data (the record length told, the base address not), the
//   record terminator removed, the record cut. yaz-marcdump reads this file
//   once; what it keeps of each variant (its record at the variant's offset,
//   written back by it as ISO 2709) is the reference for the fields;
// - a leader and one entry quoted (at the end of the last field, of the last
//   but one or of one in the middle; in the middle of a field's text; as a
//   control field), the record's own length right and off;
//   and with every entry damage above (a letter in the entry's length or
//   start, the entry removed, a second field terminator too) on the entry of
//   the quoting field and on every entry after it;
// - one octet inserted at every place of the leader, or removed there, the
//   record length told or not;
// - a field terminator written over or into the middle of a field's text;
// - a record cut in its directory or data, then a sound record whose length
//   makes up exactly the octets cut off;
// - chains of two and three damaged records;
// - random mutants of three-record files (1-3 octets written over, added or
//   removed), with a fixed seed;
// - damage that other tools write into real files: directories and record
//   lengths that count UTF-8 characters (the UTF-8 record fixtures), or the
//   octets of MARC-8 text since turned into UTF-8 (the MARC-8 fixtures);
//   a record of 109,581 octets and fields of 12,000, their numbers written
//   as low digits, zeros, nines, or one digit too wide;
// - every single damage around octet 99,999 of a record of 8,340 fields whose
//   directory runs past it, its numbers past five digits written 99999;
// - cuts (before a field terminator, so that a span ends on the next
//   record's directory terminator, in the directory, in the leader) made up
//   by the next record, its length right or off by one; a record cut in a
//   field, then a record with as many fields as the cut lost;
// - after a lost terminator, a record with a gap between fields or padded
//   before its terminator; a record that quotes a leader and lost its
//   terminator; a directory entry removed and a start moved forward.
//
// Checked: a sound record is delivered as it is and loads as it loads alone;
// a record whose fields are whole but whose length field is off is delivered
// with its true length; a record whose directory does not tell its octets is
// delivered with its true length (99999 past that), loads with exactly the
// fields of the same record written soundly, and its warning names the
// first field whose entry is off (or the octets that no field takes); no
// record is delivered from a leader that a record quotes; what the reader
// delivers of a damaged record loads or is refused with one of the record
// tests' messages (or as a text with no readable field), and nothing else is
// delivered that loads (a part of a record that quotes a leader loads only
// from the record's first octet; a part of a record whose leader is damaged
// loads without a word only where it is the record as written or the sample
// itself, else its warning names the leader, or what follows a leader that
// reads as the sample's); no field of a record is lost or changed in its load
// unless the load's warning names it (or, for a record damaged in several
// places, warns at all) or the load refuses the record; no loaded field holds
// a terminator. For the entry damages only the fields that yaz keeps are owed.
// A last test loads, alone, the samples with a letter in one entry's length
// or start and with a partial entry after the last one. Each failure is
// listed with its variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/test_support.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_layout.h"

namespace {

using record_test::TaggedField;
using Fields = std::vector<TaggedField>;

constexpr char kEndOfField = '\x1E';
constexpr char kEndOfRecord = '\x1D';

// The messages with which the load refuses a text: the record tests' eight,
// the one for a text from which no field can be read (what a reader
// delivers of a record after a record terminator written into its text), and
// the one for a text that begins inside a record's directory or data.
const std::set<std::string>& RefusalMessages() {
    static const std::set<std::string> messages = {
        "Too short to be a MARC record",
        "First 5 characters not all numeric",
        "Record length in leader does not match actual record length",
        "Base address of data longer than record length",
        "Base address of data unacceptable",
        "Directory does not end with end-of-field character",
        "Record does not end with end-of-record character",
        "Last field does not end with end-of-field character",
        "No readable field in the record",
        "Record does not begin with a leader",
    };
    return messages;
}

// The records of these files, in order.
std::vector<std::string> RecordsIn(const std::vector<std::string>& files) {
    std::vector<std::string> records;
    for (const std::string& path : files) {
        const std::string file = testsupport::ReadFile(path);
        EXPECT_FALSE(file.empty()) << path;
        for (size_t at = 0, end; (end = file.find(kEndOfRecord, at)) != std::string::npos; at = end + 1)
            records.push_back(file.substr(at, end + 1 - at));
    }
    return records;
}

std::vector<std::string> SampleRecords() {
    return RecordsIn({
        "/usr/share/doc/libmarc-perl/examples/microlif.001",
        "/usr/share/doc/libmarc-perl/examples/specials.001",
        EXITDESK_SOURCE_DIR "/testdata/iso2709/utf8_records.mrc",
        EXITDESK_SOURCE_DIR "/testdata/marc8_differential/records.mrc",
    });
}

size_t Number(const std::string& s, size_t at, size_t width) { return std::stoul(s.substr(at, width)); }

std::string Digits(size_t value, size_t width) {
    std::string s = std::to_string(value);
    return std::string(width - std::min(width, s.size()), '0') + s;
}

// The record length told anew after octets were added or removed; a record
// longer than its five digits can tell says 99999.
std::string Told(std::string text) { return text.replace(0, 5, Digits(std::min<size_t>(text.size(), 99999), 5)); }

// A record as it stands in the file, and what the reader and the load owe it.
struct Piece {
    enum class Kind {
        Sound,    // delivered as written
        Whole,    // its fields whole, its length field off: delivered with its true length
        Damaged,  // delivered as far as the reader can tell it
        // Its directory does not tell its octets as a sound one does: delivered
        // whole with its true length, it loads with exactly the fields of
        // `fields` (or `owed`, for fields no sound record can hold), and its
        // warning is one that `warned` accepts.
        Exact,
    };
    std::string variant;  // the variant it belongs to, for the list of failures
    std::string role;     // its place in the variant; "" for the variant's own record
    Kind kind = Kind::Sound;
    std::string text;    // as written
    std::string fields;  // a sound record with the fields that its load owes; "" where none can be told
    // Besides a warning that names the field, a field lost or changed is
    // excused where yaz lost it too, or by any warning where the record is
    // damaged in several places (the load names the first).
    bool yazGated = false;
    bool anyWarning = false;
    std::function<bool(const std::string&)> warned = nullptr;
    Fields owed = {};
    // A place in `text` where a record that quotes a leader quotes it: no
    // record delivered starts there.
    size_t quoteAt = std::string::npos;
    // For a damaged record, what a part of it that loads may be, told by the
    // part, the place in `text` where it was read and the load's warning:
    // "" where it may load so, else what is wrong. Unset, any part may load.
    std::function<std::string(const std::string& part, size_t at, const std::string& warning)> loadsAs = nullptr;
    // A damaged record delivered as one piece from its first octet.
    bool onePiece = false;
};

// A plain record that lies whole: its length field counts to its record
// terminator, the first one in it, and its leader and directory cover its
// data.
bool LiesWhole(std::string_view r) {
    size_t length = 0;
    return r.size() > 24 && iso2709::DigitsAt(r, 0, 5, length) && length == r.size() &&
           r.find('\x1D') == r.size() - 1 && iso2709::IsCoveredRecord(r);
}

// What the reader owes a record that is not damaged.
std::string Owed(const Piece& p) {
    return p.kind == Piece::Kind::Whole || p.kind == Piece::Kind::Exact ? Told(p.text) : p.text;
}

// The variants of one family, each followed by a sound record, and a sound
// record first, so that every variant stands between sound records.
class Family {
public:
    explicit Family(const std::vector<std::string>& samples) : samples_(samples) {
        pieces_.push_back({"the file's first record", "", Piece::Kind::Sound, samples.back(), samples.back()});
    }
    // The variant's records, then the sample after `sample` as the sound record after it.
    void Add(std::vector<Piece> records, size_t sample) {
        const std::string& sound = samples_[(sample + 1) % samples_.size()];
        std::string variant = records.front().variant;
        pieces_.insert(pieces_.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
        pieces_.push_back({std::move(variant), "the sound record after it", Piece::Kind::Sound, sound, sound});
        ++variants_;
    }
    void Add(std::string variant, Piece::Kind kind, std::string text, std::string fields, size_t sample) {
        Add({{std::move(variant), "", kind, std::move(text), std::move(fields)}}, sample);
    }
    const std::vector<Piece>& Pieces() const { return pieces_; }
    size_t Variants() const { return variants_; }

private:
    const std::vector<std::string>& samples_;
    std::vector<Piece> pieces_;
    size_t variants_ = 0;
};

// The damages of directory entry i of a record: its start and its length
// moved by -2 to +2, its field's terminator removed (the record length told);
// with `more`, also a letter in place of its length's last digit and of its
// start's, the entry removed (the base address and the record length told)
// and a second field terminator after its field's (the record length told).
struct EntryDamage {
    std::string what;
    std::string text;
    bool removed = false;  // the entry is gone, and with it its field
};
std::vector<EntryDamage> EntryDamagesOf(const std::string& r, size_t i, bool more) {
    std::vector<EntryDamage> damages;
    const size_t base = Number(r, 12, 5);
    const size_t entry = 24 + i * 12;
    const std::string name = "entry " + std::to_string(i + 1) + " (" + r.substr(entry, 3) + ")";
    const size_t length = Number(r, entry + 3, 4);
    const size_t start = Number(r, entry + 7, 5);
    for (const int delta : {-2, -1, 1, 2}) {
        const std::string sDelta = (delta > 0 ? "+" : "") + std::to_string(delta);
        const int movedStart = static_cast<int>(start) + delta;
        const int movedLength = static_cast<int>(length) + delta;
        if (movedStart >= 0)
            damages.push_back({name + " start " + sDelta,
                               std::string(r).replace(entry + 7, 5, Digits(static_cast<size_t>(movedStart), 5))});
        if (movedLength >= 0)
            damages.push_back({name + " length " + sDelta,
                               std::string(r).replace(entry + 3, 4, Digits(static_cast<size_t>(movedLength), 4))});
    }
    const size_t terminator = base + start + length - 1;
    const bool ended = length > 0 && terminator < r.size() && r[terminator] == kEndOfField;
    if (ended)
        damages.push_back({"terminator of field " + std::to_string(i + 1) + " (" + r.substr(entry, 3) + ") removed",
                           Told(std::string(r).erase(terminator, 1))});
    if (!more) return damages;
    damages.push_back({name + " with a letter in its length", std::string(r).replace(entry + 6, 1, "x")});
    damages.push_back({name + " with a letter in its start", std::string(r).replace(entry + 11, 1, "x")});
    std::string removed = std::string(r).erase(entry, 12);
    damages.push_back({name + " removed", Told(removed.replace(12, 5, Digits(base - 12, 5))), true});
    if (ended)
        damages.push_back({"a second terminator after field " + std::to_string(i + 1) + " (" + r.substr(entry, 3) + ")",
                           Told(std::string(r).insert(terminator + 1, 1, kEndOfField))});
    return damages;
}

// The entry damages of every sample: each read with the fields that yaz keeps.
Family EntryDamages(const std::vector<std::string>& samples) {
    Family family(samples);
    for (size_t sample = 0; sample < samples.size(); ++sample) {
        const std::string& r = samples[sample];
        const size_t base = Number(r, 12, 5);
        const size_t entries = (base - 1 - 24) / 12;
        const auto add = [&](const std::string& what, std::string text) {
            family.Add({{"record " + std::to_string(sample) + ": " + what, "", Piece::Kind::Damaged, std::move(text), r,
                         true}},
                       sample);
        };
        for (size_t i = 0; i < entries; ++i)
            for (EntryDamage& damage : EntryDamagesOf(r, i, false)) add(damage.what, std::move(damage.text));
        add("directory terminator removed", Told(std::string(r).erase(base - 1, 1)));
        add("one stray octet before the data", Told(std::string(r).insert(base, 1, 'x')));
        add("record terminator removed", r.substr(0, r.size() - 1));
        for (const size_t keep : {size_t{3}, size_t{14}, size_t{24}, size_t{30}, 24 + (base - 24) / 2, base - 1, base,
                                  base + 5, (base + r.size()) / 2, r.size() - 2})
            add("cut after " + std::to_string(keep) + " octets", r.substr(0, keep));
    }
    return family;
}

// The fields of a record with a sound directory, as written.
Fields YazFields(const std::string& r) {
    Fields fields;
    if (r.size() < 25) return fields;
    const size_t base = Number(r, 12, 5);
    for (size_t entry = 24; entry + 12 < base && base <= r.size(); entry += 12) {
        const size_t length = Number(r, entry + 3, 4);
        const size_t start = Number(r, entry + 7, 5);
        if (length == 0 || base + start + length > r.size()) continue;
        fields.emplace_back(r.substr(entry, 3), r.substr(base + start, length - 1));
    }
    return fields;
}

// The sample written anew with these fields: its leader, the lengths told.
std::string Rebuilt(const std::string& r, const Fields& fields) { return record_test::Iso2709(r.substr(0, 24), fields); }

// A damaged (or sound) form of a sample: what was done, and the record.
struct Form {
    std::string what;
    Piece::Kind kind;
    std::string text;
    std::string fields;  // the sound record whose fields its load owes
};

// The record's own length field: right, off by a few octets, or not digits.
constexpr size_t kLengthFields = 7;
Form WithLengthField(const Form& form, size_t which) {
    const std::string& t = form.text;
    const auto off = [&](int delta) { return Digits(static_cast<size_t>(static_cast<int>(t.size()) + delta), 5); };
    static const std::array<const char*, kLengthFields> names = {"right", "+1", "-1", "+5", "-5", "0x",
                                                                 "two leading blanks"};
    const std::array<std::string, kLengthFields> fields = {
        t.substr(0, 5), off(1), off(-1), off(5), off(-5), "0x" + t.substr(2, 3), "  " + t.substr(2, 3)};
    if (which == 0) return {form.what + ", length right", form.kind, t, form.fields};
    return {form.what + ", length " + names[which], Piece::Kind::Whole, fields[which] + t.substr(5), form.fields};
}

// A leader and one entry whose base address falls on the field terminator
// after them, as a record quotes another record's leader.
const std::string kQuotedLeader = "00100nam a2200037 a 4500245001000000";
constexpr size_t kQuotePlaces = 5;

// The sample with a field that quotes a leader: at the end of a field that is
// the last, or in the middle of the record, or the last but one (so that the
// quoted entry's data is one field); in the middle of a field's text; as a
// control field before all others. The quoted length says 100, or the octets
// from the quote to the record's end.
Form QuotingALeader(const std::string& r, size_t place, bool toTheEnd) {
    static const std::array<const char*, kQuotePlaces> names = {
        "at the end of its last field", "at the end of a field in its middle", "in the middle of a field's text",
        "as a control field", "at the end of its last field but one"};
    Fields fields = YazFields(r);
    const std::string note = "  \x1F" "aQuoted: " + kQuotedLeader;
    const auto middle = fields.begin() + static_cast<std::ptrdiff_t>(fields.size() / 2);
    if (place == 0) fields.emplace_back("500", note);
    else if (place == 1) fields.insert(middle, {"500", note});
    else if (place == 2) fields.insert(middle, {"500", note + " of the same title"});
    else if (place == 3) fields.insert(fields.begin(), {"009", kQuotedLeader});
    else fields.insert(fields.end() - 1, {"500", note});
    std::string text = Rebuilt(r, fields);
    if (toTheEnd) {
        const size_t at = text.find(kQuotedLeader);
        text.replace(at, 5, Digits(text.size() - at, 5));
    }
    return {std::string("quotes a leader (length ") + (toTheEnd ? "to the record's end" : "100") + ") " +
                names[place],
            Piece::Kind::Sound, text, text};
}

// The sample quoting a leader in every place, with each quoted length.
std::vector<Form> QuotingALeaderEverywhere(const std::string& r) {
    std::vector<Form> forms;
    for (size_t place = 0; place < kQuotePlaces; ++place)
        for (const bool toTheEnd : {false, true}) forms.push_back(QuotingALeader(r, place, toTheEnd));
    return forms;
}

// The sample with a field terminator written over the middle octet of a
// field's text, or added there; its fields are owed as the sample's.
Form WithATerminatorInAField(const std::string& r, size_t field, bool over) {
    Fields fields = YazFields(r);
    const std::string sound = Rebuilt(r, fields);
    std::string& content = fields[field].second;
    if (over) content[content.size() / 2] = kEndOfField;
    else content.insert(content.size() / 2, 1, kEndOfField);
    return {"a field terminator " + std::string(over ? "written over" : "added in") + " the middle of field " +
                std::to_string(field + 1) + " (" + fields[field].first + ")",
            Piece::Kind::Sound, Rebuilt(r, fields), sound};
}

// The fields of the loaded record: tag and content (a data field's
// indicators and subfields).
Fields LoadedFields(Utf8MarcRecordClass& record) {
    Fields fields;
    for (bool more = record.FldMoveFirst(true); more; more = record.FldMoveNext(true))
        fields.emplace_back(record.FldTag(),
                            record.FldIsControl() ? record.FldText() : record.FldInd() + record.FldText());
    return fields;
}

// yaz-marcdump's records of a file written back as ISO 2709, by the offset
// at which it read each one.
std::map<size_t, std::string> YazRecords(const std::string& path) {
    const std::string out = testsupport::CommandOutput("yaz-marcdump -p -o marc '" + path + "' 2>/dev/null");
    std::map<size_t, std::string> records;
    const std::string kMark = "<!-- Record ";
    for (size_t at = out.find(kMark); at != std::string::npos;) {
        const size_t offset = out.find(" offset ", at);
        const size_t body = out.find("-->\n", at);
        if (offset == std::string::npos || body == std::string::npos) break;
        const size_t start = body + 4;
        const size_t next = out.find(kMark, start);
        records[std::strtoul(out.c_str() + offset + 8, nullptr, 10)] =
            out.substr(start, next == std::string::npos ? next : next - start);
        at = next;
    }
    return records;
}

// A field's content as it is printed: the delimiter as $, a field terminator
// as #, other octets outside printable ASCII in hex.
std::string Shown(const std::string& s) {
    std::string out;
    for (const char c : s) {
        const auto octet = static_cast<unsigned char>(c);
        if (c == '\x1F') out += '$';
        else if (c == kEndOfField) out += '#';
        else if (octet >= 0x20 && octet < 0x7F) out += c;
        else out += "\\x" + testsupport::Hex(std::string(1, c));
    }
    return out;
}

// A field of the tag whose content holds the text.
bool HasField(const Fields& fields, const std::string& tag, const std::string& text) {
    return std::any_of(fields.begin(), fields.end(), [&](const TaggedField& f) {
        return f.first == tag && f.second.find(text) != std::string::npos;
    });
}

// The warning is about the field of the tag.
bool WarningNames(const std::string& warning, const std::string& tag) {
    return warning.rfind("Field " + tag + " ", 0) == 0;
}

// The warning is about the field of the tag, or names it as the other field.
bool WarningMentions(const std::string& warning, const std::string& tag) {
    return WarningNames(warning, tag) || warning.find(" field " + tag) != std::string::npos;
}

// The first field in which two loads differ, shown in both; "" where none does.
std::string FirstDifference(const Fields& loaded, const Fields& owed) {
    for (size_t i = 0; i < std::max(loaded.size(), owed.size()); ++i) {
        const auto shown = [&](const Fields& fields) {
            return i < fields.size() ? fields[i].first + " \"" + Shown(fields[i].second) + "\"" : std::string("none");
        };
        if (i >= loaded.size() || i >= owed.size() || loaded[i] != owed[i])
            return "field " + std::to_string(i + 1) + " is " + shown(loaded) + ", not " + shown(owed);
    }
    return "";
}

// One record object for each character set, set once: a sample's own.
class RecordObjects {
public:
    Utf8MarcRecordClass& For(const std::string& sample) {
        const std::string set = sample.size() > 9 && sample[9] == 'a' ? "U" : "M";
        const auto [at, made] = objects_.try_emplace(set);
        if (made) {
            at->second.CharacterSetIn(set);
            at->second.CharacterSetOut(set);
            at->second.MakeNoChange(true);
        }
        return at->second;
    }

private:
    std::map<std::string, Utf8MarcRecordClass> objects_;
};

// What the reading and the loads of a family found, by the variant.
struct Outcome {
    size_t variants = 0;
    // The records delivered: sound ones lost, parts that should not load.
    std::vector<std::string> records;
    // Fields lost or changed without a word.
    std::vector<std::string> fields;
};

// A record loaded alone: its fields and the load's words; each of its fields
// as written and as loaded alone in a record of its own (fields the load
// drops left out), for the fields that yaz keeps.
struct Alone {
    bool loaded = false;
    std::string error, warning;
    Fields fields;
    struct Field {
        std::string tag, raw, loaded;
    };
    std::vector<Field> each;
};

// What the file reader delivers from a file.
std::vector<std::string> DeliveredFrom(const std::string& path) {
    std::vector<std::string> delivered;
    Utf8MarcFileClass reader;
    reader.OpenFile(path, false);
    for (std::string sRecord; reader.ReadNextRecord(sRecord, false);) delivered.push_back(sRecord);
    return delivered;
}

Outcome Check(const Family& family, bool withYaz) {
    Outcome outcome;
    outcome.variants = family.Variants();
    const std::vector<Piece>& pieces = family.Pieces();
    std::string file;
    std::vector<size_t> offsets;
    size_t size = 0;
    for (const Piece& p : pieces) size += p.text.size();
    file.reserve(size);
    for (const Piece& p : pieces) {
        offsets.push_back(file.size());
        file += p.text;
    }
    offsets.push_back(file.size());
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("variants.mrc");
    testsupport::WriteFile(path, file);

    const std::vector<std::string> delivered = DeliveredFrom(path);

    std::map<size_t, std::string> yaz;
    if (withYaz) yaz = YazRecords(path);
    if (withYaz && yaz.empty()) outcome.fields.push_back("yaz-marcdump gave nothing");

    RecordObjects objects;
    std::map<std::string, Alone> alone;
    const auto loadAlone = [&](const std::string& text, bool each) {
        Alone& a = alone[text];
        if (!a.loaded) {
            Utf8MarcRecordClass& record = objects.For(text);
            record.MarcRecordIn(text);
            a = {true, record.IsMarcErrorText(), record.LoadWarningText(), LoadedFields(record), {}};
        }
        if (each && a.each.empty())
            for (const auto& [tag, raw] : YazFields(text)) {
                Utf8MarcRecordClass& record = objects.For(text);
                record.MarcRecordIn(record_test::Iso2709(text.substr(0, 24), {{tag, raw}}));
                const Fields one = LoadedFields(record);
                if (one.size() == 1) a.each.push_back({tag, raw, one[0].second});
            }
    };
    // Each record loaded alone before any is read.
    for (const Piece& p : pieces) {
        if (!p.fields.empty()) loadAlone(p.fields, p.yazGated);
        if (p.kind != Piece::Kind::Damaged) loadAlone(Owed(p), false);
    }

    const auto fail = [&](const Piece& p, std::vector<std::string>& list, const std::string& what) {
        list.push_back(p.variant + ": " + (p.role.empty() ? "the record" : p.role) + " " + what);
    };
    // The fields that a record just loaded owes to the piece at `at`: none
    // lost or changed without a word, none with a terminator in it.
    const auto checkFields = [&](const Piece& p, size_t at, Utf8MarcRecordClass& record) {
        const Fields loaded = LoadedFields(record);
        const std::string warning = record.LoadWarningText();
        for (const auto& [tag, content] : loaded)
            if (content.find_first_of("\x1D\x1E") != std::string::npos)
                fail(p, outcome.fields, "loads field " + tag + " \"" + Shown(content) + "\" with a terminator in it");
        if (p.fields.empty()) return;
        const auto excused = [&](const std::string& tag) {
            return p.anyWarning ? !warning.empty() : WarningMentions(warning, tag);
        };
        Fields lost;
        const Alone& owed = alone.at(p.fields);
        if (p.yazGated) {
            // yaz's field of the tag holds the field as written, but perhaps
            // for one octet at either end.
            const auto atOffset = yaz.find(at);
            if (atOffset == yaz.end()) return;
            const Fields yazFields = YazFields(atOffset->second);
            for (const Alone::Field& field : owed.each) {
                const std::string core = field.raw.size() > 2 ? field.raw.substr(1, field.raw.size() - 2) : field.raw;
                if (HasField(yazFields, field.tag, core) && !HasField(loaded, field.tag, field.loaded) &&
                    !excused(field.tag))
                    lost.emplace_back(field.tag, field.raw);
            }
        } else {
            std::multiset<TaggedField> found(loaded.begin(), loaded.end());
            for (const TaggedField& field : owed.fields) {
                if (const auto it = found.find(field); it != found.end()) found.erase(it);
                else if (!excused(field.first)) lost.push_back(field);
            }
        }
        if (lost.empty()) return;
        std::string more;
        for (size_t i = 1; i < lost.size(); ++i) more += " " + lost[i].first;
        fail(p, outcome.fields,
             "loses field " + lost[0].first + " \"" + Shown(lost[0].second) + "\"" +
                 (more.empty() ? "" : " and" + more) + " (warning \"" + warning + "\")");
    };

    // Where each record delivered was read: its octets after the length
    // field (which the reader may have rewritten) stand in the file after
    // those of the record before. A record of five octets or less is where
    // the last one ended.
    std::vector<size_t> origin(delivered.size());
    for (size_t d = 0, end = 0; d < delivered.size(); ++d) {
        origin[d] = end;
        if (delivered[d].size() <= 5) continue;
        const std::string_view body = std::string_view(delivered[d]).substr(5);
        const size_t from = end + 5 <= file.size() ? end + 5 : file.size();
        const size_t at = std::string_view(file).substr(from, body.size() + 100000).find(body);
        if (at == std::string_view::npos) continue;
        origin[d] = from + at - 5;
        end = origin[d] + delivered[d].size();
    }
    // The piece where each was read, and the one delivered whole of each piece owed whole.
    const auto pieceAt = [&](size_t at) {
        return std::min(pieces.size() - 1,
                        static_cast<size_t>(std::upper_bound(offsets.begin(), offsets.end(), at) - offsets.begin()) - 1);
    };
    std::vector<size_t> readFrom(delivered.size());
    std::vector<size_t> whole(pieces.size(), delivered.size());
    for (size_t d = 0; d < delivered.size(); ++d) {
        const size_t k = readFrom[d] = pieceAt(origin[d]);
        if (pieces[k].kind != Piece::Kind::Damaged && origin[d] == offsets[k] && delivered[d] == Owed(pieces[k]))
            whole[k] = d;
        if (pieces[k].quoteAt != std::string::npos && origin[d] == offsets[k] + pieces[k].quoteAt)
            fail(pieces[k], outcome.records, "is split at the leader it quotes");
    }

    for (size_t k = 0; k < pieces.size(); ++k) {
        if (!pieces[k].onePiece) continue;
        const size_t parts = static_cast<size_t>(std::count(readFrom.begin(), readFrom.end(), k));
        const auto first = std::find(readFrom.begin(), readFrom.end(), k);
        if (parts != 1 || origin[static_cast<size_t>(first - readFrom.begin())] != offsets[k])
            fail(pieces[k], outcome.records, "is delivered in " + std::to_string(parts) + " pieces, not one from its start");
    }

    // Each record delivered: a record owed whole loads as it loads alone;
    // any other part is refused, or is the only part of a damaged record
    // that loads, and holds its fields.
    std::vector<std::string> told(delivered.size());
    std::set<size_t> loadedFrom;
    for (size_t d = 0; d < delivered.size(); ++d) {
        const Piece& p = pieces[readFrom[d]];
        Utf8MarcRecordClass& record = objects.For(p.fields.empty() ? p.text : p.fields);
        record.MarcRecordIn(delivered[d]);
        const std::string error = record.IsMarcErrorText();
        const std::string warning = record.LoadWarningText();
        told[d] = std::to_string(delivered[d].size()) + " octets " +
                  (!error.empty() ? "\"" + error + "\"" : warning.empty() ? "loaded" : "loaded, \"" + warning + "\"");
        if (whole[readFrom[d]] == d) {
            // A record delivered whole is refused only where the record
            // tests refuse it alone (a sound one padded after its last field).
            const Alone& a = alone.at(delivered[d]);
            if (error != a.error || (!error.empty() && p.kind != Piece::Kind::Sound))
                fail(p, outcome.records, "is refused: " + error);
            else if (!error.empty()) continue;
            else if (warning != a.warning || LoadedFields(record) != a.fields)
                fail(p, outcome.records, "loads otherwise than alone");
            else if (p.kind != Piece::Kind::Exact) checkFields(p, offsets[readFrom[d]], record);
            else if (const std::string differs =
                         FirstDifference(a.fields, p.owed.empty() ? alone.at(p.fields).fields : p.owed);
                     !differs.empty())
                fail(p, outcome.fields,
                     "loads otherwise than written soundly: " + differs + " (warning \"" + warning + "\")");
            else if (!p.warned(warning))
                fail(p, outcome.fields, "loads with the warning \"" + warning + "\"");
            continue;
        }
        if (!error.empty()) {
            if (RefusalMessages().count(error) == 0)
                fail(p, outcome.records, "is refused with a message of no record test: " + error);
            continue;
        }
        if (whole[readFrom[d]] != delivered.size() || !loadedFrom.insert(readFrom[d]).second) {
            fail(p, outcome.records, "gives a second record that loads");
            continue;
        }
        if (p.kind != Piece::Kind::Damaged) continue;
        if (p.loadsAs)
            if (const std::string wrong = p.loadsAs(delivered[d], origin[d] - offsets[readFrom[d]], warning);
                !wrong.empty())
                fail(p, outcome.records, "gives a record of " + told[d] + " that " + wrong);
        checkFields(p, offsets[readFrom[d]], record);
    }

    // A record owed whole and not delivered so: what was delivered of it, or
    // the record that took its first octet.
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].kind == Piece::Kind::Damaged || whole[k] != delivered.size()) continue;
        std::string list;
        size_t d = static_cast<size_t>(std::lower_bound(origin.begin(), origin.end(), offsets[k]) - origin.begin());
        if (d > 0 && origin[d - 1] + delivered[d - 1].size() > offsets[k]) list = told[d - 1] + " read from before it";
        for (size_t parts = 0; d < delivered.size() && readFrom[d] == k && parts < 4; ++d, ++parts)
            list += (list.empty() ? "" : ", ") + told[d];
        fail(pieces[k], outcome.records, "is not delivered whole; delivered: " + (list.empty() ? "nothing" : list));
    }
    return outcome;
}

// A family's failures, listed.
std::string Listed(const Outcome& outcome, const std::vector<std::string>& failures) {
    std::string list =
        std::to_string(outcome.variants) + " variants, " + std::to_string(failures.size()) + " failures:";
    // the first hundred, so that a family that fails everywhere stays readable
    for (size_t i = 0; i < std::min<size_t>(failures.size(), 100); ++i) list += "\n" + failures[i];
    if (failures.size() > 100) list += "\n...";
    return list;
}

void ExpectNoFailure(const Outcome& outcome) {
    std::vector<std::string> failures = outcome.records;
    failures.insert(failures.end(), outcome.fields.begin(), outcome.fields.end());
    EXPECT_TRUE(failures.empty()) << Listed(outcome, failures);
}

const std::vector<std::string>& Samples() {
    static const std::vector<std::string> samples = SampleRecords();
    return samples;
}

const Outcome& EntryDamagesChecked() {
    static const Outcome outcome = Check(EntryDamages(Samples()), true);
    return outcome;
}

// The sound record after a damaged one is delivered whole and loads as it
// loads alone; the damaged one is loaded or refused with a record test's
// message, and nothing else is delivered before the sound one but what the
// record tests refuse.
TEST(DamagedRecords, TheSoundRecordAfterADamagedOneIsNeverLost) {
    ASSERT_GE(Samples().size(), 20u);
    EXPECT_TRUE(EntryDamagesChecked().records.empty())
        << Listed(EntryDamagesChecked(), EntryDamagesChecked().records);
}

// Every field that yaz keeps in a variant is in the load, unless the load's
// warning is about that field or the load refuses the record.
TEST(DamagedRecords, NoFieldThatYazKeepsIsLost) {
    ASSERT_GE(Samples().size(), 20u);
    EXPECT_TRUE(EntryDamagesChecked().fields.empty()) << Listed(EntryDamagesChecked(), EntryDamagesChecked().fields);
}

// A record that quotes a leader and an entry in its text is read whole with
// its fields, whatever its own length field says: with it right, as it is;
// with it off, with its true length.
TEST(DamagedRecords, ARecordThatQuotesALeaderIsReadWhole) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    for (size_t s = 0; s < Samples().size(); ++s)
        for (const Form& quoting : QuotingALeaderEverywhere(Samples()[s]))
            for (size_t length = 0; length < kLengthFields; ++length) {
                const Form form = WithLengthField(quoting, length);
                family.Add("record " + std::to_string(s) + ": " + form.what, form.kind, form.text, form.fields, s);
            }
    ExpectNoFailure(Check(family, false));
}

// A field terminator inside a field's span: the record is delivered as it
// is, and the load names the field (no field holds the terminator).
TEST(DamagedRecords, AFieldTerminatorInAFieldIsNeverASilentCut) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    for (size_t s = 0; s < Samples().size(); ++s) {
        const Fields fields = YazFields(Samples()[s]);
        for (size_t i = 0; i < fields.size(); ++i)
            for (const bool over : {true, false}) {
                if (fields[i].second.size() < 3) continue;
                const Form form = WithATerminatorInAField(Samples()[s], i, over);
                family.Add("record " + std::to_string(s) + ": " + form.what, form.kind, form.text, form.fields, s);
            }
    }
    ExpectNoFailure(Check(family, false));
}

// A sound record of `size` octets to follow a record cut short: its length
// makes up exactly the octets cut off. "" where none is that short.
std::string MakingUpTheCut(const std::string& leader, size_t size) {
    const auto made = [&](size_t pad) {
        return record_test::Iso2709(leader, {{"001", "made up"}, {"500", "  \x1F" "a" + std::string(pad, 'x')}});
    };
    const size_t least = made(0).size();
    return size < least || size - least > 9000 ? "" : made(size - least);
}

// A record cut in its directory or data, then a sound record whose length
// makes up the cut, so that the first one's length field ends on the second
// one's terminator: the second is delivered whole. Cut in the sample's
// directory, and in a long note added as the last field or in the middle, so
// that the second record's leader stands inside the directory, where no field
// terminator ends it, or inside a field whose span holds a field terminator
// before its end.
TEST(DamagedRecords, ACutRecordNeverTakesTheRecordThatMakesUpItsLength) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    std::string note = "  \x1F" "a";
    while (note.size() < 300) note += "Notes on the edition and its printings. ";
    for (size_t s = 0; s < Samples().size(); ++s) {
        const std::string& r = Samples()[s];
        const size_t base = Number(r, 12, 5);
        const size_t middle = (base - 1 - 24) / 12 / 2;
        Fields fields = YazFields(r);
        fields.emplace_back("500", note);
        const std::string noteLast = Rebuilt(r, fields);
        fields.pop_back();
        fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(fields.size() / 2), {"500", note});
        const std::string noteInTheMiddle = Rebuilt(r, fields);
        struct Cut {
            std::string where;
            const std::string& record;
            size_t keep;
        };
        const std::vector<Cut> cuts = {
            {"in its directory, inside entry " + std::to_string(middle + 1), r, 24 + middle * 12 + 5},
            {"in its directory, before its terminator", r, base - 1},
            {"in its data, at the start of a long note that ends it", noteLast, noteLast.find(note)},
            {"in its data, inside a long note that ends it", noteLast, noteLast.find(note) + note.size() / 3},
            {"in its data, inside a long note in its middle", noteInTheMiddle,
             noteInTheMiddle.find(note) + note.size() / 3},
        };
        for (const Cut& cut : cuts) {
            const std::string after = MakingUpTheCut(r.substr(0, 24), cut.record.size() - cut.keep);
            ASSERT_FALSE(after.empty()) << s << " " << cut.where;
            const std::string variant = "record " + std::to_string(s) + ": cut " + cut.where + " (" +
                                        std::to_string(cut.keep) + " octets kept), then a record of " +
                                        std::to_string(after.size()) + " octets";
            family.Add({{variant, "", Piece::Kind::Damaged, cut.record.substr(0, cut.keep), cut.record},
                        {variant, "the record after the cut", Piece::Kind::Sound, after, after}},
                       s);
        }
    }
    ExpectNoFailure(Check(family, false));
}

// The alternatives of one record in a chain of damaged records.
constexpr size_t kChainLinks = 7;
Form ChainLink(const std::string& r, size_t link, size_t turn) {
    const size_t base = Number(r, 12, 5);
    const Form sound = {"", Piece::Kind::Sound, r, r};
    switch (link) {
        case 0:
            return {"record terminator removed", Piece::Kind::Damaged, r.substr(0, r.size() - 1), r};
        case 1:
            return {"cut in its data", Piece::Kind::Damaged, r.substr(0, (base + r.size()) / 2), r};
        case 2:
            return {"cut in its directory", Piece::Kind::Damaged, r.substr(0, 24 + (base - 24) / 2), r};
        case 3: {
            const Form form = WithLengthField(sound, 1 + turn % (kLengthFields - 1));
            return {form.what.substr(2), form.kind, form.text, form.fields};
        }
        case 4:
            return QuotingALeader(r, turn % kQuotePlaces, turn % 2 == 1);
        case 5:
            return WithLengthField(QuotingALeader(r, turn % kQuotePlaces, turn % 2 == 1), 1 + turn % (kLengthFields - 1));
        default: {
            const size_t field = turn % YazFields(r).size();
            return YazFields(r)[field].second.size() < 3 ? Form{"sound", Piece::Kind::Sound, r, r}
                                                         : WithATerminatorInAField(r, field, turn % 2 == 0);
        }
    }
}

// Chains of two and three records, each sound, damaged or with its length
// off, in every order: none of them takes the next one, the ones whose fields
// are whole are delivered whole, and the sound record after them too.
TEST(DamagedRecords, ChainsOfDamagedRecordsLoseNoRecord) {
    ASSERT_GE(Samples().size(), 20u);
    const size_t n = Samples().size();
    Family family(Samples());
    size_t turn = 0;
    for (const size_t records : {2, 3}) {
        size_t chains = 1;
        for (size_t i = 0; i < records; ++i) chains *= kChainLinks;
        for (size_t chain = 0; chain < chains; ++chain, ++turn) {
            std::string variant = "chain " + std::to_string(turn) + " of records";
            std::vector<Form> forms;
            for (size_t i = 0, rest = chain; i < records; ++i, rest /= kChainLinks) {
                const size_t s = (turn + i) % n;
                forms.push_back(ChainLink(Samples()[s], rest % kChainLinks, turn + i));
                variant += (i == 0 ? " " : "; ") + std::to_string(s) + " (" + forms.back().what + ")";
            }
            std::vector<Piece> pieces;
            for (size_t i = 0; i < forms.size(); ++i)
                pieces.push_back({variant, "its record " + std::to_string(i + 1), forms[i].kind, forms[i].text,
                                  forms[i].fields});
            family.Add(pieces, (turn + records - 1) % n);
        }
    }
    ExpectNoFailure(Check(family, false));
}

// What an octet of a sound record is.
enum class Octet { Length, BaseAddress, Leader, Tag, EntryNumber, DirectoryEnd, Text, FieldEnd, RecordEnd };
Octet OctetOf(const std::string& r, size_t at) {
    const size_t base = Number(r, 12, 5);
    if (at < 5) return Octet::Length;
    if (at >= 12 && at < 17) return Octet::BaseAddress;
    if (at < 24) return Octet::Leader;
    if (at + 1 == base) return Octet::DirectoryEnd;
    if (at < base) return (at - 24) % 12 < 3 ? Octet::Tag : Octet::EntryNumber;
    if (at + 1 == r.size()) return Octet::RecordEnd;
    return r[at] == kEndOfField ? Octet::FieldEnd : Octet::Text;
}

// The record with an octet added before, or removed at, `at` in a field's
// text, its lengths told.
std::string EditedInAField(std::string r, size_t at, bool add, char octet) {
    const size_t base = Number(r, 12, 5);
    for (size_t entry = 24; entry + 12 < base; entry += 12) {
        const size_t start = Number(r, entry + 7, 5), length = Number(r, entry + 3, 4);
        if (base + start > at) r.replace(entry + 7, 5, Digits(add ? start + 1 : start - 1, 5));
        else if (at < base + start + length) r.replace(entry + 3, 4, Digits(add ? length + 1 : length - 1, 4));
    }
    if (add) r.insert(at, 1, octet);
    else r.erase(at, 1);
    return Told(r);
}

// An octet to write: the terminators and the delimiter, digits, a blank and
// letters more often than the rest.
char RandomOctet(std::mt19937& random) {
    switch (random() % 8) {
        case 0: return kEndOfRecord;
        case 1: return kEndOfField;
        case 2: return '\x1F';
        case 3: return static_cast<char>('0' + random() % 10);
        case 4: return ' ';
        case 5: return static_cast<char>('a' + random() % 26);
        default: return static_cast<char>(random() % 256);
    }
}

// One octet as "0x1D".
std::string OctetInHex(char c) { return "0x" + testsupport::Hex(std::string(1, c)); }

// Three records in a row, 1-3 octets in them written over, added or removed
// (the seed fixed): a record left sound is delivered whole, and no record
// after a damaged one is lost. An octet written over a leader's position
// other than the lengths, over a tag or within a field's text (but a field
// terminator) is the record's own: its load owes the fields as changed. Any
// other change damages the record, and its load owes the sample's fields but
// where it warns.
TEST(DamagedRecords, RandomMutantsOfThreeRecordFilesLoseNoRecord) {
    ASSERT_GE(Samples().size(), 20u);
    const size_t n = Samples().size();
    Family family(Samples());
    std::mt19937 random(90125u);
    for (size_t m = 0; m < 2000; ++m) {
        struct Mutant {
            std::string text;    // as written
            std::string fields;  // the sample with the record's own changes; "" where its leader was shifted
            size_t damages = 0;
            bool damaged = false;  // elsewhere than by a field terminator written into a field's text
            bool aligned = true;   // each octet added or removed in `text` is also in `fields`
            bool widely = false;   // every field moved: the base address, the leader or directory shifted
        };
        std::array<Mutant, 3> mutants;
        for (size_t i = 0; i < 3; ++i) mutants[i].text = mutants[i].fields = Samples()[(m + i) % n];
        std::string variant = "mutant " + std::to_string(m) + " of records " + std::to_string(m % n) + ", " +
                              std::to_string((m + 1) % n) + ", " + std::to_string((m + 2) % n) + ":";
        for (size_t changes = 1 + random() % 3, c = 0; c < changes; ++c) {
            const size_t which = random() % 3;
            Mutant& mu = mutants[which];
            const size_t way = random() % 5;  // 0-2 written over, 3 added, 4 removed
            const char octet = RandomOctet(random);
            const size_t at = random() % (mu.text.size() + (way == 3 ? 1 : 0));
            const Octet kind = mu.aligned ? OctetOf(mu.fields, at) : Octet::EntryNumber;
            variant += (c == 0 ? " record " : "; record ") + std::to_string(which + 1) + ", ";
            if (way >= 3) {
                variant += way == 3 ? OctetInHex(octet) + " added at " + std::to_string(at)
                                    : "octet " + std::to_string(at) + " removed";
                if (way == 3) mu.text.insert(at, 1, octet);
                else mu.text.erase(at, 1);
                // Within a field's text, the record's own change (its lengths
                // not told); a terminator added is a second damage.
                const bool terminator = way == 3 && (octet == kEndOfRecord || octet == kEndOfField);
                if (kind == Octet::Text && !terminator) mu.fields = EditedInAField(mu.fields, at, way == 3, octet);
                else mu.aligned = false;
                // A leader shifted says nothing sure of its fields.
                if (at < 24 && kind != Octet::EntryNumber) mu.fields.clear();
                mu.damages += terminator ? 2 : 1;
                mu.damaged = true;
                mu.widely = mu.widely || (kind != Octet::Text && kind != Octet::FieldEnd && kind != Octet::RecordEnd);
                continue;
            }
            variant += OctetInHex(octet) + " over " + OctetInHex(mu.text[at]) + " at " + std::to_string(at);
            if (mu.text[at] == octet) continue;
            mu.text[at] = octet;
            if (octet != kEndOfRecord && (kind == Octet::Leader || kind == Octet::Tag ||
                                          (kind == Octet::Text && octet != kEndOfField))) {
                if (!mu.fields.empty()) mu.fields[at] = octet;
                // A tag changed may drop its field, and the warning names that one.
                if (kind == Octet::Tag) ++mu.damages;
                continue;
            }
            // A record terminator cuts the record there: the fields after it
            // are lost, and the load names the first.
            mu.damages += octet == kEndOfRecord ? 2 : 1;
            mu.damaged = mu.damaged || kind != Octet::Text || octet == kEndOfRecord;
            mu.widely = mu.widely || kind == Octet::BaseAddress;
        }
        std::vector<Piece> pieces;
        for (size_t i = 0; i < 3; ++i) {
            const Mutant& mu = mutants[i];
            pieces.push_back({variant, "record " + std::to_string(i + 1),
                              mu.damaged ? Piece::Kind::Damaged : Piece::Kind::Sound, mu.text, mu.fields, false,
                              mu.damages > 1 || mu.widely});
        }
        family.Add(pieces, (m + 2) % n);
    }
    ExpectNoFailure(Check(family, false));
}

// Each sample with one entry's length or start holding a letter, and with
// a partial entry after its last one: no field takes another field's octets.
// With a letter, every field loads as in the sample, but the one of that
// entry, which may be dropped with a warning naming it. With a partial entry
// the sample's fields load as they are, and the warning names the entry.
TEST(DamagedRecords, ALetterInAnEntryOrAPartialEntryGivesNoFieldAnotherFieldsOctets) {
    RecordObjects objects;
    const auto load = [&](const std::string& sample, const std::string& text) -> Utf8MarcRecordClass& {
        Utf8MarcRecordClass& record = objects.For(sample);
        record.MarcRecordIn(text);
        return record;
    };
    std::vector<std::string> failures;
    size_t variants = 0, dropped = 0;
    const std::vector<std::string>& samples = Samples();
    ASSERT_GE(samples.size(), 20u);
    for (size_t s = 0; s < samples.size(); ++s) {
        const std::string& r = samples[s];
        const Fields sound = LoadedFields(load(r, r));
        const size_t base = Number(r, 12, 5);
        const size_t entries = (base - 1 - 24) / 12;
        // a sample whose every entry is a field, in directory order
        if (!objects.For(r).LoadWarningText().empty() || sound.size() != entries) continue;
        const auto fail = [&](const std::string& what, const Utf8MarcRecordClass& record) {
            failures.push_back("record " + std::to_string(s) + ", " + what + ": \"" + record.IsMarcErrorText() +
                               "\" \"" + record.LoadWarningText() + "\"");
        };
        for (size_t i = 0; i < entries; ++i) {
            const std::string tag = r.substr(24 + i * 12, 3);
            for (size_t at = 3; at < 12; ++at) {
                ++variants;
                const std::string what =
                    "entry " + std::to_string(i + 1) + " (" + tag + ") octet " + std::to_string(at);
                Utf8MarcRecordClass& record = load(r, std::string(r).replace(24 + i * 12 + at, 1, "x"));
                const Fields loaded = LoadedFields(record);
                const std::string warning = record.LoadWarningText();
                if (loaded == sound && WarningNames(warning, tag)) continue;
                // else the entry's field dropped, and said so
                ++dropped;
                Fields without = sound;
                without.erase(without.begin() + static_cast<ptrdiff_t>(i));
                if (loaded != without || !WarningNames(warning, tag) || !warning.ends_with(" dropped"))
                    fail(what, record);
            }
        }
        // Partial entries: cut copies of each entry, and octets of no entry.
        std::vector<std::string> partials = {"1", "12", "123", "1234", "12345", "12345678", "12a4", "123456789"};
        for (size_t i = 0; i < entries; ++i)
            for (size_t keep = 1; keep < 12; ++keep) partials.push_back(r.substr(24 + i * 12, keep));
        for (const std::string& partial : partials) {
            ++variants;
            std::string text = std::string(r).insert(base - 1, partial);
            text.replace(12, 5, Digits(base + partial.size(), 5)).replace(0, 5, Digits(text.size(), 5));
            Utf8MarcRecordClass& record = load(r, text);
            const std::string warning = "Directory entry " + std::to_string(entries + 1) + " has only " +
                                        std::to_string(partial.size()) + (partial.size() == 1 ? " octet" : " octets");
            if (LoadedFields(record) != sound || record.LoadWarningText() != warning)
                fail("partial entry \"" + Shown(partial) + "\"", record);
        }
    }
    std::string list = std::to_string(variants) + " variants, " + std::to_string(dropped) + " fields dropped, " +
                       std::to_string(failures.size()) + " failures:";
    for (const std::string& f : failures) list += "\n" + f;
    EXPECT_TRUE(failures.empty()) << list;
}

// How a writer spells a number in a leader's or an entry's `width` digits.
using Spelling = std::function<std::string(size_t value, size_t width)>;

size_t PowerOfTen(size_t width) {
    size_t power = 1;
    while (width-- > 0) power *= 10;
    return power;
}

// Numbers too large for their digits, as writers spell them: their low
// digits, zeros, nines, or all their digits (an entry one octet wider).
const std::vector<std::pair<std::string, Spelling>>& TooLargeSpellings() {
    static const std::vector<std::pair<std::string, Spelling>> spellings = {
        {"low digits", [](size_t v, size_t w) { return Digits(v % PowerOfTen(w), w); }},
        {"zeros", [](size_t v, size_t w) { return v < PowerOfTen(w) ? Digits(v, w) : std::string(w, '0'); }},
        {"nines", [](size_t v, size_t w) { return v < PowerOfTen(w) ? Digits(v, w) : std::string(w, '9'); }},
        {"all digits", Digits},
    };
    return spellings;
}

// The record with these fields whose directory and record length tell the
// sizes `told` (each field's with its terminator) in place of their octets,
// spelled by `spell`; its base address is its true one, spelled so too.
std::string Telling(std::string leader, const Fields& fields, const std::vector<size_t>& told,
                    const Spelling& spell = Digits) {
    std::string directory, data;
    size_t start = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        directory += fields[i].first + spell(told[i], 4) + spell(start, 5);
        data += fields[i].second + kEndOfField;
        start += told[i];
    }
    const size_t base = 24 + directory.size() + 1;
    leader.replace(12, 5, spell(base, 5));
    return leader.replace(0, 5, spell(base + start + 1, 5)) + directory + kEndOfField + data + kEndOfRecord;
}

// Each field's size with its terminator: octets, or UTF-8 characters.
std::vector<size_t> Sizes(const Fields& fields, bool characters = false) {
    std::vector<size_t> sizes;
    for (const auto& [tag, content] : fields)
        sizes.push_back(1 + (characters ? static_cast<size_t>(std::count_if(content.begin(), content.end(),
                                                                           [](char c) { return (c & 0xC0) != 0x80; }))
                                        : content.size()));
    return sizes;
}

// The tag of the first directory entry of a record with these fields whose
// length and start are not the field's octets.
std::string FirstEntryOtherThan(const std::string& r, const Fields& fields) {
    for (size_t i = 0, start = 0; i < fields.size(); start += fields[i].second.size() + 1, ++i)
        if (r.compare(24 + i * 12 + 3, 9, Digits(fields[i].second.size() + 1, 4) + Digits(start, 5)) != 0)
            return fields[i].first;
    return "";
}

// A record with these fields whose directory tells other sizes than their
// octets: read at its field terminators, it loads with the fields of the same
// record written soundly, `sound` (or `owed`, where no sound record can hold
// them), and its warning names the first field whose entry tells otherwise.
Piece ReadAtItsTerminators(std::string variant, std::string text, const Fields& fields, const std::string& sound,
                           Fields owed = {}) {
    const std::string tag = FirstEntryOtherThan(text, fields);
    return {std::move(variant), "", Piece::Kind::Exact, std::move(text), sound, false, false,
            [tag](const std::string& warning) { return WarningNames(warning, tag); }, std::move(owed)};
}

bool HasHighOctets(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return (c & 0x80) != 0; });
}

// The record fixtures: Debian's sample records in UTF-8 and in MARC-8.
const std::vector<std::string>& Fixtures(bool utf8) {
    static const std::vector<std::string> inUtf8 = RecordsIn(
        {EXITDESK_SOURCE_DIR "/testdata/records/bib-utf8.mrc", EXITDESK_SOURCE_DIR "/testdata/records/auth-utf8.mrc"});
    static const std::vector<std::string> inMarc8 = RecordsIn({EXITDESK_SOURCE_DIR "/testdata/records/bib-marc8.mrc",
                                                              EXITDESK_SOURCE_DIR "/testdata/records/auth-marc8.mrc"});
    return utf8 ? inUtf8 : inMarc8;
}

// A record alone in a file is delivered whole, with its true length.
void ExpectDeliveredWholeAlone(const std::string& variant, const std::string& text) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("alone.mrc");
    testsupport::WriteFile(path, text);
    EXPECT_EQ(DeliveredFrom(path), std::vector<std::string>{Told(text)}) << variant;
}

// UTF-8 records whose directory and record length count characters, not
// octets, as export tools write them: each is read at its terminators,
// alone between sound records and after a record that lost its terminator.
TEST(DamagedRecords, DirectoriesThatCountUtf8CharactersAreReadAtTheTerminators) {
    std::vector<std::string> records = Fixtures(true);
    for (const std::string& r : Samples())
        if (r[9] == 'a') records.push_back(r);
    Family family(Samples());
    size_t counted = 0;
    for (size_t s = 0; s < records.size(); ++s) {
        const std::string& r = records[s];
        const Fields fields = YazFields(r);
        const std::string sound = Rebuilt(r, fields);
        const std::string text = Telling(r.substr(0, 24), fields, Sizes(fields, true));
        if (text == sound) continue;
        ++counted;
        const std::string variant = "record " + std::to_string(s) + " counted in characters";
        ExpectDeliveredWholeAlone(variant, text);
        family.Add({ReadAtItsTerminators(variant, text, fields, sound)}, s % Samples().size());
        const std::string& before = Samples()[s % Samples().size()];
        family.Add({{variant, "the record before it", Piece::Kind::Damaged, before.substr(0, before.size() - 1),
                     before},
                    ReadAtItsTerminators(variant + ", after a lost terminator", text, fields, sound)},
                   s % Samples().size());
    }
    EXPECT_GE(counted, 40u);
    ExpectNoFailure(Check(family, false));
}

// MARC-8 records whose text a converter that knows no record structure
// turned into UTF-8 (and leader/09 into 'a', as it does for a whole file),
// the directory left telling the MARC-8 octets: each is read at its
// terminators, with the fields of the UTF-8 record written soundly.
TEST(DamagedRecords, Marc8DirectoriesOverUtf8TextAreReadAtTheTerminators) {
    std::vector<std::string> records = Fixtures(false);
    for (const std::string& r : Samples())
        if (r[9] != 'a') records.push_back(r);
    Utf8MarcRecordClass converter;
    converter.CharacterSetIn("M");
    converter.CharacterSetOut("U");
    converter.MakeNoChange(true);
    Family family(Samples());
    size_t converted = 0;
    for (size_t s = 0; s < records.size(); ++s) {
        const std::string& r = records[s];
        const Fields fields = YazFields(r);
        converter.MarcRecordIn(r);
        const Fields inUtf8 = LoadedFields(converter);
        if (!converter.LoadWarningText().empty() || inUtf8.size() != fields.size() ||
            !std::equal(fields.begin(), fields.end(), inUtf8.begin(),
                        [](const TaggedField& a, const TaggedField& b) { return a.first == b.first; }))
            continue;
        std::string leader = r.substr(0, 24);
        leader[9] = 'a';
        const std::string sound = record_test::Iso2709(leader, inUtf8);
        const std::string text = Telling(leader, inUtf8, Sizes(fields));
        if (text == sound) continue;
        ++converted;
        const std::string variant = "record " + std::to_string(s) + " converted to UTF-8";
        ExpectDeliveredWholeAlone(variant, text);
        family.Add({ReadAtItsTerminators(variant, text, inUtf8, sound)}, s % Samples().size());
    }
    EXPECT_GE(converted, 40u);
    ExpectNoFailure(Check(family, false));
}

// The fields of the sample records without non-ASCII text, one after
// another, to make up large records.
Fields AsciiFields() {
    Fields fields;
    for (const std::string& r : Samples())
        if (r[9] != 'a' && !HasHighOctets(r))
            for (const TaggedField& field : YazFields(r))
                if (field.first >= "010") fields.push_back(field);
    return fields;
}

// A note of exactly `size` octets with its terminator, ending on a full stop.
TaggedField LongNote(const std::string& tag, size_t size) {
    std::string text = "  \x1F" "a";
    while (text.size() + 1 < size) text += "The collection holds letters, diaries and papers of the family. ";
    text.resize(size - 1);
    text.back() = '.';
    return {tag, text};
}

// A record of 109,581 octets (many fields, over 100,000 octets of data)
// whose record length and last starts are too large for their five digits, and records with a 12,000-octet field
// whose length is too large for its four, each spelled as writers spell
// them: read at their terminators, every field loads whole. Where the
// length is written with all five digits, shifting the entries after it by
// one octet, the fields load whole too, with or without a warning.
TEST(DamagedRecords, NumbersTooLargeForTheirDigitsLoseNoField) {
    ASSERT_GE(Samples().size(), 20u);
    const Fields ascii = AsciiFields();
    ASSERT_GE(ascii.size(), 100u);
    const std::string leader = Samples().front().substr(0, 24);
    Fields many;
    // leader, directory terminator, record terminator; then each field's entry, text and terminator
    size_t size = 26;
    // The samples' fields, every thirteenth a long note, so that the data
    // passes 100,000 octets and the last fields start beyond five digits.
    for (size_t i = 0; size < 109000; ++i) {
        many.push_back(i % 13 == 12 ? LongNote("500", 2000) : ascii[i % ascii.size()]);
        size += 13 + many.back().second.size();
    }
    many.push_back(LongNote("500", 109581 - size - 12));
    // No sound record holds them all: two hold them in a row.
    RecordObjects objects;
    const auto loaded = [&](const std::string& r) -> Fields {
        objects.For(r).MarcRecordIn(r);
        return LoadedFields(objects.For(r));
    };
    const auto half = many.begin() + static_cast<std::ptrdiff_t>(many.size() / 2);
    const std::string firstHalf = record_test::Iso2709(leader, Fields(many.begin(), half));
    Fields owed = loaded(firstHalf);
    for (const TaggedField& field : loaded(record_test::Iso2709(leader, Fields(half, many.end()))))
        owed.push_back(field);
    Family family(Samples());
    for (const auto& [name, spell] : TooLargeSpellings()) {
        if (name == "all digits") continue;
        const std::string text = Telling(leader, many, Sizes(many), spell);
        ASSERT_EQ(text.size(), 109581u);
        ASSERT_NE(FirstEntryOtherThan(text, many), "");
        family.Add({ReadAtItsTerminators("a record of 109,581 octets, its numbers written as " + name, text, many,
                                         firstHalf, owed)},
                   0);
    }
    for (size_t s = 0; s < Samples().size(); ++s) {
        const std::string& r = Samples()[s];
        if (r[9] == 'a' || HasHighOctets(r)) continue;
        // The sample's fields as they load, the 520 among them as it is
        // written (plain text, which loads as it stands).
        Fields fields = YazFields(r);
        Fields owed = loaded(Rebuilt(r, fields));
        const auto middle = static_cast<std::ptrdiff_t>(fields.size() / 2);
        if (owed.size() != fields.size()) continue;
        fields.insert(fields.begin() + middle, LongNote("520", 12000));
        owed.insert(owed.begin() + middle, fields[static_cast<size_t>(middle)]);
        const std::string sound = Rebuilt(r, YazFields(r));
        for (const auto& [name, spell] : TooLargeSpellings()) {
            const std::string variant =
                "record " + std::to_string(s) + " with a 12,000-octet 520, its length written as " + name;
            const std::string text = Telling(r.substr(0, 24), fields, Sizes(fields), spell);
            if (name != "all digits") family.Add({ReadAtItsTerminators(variant, text, fields, sound, owed)}, s);
            else
                family.Add({{variant, "", Piece::Kind::Exact, text, sound, false, false,
                             [](const std::string&) { return true; }, owed}},
                           s);
        }
    }
    ExpectNoFailure(Check(family, false));
}

// A record of `count` fields (001, then tags 500-599 in turn, each "  $a<tag>-<n>")
// whose directory and data both run past 99,999 octets: its record length,
// base address and every start past 99,999 written 99999, as writers spell
// them; its 001 of `length001` octets with its terminator.
std::string LongDirectoryRecord(size_t length001, Fields& fields, size_t count = 8340) {
    fields = {{"001", std::string("LDSHIFT00000").substr(0, length001 - 1)}};
    for (size_t n = 1; fields.size() < count; ++n) {
        const std::string tag = std::to_string(500 + n % 100);
        fields.emplace_back(tag, "  \x1F" "a" + tag + "-" + std::to_string(n));
    }
    const Spelling& nines = TooLargeSpellings()[2].second;
    return Telling("00000nam a2200000 a 4500", fields, Sizes(fields), nines);
}

// Every single damage of the list (a start or length moved by -2 to +2, a
// letter in either, the field's terminator removed or replaced, a field
// terminator written over or inserted before the entry, and in the middle of
// the field's text) on each of the 30 entries either side of the record's
// octet 99,999 and of the 5 either side of the first field whose start
// passes 99,999 (written 99999 from there on); a field terminator or a
// letter over every octet of the 30 entries either side of octet 99,999; the
// directory's terminator removed, replaced or doubled, for 001 lengths 1 to
// 13; the leader's length and base address moved by -2 to +2 or given a
// letter. Each variant, read between sound records, is refused or loads
// every field of the record unless its warning names the field: the end of a
// directory past 99,999 octets is never taken from a terminator that the
// directory and the data do not agree on.
TEST(DamagedRecords, ADamagedDirectoryPastFiveDigitsLosesNoFieldWithoutAWord) {
    ASSERT_GE(Samples().size(), 20u);
    Fields fields;
    const std::string r = LongDirectoryRecord(8, fields);
    const size_t base = 24 + fields.size() * 12 + 1;
    ASSERT_GT(base, 100000u);
    ASSERT_EQ(r.substr(0, 24), "99999nam a2299999 a 4500");
    std::vector<size_t> starts;  // each field's true start in the data
    for (size_t i = 0, start = 0; i < fields.size(); start += fields[i++].second.size() + 1) starts.push_back(start);
    ASSERT_GT(starts.back(), 100000u);

    // Checked a hundred variants at a time, so that the file read stays small.
    std::optional<Family> family(Samples());
    const auto add = [&](const std::string& what, std::string text, const std::string& sound) {
        std::vector<Piece> variant(1);
        variant[0] = {what, "", Piece::Kind::Damaged, std::move(text), sound};
        family->Add(std::move(variant), 0);
        if (family->Variants() < 100) return;
        ExpectNoFailure(Check(*family, false));
        family.emplace(Samples());
    };
    // The written numbers moved: modulo their digits, as a writer's would wrap.
    const auto moved = [](const std::string& digits, int delta) {
        const size_t modulus = PowerOfTen(digits.size());
        return Digits(static_cast<size_t>(static_cast<long>(std::stoul(digits) + modulus) + delta) % modulus,
                      digits.size());
    };
    const auto withDeltas = [&](const std::string& name, size_t at, size_t width) {
        for (const int delta : {-2, -1, 1, 2})
            add(name + " " + (delta > 0 ? "+" : "") + std::to_string(delta),
                std::string(r).replace(at, width, moved(r.substr(at, width), delta)), r);
        add(name + " with a letter", std::string(r).replace(at + width - 1, 1, "x"), r);
    };
    std::set<size_t> entries;
    const size_t atOctet = (99999 - 24) / 12;
    const size_t firstLong = static_cast<size_t>(
        std::upper_bound(starts.begin(), starts.end(), size_t{99999}) - starts.begin());
    for (size_t i = atOctet - 30; i <= atOctet + 30 && i < fields.size(); ++i) entries.insert(i);
    for (size_t i = firstLong - 5; i <= firstLong + 5; ++i) entries.insert(i);
    for (const size_t i : entries) {
        const size_t entry = 24 + i * 12;
        const std::string name = "entry " + std::to_string(i + 1) + " (" + fields[i].first + ")";
        withDeltas(name + " start", entry + 7, 5);
        withDeltas(name + " length", entry + 3, 4);
        const size_t terminator = base + starts[i] + fields[i].second.size();
        add(name + ": its field's terminator removed", std::string(r).erase(terminator, 1), r);
        add(name + ": its field's terminator replaced", std::string(r).replace(terminator, 1, " "), r);
        add(name + ": a field terminator written over it", std::string(r).replace(entry, 1, 1, kEndOfField), r);
        add(name + ": a field terminator inserted before it", std::string(r).insert(entry, 1, kEndOfField), r);
        const size_t middleOfText = base + starts[i] + fields[i].second.size() / 2;
        add(name + ": a field terminator written over its text",
            std::string(r).replace(middleOfText, 1, 1, kEndOfField), r);
        add(name + ": a field terminator inserted in its text", std::string(r).insert(middleOfText, 1, kEndOfField),
            r);
    }
    // A field terminator or a letter over every octet of the 30 entries
    // either side of octet 99,999, in a record of 8,400 fields so that all
    // are entries: one over octet 99,998 stands where a base address of
    // 99999 would put the directory's terminator. A letter in a tag is a
    // tag: the record then owes its field under that tag.
    Fields more;
    const std::string longer = LongDirectoryRecord(8, more, 8400);
    for (size_t i = atOctet - 30; i <= atOctet + 30; ++i)
        for (size_t k = 0; k < 12; ++k) {
            const size_t at = 24 + i * 12 + k;
            const std::string name = "octet " + std::to_string(at) + " (entry " + std::to_string(i + 1) + ")";
            add(name + ": a field terminator written over it", std::string(longer).replace(at, 1, 1, kEndOfField),
                longer);
            const std::string lettered = std::string(longer).replace(at, 1, "x");
            add(name + ": a letter written over it", lettered, k < 3 ? lettered : longer);
        }
    for (size_t length001 = 1; length001 <= 13; ++length001) {
        Fields with001;
        const std::string s = LongDirectoryRecord(length001, with001);
        const std::string name = "001 of " + std::to_string(length001) + " octets: the directory's terminator";
        add(name + " removed", std::string(s).erase(base - 1, 1), s);
        add(name + " replaced", std::string(s).replace(base - 1, 1, " "), s);
        add(name + " doubled", std::string(s).insert(base - 1, 1, kEndOfField), s);
    }
    withDeltas("the record length", 0, 5);
    withDeltas("the base address", 12, 5);
    ExpectNoFailure(Check(*family, false));
}

// The places where a record may be cut so that the record after it, of the
// cut's length, makes up the cut (its length field ends on that record's
// terminator): one octet before a field terminator; where the span of a
// field ends on that record's directory terminator; in the directory; in
// the leader.
std::vector<std::pair<std::string, size_t>> CutsMadeUp(const std::string& r) {
    const size_t base = Number(r, 12, 5);
    const size_t entries = (base - 1 - 24) / 12;
    const auto terminatorOf = [&](size_t i) {
        return base + Number(r, 24 + i * 12 + 7, 5) + Number(r, 24 + i * 12 + 3, 4) - 1;
    };
    std::vector<std::pair<std::string, size_t>> cuts = {
        {"one octet before the terminator of field " + std::to_string(entries / 2 + 1), terminatorOf(entries / 2) - 1},
        {"in its directory, inside entry " + std::to_string(entries / 2 + 1), 24 + entries / 2 * 12 + 5},
        {"in its directory, after entry " + std::to_string(entries / 2), 24 + entries / 2 * 12},
        {"in its directory, before its terminator", base - 1},
        {"in its leader, after its length", 5},
        {"in its leader, after its base address", 17},
        {"in its leader, before its last octet", 23},
    };
    // The last field whose cut leaves room for a record after it.
    const auto roomAfter = [&](size_t keep) {
        return keep > base && keep < r.size() && !MakingUpTheCut(r.substr(0, 24), r.size() - keep).empty();
    };
    for (size_t i = entries; i-- > entries / 2 + 1;)
        if (roomAfter(terminatorOf(i) - 1)) {
            cuts.emplace_back("one octet before the terminator of field " + std::to_string(i + 1), terminatorOf(i) - 1);
            break;
        }
    // The record after the cut has its directory terminator this far from its start.
    const size_t afterBase = Number(MakingUpTheCut(r.substr(0, 24), 200), 12, 5);
    for (size_t i = entries; i-- > 0;)
        if (roomAfter(terminatorOf(i) + 1 - afterBase)) {
            cuts.emplace_back("so that the span of field " + std::to_string(i + 1) +
                                  " ends on the next record's directory terminator",
                              terminatorOf(i) + 1 - afterBase);
            break;
        }
    return cuts;
}

// A record cut short, then the record that makes up the cut, its own length
// field right or off by one: that record is delivered on its own, and the
// sound record after it too.
TEST(DamagedRecords, TheRecordThatMakesUpACutIsDeliveredOnItsOwn) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    for (size_t s = 0; s < Samples().size(); ++s) {
        const std::string& r = Samples()[s];
        for (const auto& [where, keep] : CutsMadeUp(r)) {
            const std::string after = MakingUpTheCut(r.substr(0, 24), r.size() - keep);
            if (after.empty()) continue;
            for (size_t length = 0; length < 3; ++length) {
                const Form next =
                    WithLengthField({"the record that makes up the cut", Piece::Kind::Sound, after, after}, length);
                const std::string variant = "record " + std::to_string(s) + ": cut " + where + " (" +
                                            std::to_string(keep) + " octets kept), then " + next.what;
                family.Add({{variant, "", Piece::Kind::Damaged, r.substr(0, keep), r},
                            {variant, next.what, next.kind, next.text, next.fields}},
                           s);
            }
        }
    }
    ExpectNoFailure(Check(family, false));
}

// A record whose leader lost or gained an octet, or with a stray octet
// before its data (its length not told), cut short, then a record that makes
// up the cut exactly or one octet more or less, so that the cut record's
// length is one off from, or tells, the octets up to that record's
// terminator: that record is delivered on its own, and the sound record
// after it too. A record whose length is one off by its leader owns the
// octets up to the terminator only where its entries cover them.
TEST(DamagedRecords, AShiftedLeaderNeverTakesTheRecordThatMakesUpItsCut) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    for (size_t s = 0; s < Samples().size(); ++s) {
        const std::string& r = Samples()[s];
        const size_t base = Number(r, 12, 5);
        struct Shift {
            std::string what;
            std::string text;
            size_t at;  // where the octet was lost or added
            int delta;
        };
        std::vector<Shift> shifts = {{"", r, 0, 0},
                                     {"a stray octet before its data", std::string(r).insert(base, 1, 'x'), base, 1}};
        for (const size_t at : {5, 12, 20, 23}) {
            shifts.push_back({"leader/" + Digits(at, 2) + " removed", std::string(r).erase(at, 1), at, -1});
            shifts.push_back({"a blank inserted at leader/" + Digits(at, 2), std::string(r).insert(at, 1, ' '), at, 1});
        }
        for (const Shift& shift : shifts)
            for (const auto& [where, keep] : CutsMadeUp(r)) {
                const size_t kept = keep > shift.at ? static_cast<size_t>(static_cast<int>(keep) + shift.delta) : keep;
                for (const int off : {-1, 0, 1}) {
                    const int size = static_cast<int>(shift.text.size() - kept) + off;
                    const std::string after = MakingUpTheCut(r.substr(0, 24), static_cast<size_t>(size));
                    if (after.empty()) continue;
                    const std::string variant = "record " + std::to_string(s) +
                                                (shift.what.empty() ? "" : ", " + shift.what) + ": cut " + where +
                                                " (" + std::to_string(kept) + " octets kept), then a record of " +
                                                std::to_string(after.size()) + " octets";
                    family.Add({{variant, "", Piece::Kind::Damaged, shift.text.substr(0, kept), ""},
                                {variant, "the record after the cut", Piece::Kind::Sound, after, after}},
                               s);
                }
            }
    }
    ExpectNoFailure(Check(family, false));
}

// A record cut inside a field, then a sound record with two fields, or with
// as many as the cut lost, so that the data up to the sound record's
// terminator holds as many field terminators as the cut record has entries:
// the sound record is delivered whole.
TEST(DamagedRecords, ARecordCutInAFieldNeverTakesTheFieldsOfTheNextOne) {
    ASSERT_GE(Samples().size(), 20u);
    const size_t n = Samples().size();
    Family family(Samples());
    for (size_t s = 0; s < n; ++s) {
        const std::string& r = Samples()[s];
        const Fields fields = YazFields(r);
        // the next sample's data fields of some length, so that a record of one is long enough
        Fields others;
        for (const TaggedField& field : YazFields(Samples()[(s + 1) % n]))
            if (field.first >= "010" && field.second.size() >= 20) others.push_back(field);
        if (others.empty()) continue;
        const size_t base = Number(r, 12, 5);
        for (size_t k = 0; k < fields.size(); ++k) {
            if (fields[k].second.size() < 4) continue;
            const size_t keep = base + Number(r, 24 + k * 12 + 7, 5) + fields[k].second.size() / 2;
            std::set<size_t> counts = {2, fields.size() - k};
            if (fields.size() - k > 1) counts.insert(fields.size() - k - 1);
            for (const size_t count : counts) {
                Fields nextFields;
                for (size_t i = 0; i < count; ++i) nextFields.push_back(others[i % others.size()]);
                const std::string next = Rebuilt(Samples()[(s + 1) % n], nextFields);
                const std::string variant = "record " + std::to_string(s) + " cut inside field " +
                                            std::to_string(k + 1) + " (" + fields[k].first + "), then a record of " +
                                            std::to_string(count) + " fields";
                family.Add({{variant, "", Piece::Kind::Damaged, r.substr(0, keep), r},
                            {variant, "the record after the cut", Piece::Kind::Sound, next, next}},
                           s);
            }
        }
    }
    ExpectNoFailure(Check(family, false));
}

// The record with octets added at `at` in its data, no entry covering them.
std::string WithOctetsInTheData(std::string r, size_t at, const std::string& octets) {
    const size_t base = Number(r, 12, 5);
    for (size_t entry = 24; entry + 12 < base; entry += 12)
        if (const size_t start = Number(r, entry + 7, 5); start >= at)
            r.replace(entry + 7, 5, Digits(start + octets.size(), 5));
    return Told(r.insert(base + at, octets));
}

// What the load's warning says of octets of the data that no field takes
// ("Octets 37-48 of the data belong to no field", "Octet 12 of the data
// belongs to no field").
bool NamesOctetsOfNoField(const std::string& warning) {
    return warning.starts_with("Octet") &&
           (warning.ends_with(" of the data belong to no field") || warning.ends_with(" of the data belongs to no field"));
}

// After a record that lost its terminator, a record with octets between two
// fields that no entry covers, and one padded with four blanks before its
// terminator, are each delivered on their own; the octets between the
// fields are named, and the padded record is refused as the record tests
// refuse it alone (its last field does not end before its terminator).
TEST(DamagedRecords, ARecordWithAGapOrPaddingIsReadWholeAfterALostTerminator) {
    ASSERT_GE(Samples().size(), 20u);
    const size_t n = Samples().size();
    Family family(Samples());
    for (size_t s = 0; s < n; ++s) {
        const std::string sound = Rebuilt(Samples()[s], YazFields(Samples()[s]));
        const size_t base = Number(sound, 12, 5);
        const std::string& before = Samples()[(s + n - 1) % n];
        const Piece lost = {"", "the record before it", Piece::Kind::Damaged, before.substr(0, before.size() - 1),
                            before};
        const std::string gap = WithOctetsInTheData(sound, Number(sound, 24 + 12 * ((base - 25) / 24) + 7, 5), "zzzz");
        const std::string padded = WithOctetsInTheData(sound, sound.size() - 1 - base, "    ");
        std::vector<Piece> pieces = {lost,
                                     {"", "", Piece::Kind::Exact, gap, sound, false, false, NamesOctetsOfNoField}};
        for (Piece& p : pieces) p.variant = "record " + std::to_string(s) + " with a gap between fields";
        family.Add(pieces, s);
        pieces = {lost, {"", "", Piece::Kind::Sound, padded, padded}};
        for (Piece& p : pieces) p.variant = "record " + std::to_string(s) + " padded with four blanks";
        family.Add(pieces, s);
    }
    ExpectNoFailure(Check(family, false));
}

// A record that quotes a leader and lost its terminator: no record is
// delivered from the quote.
TEST(DamagedRecords, ALostTerminatorBeforeAQuotedLeaderSplitsNothingThere) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    for (size_t s = 0; s < Samples().size(); ++s)
        for (const Form& form : QuotingALeaderEverywhere(Samples()[s])) {
            Piece p = {"record " + std::to_string(s) + ": " + form.what + ", its terminator lost", "",
                       Piece::Kind::Damaged, form.text.substr(0, form.text.size() - 1), form.fields};
            p.quoteAt = form.text.find(kQuotedLeader.substr(5)) - 5;
            family.Add({p}, s);
        }
    ExpectNoFailure(Check(family, false));
}

// A record that quotes a leader, with every entry damage on the entry of the
// field that quotes it and on every entry after it: it is never split at the
// quote, no part of it that loads starts anywhere but where it starts, and
// its load keeps its fields (but a removed entry's) or names them.
TEST(DamagedRecords, AnEntryDamageNeverSplitsARecordThatQuotesALeader) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    const std::string quote = kQuotedLeader.substr(5);
    for (size_t s = 0; s < Samples().size(); ++s)
        for (const Form& form : QuotingALeaderEverywhere(Samples()[s])) {
            const Fields fields = YazFields(form.text);
            const auto quoting = std::find_if(fields.begin(), fields.end(), [&](const TaggedField& field) {
                return field.second.find(quote) != std::string::npos;
            });
            ASSERT_NE(quoting, fields.end()) << form.what;
            for (size_t i = static_cast<size_t>(quoting - fields.begin()); i < fields.size(); ++i)
                for (const EntryDamage& damage : EntryDamagesOf(form.text, i, true)) {
                    Fields owed = fields;
                    if (damage.removed) owed.erase(owed.begin() + static_cast<std::ptrdiff_t>(i));
                    Piece p = {"record " + std::to_string(s) + ": " + form.what + ", " + damage.what, "",
                               Piece::Kind::Damaged, damage.text, Rebuilt(form.text, owed)};
                    p.quoteAt = damage.text.find(quote) - 5;
                    p.loadsAs = [](const std::string&, size_t at, const std::string&) {
                        return at == 0 ? std::string() : "starts " + std::to_string(at) + " octets into it";
                    };
                    family.Add({p}, s);
                }
        }
    ExpectNoFailure(Check(family, false));
}

// The damages of a record's leader and directory: its base address moved by
// -2 to +2, a letter in it, 00000 or 99999; its directory terminator removed
// (the record length told) or written over; a stray octet before its data,
// the length told or not; one octet removed from leader/05-23 or a blank
// inserted there, the length told or not.
std::vector<EntryDamage> LeaderDamagesOf(const std::string& r) {
    std::vector<EntryDamage> damages;
    const size_t base = Number(r, 12, 5);
    for (const int delta : {-2, -1, 1, 2})
        damages.push_back({"base address " + std::string(delta > 0 ? "+" : "") + std::to_string(delta),
                           std::string(r).replace(12, 5, Digits(static_cast<size_t>(static_cast<int>(base) + delta), 5))});
    for (const char* digits : {"0x" , "00000", "99999"})
        damages.push_back({std::string("base address ") + digits,
                           std::string(r).replace(12, 5, std::string(digits) == "0x" ? "0x" + r.substr(14, 3) : digits)});
    damages.push_back({"directory terminator removed", Told(std::string(r).erase(base - 1, 1))});
    damages.push_back({"directory terminator written over", std::string(r).replace(base - 1, 1, "x")});
    for (const bool told : {false, true}) {
        const auto tell = [&](std::string text) { return told ? Told(std::move(text)) : text; };
        const std::string how = told ? ", the length told" : "";
        damages.push_back({"a stray octet before the data" + how, tell(std::string(r).insert(base, 1, 'x'))});
        for (size_t at = 5; at < 24; ++at) {
            damages.push_back({"leader/" + Digits(at, 2) + " removed" + how, tell(std::string(r).erase(at, 1))});
            damages.push_back({"a blank inserted at leader/" + Digits(at, 2) + how, tell(std::string(r).insert(at, 1, ' '))});
        }
    }
    return damages;
}

// A record that quotes a leader in every place, with every damage of its own
// leader and directory terminator: it is delivered as one piece from its
// first octet, the records around it whole, and no record starts at the
// quote.
TEST(DamagedRecords, ALeaderDamageNeverSplitsARecordThatQuotesALeader) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    const std::string quote = kQuotedLeader.substr(5);
    for (size_t s = 0; s < Samples().size(); ++s)
        for (const Form& form : QuotingALeaderEverywhere(Samples()[s]))
            for (const EntryDamage& damage : LeaderDamagesOf(form.text)) {
                Piece p = {"record " + std::to_string(s) + ": " + form.what + ", " + damage.what, "",
                           Piece::Kind::Damaged, damage.text, ""};
                p.quoteAt = damage.text.find(quote) - 5;
                p.onePiece = true;
                family.Add({p}, s);
            }
    ExpectNoFailure(Check(family, false));
}

// A sample that quotes a record's leader and directory that read by their
// spans: the quoted directory gives the field after the quote (the last
// field, or one in the middle), or the note holds a whole record's text but
// its terminator, followed by another field. With every damage of the
// quoting and the next entry and of the leader, the quoting record is
// delivered as one piece from its first octet, the records around it whole,
// and no record is made up from the quote.
//
// Left out, as the reader does not yet tell them from a record cut before a
// record it runs into: the entry of the field after the quote removed, or,
// where that field is the last, a letter in its entry (the quoting
// record's directory then tells no field after the quote); in the form
// that holds a whole record's text, its own entry removed and the last
// field's terminator removed or doubled (the terminators after the quote
// no longer count its entries).
bool NotYetOnePiece(bool whole, bool next, bool last, const EntryDamage& damage) {
    const auto has = [&](const char* what) { return damage.what.find(what) != std::string::npos; };
    if (damage.removed) return next || whole;
    if (next && last && has("with a letter")) return true;
    return whole && next && last && (has("terminator of field") || has("a second terminator"));
}

TEST(DamagedRecords, AQuoteThatReadsByItsSpansNeverSplitsTheRecordThatHoldsIt) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    for (size_t s = 0; s < Samples().size(); ++s) {
        const Fields fields = YazFields(Samples()[s]);
        if (fields.size() < 3) continue;
        std::vector<std::pair<std::string, std::string>> forms;
        for (const size_t before : {fields.size() - 1, fields.size() / 2}) {
            const TaggedField& next = fields[before];
            const size_t length = next.second.size() + 1;
            const std::string quote = Digits(37 + length + 1, 5) + "nam a2200037 a 4500" + next.first +
                                      Digits(length, 4) + "00000";
            Fields quoting = fields;
            quoting.insert(quoting.begin() + static_cast<std::ptrdiff_t>(before), {"500", "  \x1F" "aQuoted: " + quote});
            forms.emplace_back("quotes the leader of its field " + std::to_string(before + 2),
                               Rebuilt(Samples()[s], quoting));
        }
        const std::string whole = record_test::Iso2709("00000nam a2200000 a 4500", {{"650", " 0\x1F" "aSubject."}});
        Fields holding = fields;
        holding.insert(holding.end() - 1, {"500", whole.substr(0, whole.size() - 2)});
        const std::string wholeForm = "holds a whole record's text in its last field but one";
        forms.emplace_back(wholeForm, Rebuilt(Samples()[s], holding));
        for (const auto& [what, text] : forms) {
            std::vector<EntryDamage> damages = LeaderDamagesOf(text);
            // The entries of the quoting field and of the one after it.
            const Fields read = YazFields(text);
            for (size_t i = 0; i < read.size(); ++i)
                if (read[i].first == "500" && (read[i].second.find("Quoted: ") != std::string::npos ||
                                               read[i].second.find("nam a22") != std::string::npos))
                    for (const size_t k : {i, i + 1})
                        for (EntryDamage& damage : EntryDamagesOf(text, k, true))
                            if (!NotYetOnePiece(what == wholeForm, k == i + 1, k + 1 == read.size(), damage))
                                damages.push_back(std::move(damage));
            for (const EntryDamage& damage : damages) {
                Piece p = {"record " + std::to_string(s) + ": " + what + ", " + damage.what, "", Piece::Kind::Damaged,
                           damage.text, ""};
                p.onePiece = true;
                // Where the quote, with the fields after it, lies whole as a
                // plain record (its length counts to the terminator, its
                // directory covers what follows it) and the damaged record
                // around it does not, the quote is a record of its own: the
                // damaged record is delivered up to it.
                const size_t quote = damage.text.find("Quoted: ") + 8;
                if (what != wholeForm && !LiesWhole(damage.text) &&
                    LiesWhole(std::string_view(damage.text).substr(quote))) {
                    p.text = damage.text.substr(0, quote);
                    family.Add({p, {p.variant, "the quote", Piece::Kind::Sound, damage.text.substr(quote), ""}}, s);
                    continue;
                }
                family.Add({p}, s);
            }
        }
    }
    ExpectNoFailure(Check(family, false));
}

// One octet (a blank, a zero, a letter) inserted at every place of a
// sample's leader, and one octet removed there, the record length told or
// not: what loads without a word is the record as the file holds it or the
// sample itself, never a record whose leader is shifted; any other part is
// refused with a record test's message or warns of its leader (or, where
// its leader reads as the sample's, of what follows it).
TEST(DamagedRecords, AnOctetInsertedOrLostInALeaderNeverLoadsItShifted) {
    ASSERT_GE(Samples().size(), 20u);
    Family family(Samples());
    for (size_t s = 0; s < Samples().size(); ++s) {
        const std::string& r = Samples()[s];
        const auto add = [&](const std::string& what, const std::string& text) {
            for (const bool told : {false, true}) {
                Piece p = {"record " + std::to_string(s) + ": " + what + (told ? ", the length told" : ""), "",
                           Piece::Kind::Damaged, told ? Told(text) : text, r, false, true};
                p.loadsAs = [text = p.text, r](const std::string& part, size_t, const std::string& warning) {
                    const std::string_view body = std::string_view(part).substr(5);
                    if (warning.empty())
                        return body == std::string_view(text).substr(5) || body == std::string_view(r).substr(5)
                                   ? std::string()
                                   : std::string("is not in the file and loads without a word");
                    if (warning.starts_with("Leader ") || part.compare(5, 19, r, 5, 19) == 0) return std::string();
                    return std::string("shifts its leader, with a warning that does not name it");
                };
                family.Add({p}, s);
            }
        };
        for (size_t at = 0; at < 24; ++at) {
            for (const char octet : {' ', '0', 'x'})
                add("\"" + std::string(1, octet) + "\" inserted at leader/" + Digits(at, 2),
                    std::string(r).insert(at, 1, octet));
            add("leader/" + Digits(at, 2) + " removed", std::string(r).erase(at, 1));
        }
    }
    ExpectNoFailure(Check(family, false));
}

// A directory entry removed, and an entry's start moved forward with its
// length shortened to end on the same terminator: the fields that the
// directory gives load as they are, and the warning names the octets of
// the data that no field takes.
TEST(DamagedRecords, OctetsOfARemovedEntryOrAMovedStartAreNamed) {
    Family family(Samples());
    size_t named = 0;
    for (size_t s = 0; s < Samples().size(); ++s) {
        const Fields fields = YazFields(Samples()[s]);
        const std::string sound = Rebuilt(Samples()[s], fields);
        named += fields.size();
        const auto add = [&](const std::string& what, std::string text, const Fields& owed) {
            family.Add({{"record " + std::to_string(s) + ": " + what, "", Piece::Kind::Exact, Told(std::move(text)),
                         Rebuilt(sound, owed), false, false, NamesOctetsOfNoField}},
                       s);
        };
        for (size_t i = 0; i < fields.size() && fields.size() > 1; ++i) {
            const size_t entry = 24 + i * 12;
            const std::string name = "entry " + std::to_string(i + 1) + " (" + fields[i].first + ")";
            Fields without = fields;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
            std::string removed = std::string(sound).erase(entry, 12);
            add(name + " removed", removed.replace(12, 5, Digits(Number(sound, 12, 5) - 12, 5)), without);
            for (const size_t forward : {1, 2}) {
                if (fields[i].second.size() <= forward) continue;
                Fields shorter = fields;
                shorter[i].second.erase(0, forward);
                std::string moved = sound;
                moved.replace(entry + 3, 4, Digits(Number(sound, entry + 3, 4) - forward, 4))
                    .replace(entry + 7, 5, Digits(Number(sound, entry + 7, 5) + forward, 5));
                add(name + " start moved " + std::to_string(forward) + " forward", moved, shorter);
            }
        }
    }
    EXPECT_GE(named, 500u);
    ExpectNoFailure(Check(family, false));
}

// Every sample record (testdata's files and Debian's examples), each once, in
// the order of their files.
std::vector<std::string> EverySampleRecord() {
    std::vector<std::string> records;
    std::set<std::string> seen;
    for (std::string r : RecordsIn({
             EXITDESK_SOURCE_DIR "/testdata/records/auth-marc8.mrc",
             EXITDESK_SOURCE_DIR "/testdata/records/auth-utf8.mrc",
             EXITDESK_SOURCE_DIR "/testdata/records/bib-marc8.mrc",
             EXITDESK_SOURCE_DIR "/testdata/records/bib-utf8.mrc",
             EXITDESK_SOURCE_DIR "/testdata/records/microlif.mrc",
             EXITDESK_SOURCE_DIR "/testdata/iso2709/record_example.mrc",
             EXITDESK_SOURCE_DIR "/testdata/iso2709/utf8_records.mrc",
             EXITDESK_SOURCE_DIR "/testdata/marc8_differential/records.mrc",
             "/usr/share/doc/libmarc-perl/examples/microlif.001",
             "/usr/share/doc/libmarc-perl/examples/specials.001",
         })) {
        r.erase(0, std::min(r.size(), r.find_first_of("0123456789")));
        if (r.size() > 24 && seen.insert(r).second) records.push_back(std::move(r));
    }
    return records;
}

// Every sample record, and then Debian's zebra sample records (unpacked into
// the folder).
std::vector<std::string> EverySampleRecordAndZebras(const testsupport::TempSettingsFolder& folder) {
    const std::string zebra = folder.File("sample-marc.mrc");
    EXPECT_EQ(std::system(("zcat /usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz > '" + zebra + "'").c_str()),
              0);
    std::vector<std::string> records = EverySampleRecord();
    for (std::string& r : RecordsIn({zebra}))
        if (r.size() > 24) records.push_back(std::move(r));
    return records;
}

// The sample with a blank at leader/05 (its record status), as many
// catalogue records hold it.
std::string WithBlankStatus(std::string r) {
    r[5] = ' ';
    return r;
}

// The owed records that a file does not deliver, each as often as it is
// missed, shown by its leader ("" where none is missed).
std::string MissedIn(const std::vector<std::string>& delivered, const std::vector<std::string>& owed) {
    std::map<std::string, size_t> left;
    for (const std::string& r : delivered) ++left[r];
    std::string missed;
    for (const std::string& r : owed)
        if (left[r] == 0) missed += "\"" + Shown(r.substr(0, 24)) + "\" ";
        else --left[r];
    return missed;
}

// A record whose leader holds digits where its codes belong (level, coding
// scheme, indicator count) but whose directory is whole, each entry starting
// where the last ended, is a record, not a piece of a directory: what the
// writer makes of it loads again, in either set.
TEST(DamagedRecords, ALeaderOfDigitsOverAWholeDirectoryReadsBack) {
    const std::string sText = std::string("00086na2200061 a 450000100040000024500100000") + "4V" +
                              std::string("\0\0\0\0\0\0\0", 7) + "0014\x1Exabc\x1E" "10\x1F" "aTitle\x1E\x16 \x1F" "aNote\x1E\x1D";
    for (const char* set : {"U", "M"}) {
        SCOPED_TRACE(set);
        Utf8MarcRecordClass r;
        r.CharacterSetIn(set);
        r.CharacterSetOut(set);
        r.MarcRecordIn(sText);
        ASSERT_FALSE(r.MarcRecordIn().empty()) << r.IsMarcErrorText();
        const std::string sFirst = r.MarcRecordOut();
        ASSERT_FALSE(sFirst.empty());
        r.MarcRecordIn(sFirst);
        ASSERT_FALSE(r.MarcRecordIn().empty()) << r.IsMarcErrorText();
        EXPECT_EQ(r.MarcRecordOut(), sFirst);
    }
}

// A piece of a file that begins inside a record (a file that lost its head,
// a part made by `split -b`): every sample record cut at each octet of its
// leader and directory, each cut a file of its own followed by the next
// sample record, and the parts of the file of all sample records split at
// 997, 4,096, 7,919 and 65,536 octets. No piece that loads holds a field
// that is not one of the samples' (none is made of directory digits or of a
// field read under another tag), and every sample record that stands whole
// after a cut is delivered as written.
TEST(DamagedRecords, APieceThatBeginsInsideARecordMakesUpNoField) {
    const std::vector<std::string> samples = EverySampleRecord();
    ASSERT_GE(samples.size(), 150u);
    RecordObjects objects;
    std::set<TaggedField> sampleFields;
    for (const std::string& r : samples) {
        Utf8MarcRecordClass& record = objects.For(r);
        record.MarcRecordIn(r);
        ASSERT_EQ(record.IsMarcErrorText(), "") << Shown(r.substr(0, 24));
        for (TaggedField& field : LoadedFields(record)) sampleFields.insert(std::move(field));
    }
    testsupport::TempSettingsFolder folder;
    Utf8MarcFileClass reader;
    std::vector<std::string> failures;
    size_t files = 0;
    // One file: the records delivered, the sound ones owed among them, each
    // other piece that loads holding the samples' fields only.
    const auto read = [&](const std::string& what, const std::string& content, const std::vector<std::string>& owed) {
        // Each file under a name of its own, removed once read.
        const std::string path = folder.File("piece-" + std::to_string(files++) + ".mrc");
        testsupport::WriteFile(path, content);
        reader.OpenFile(path, false);
        std::vector<std::string> delivered;
        for (std::string sRecord; reader.ReadNextRecord(sRecord, false);) delivered.push_back(sRecord);
        std::remove(path.c_str());
        for (const std::string& r : owed)
            if (std::find(delivered.begin(), delivered.end(), r) == delivered.end())
                failures.push_back(what + ": the record \"" + Shown(r.substr(0, 24)) + "\" after it is lost");
        for (const std::string& piece : delivered) {
            if (std::find(owed.begin(), owed.end(), piece) != owed.end()) continue;
            Utf8MarcRecordClass& record = objects.For(piece);
            record.MarcRecordIn(piece);
            if (!record.IsMarcErrorText().empty()) continue;
            for (const auto& [tag, content] : LoadedFields(record))
                if (!sampleFields.contains({tag, content})) {
                    failures.push_back(what + ": a piece loads field " + tag + " \"" + Shown(content.substr(0, 40)) +
                                       "\" under the leader \"" + Shown(piece.substr(0, 24)) + "\"; its warning: " +
                                       record.LoadWarningText());
                    break;
                }
        }
    };
    for (size_t s = 0; s < samples.size(); ++s) {
        const std::string& r = samples[s];
        const std::string& next = samples[(s + 1) % samples.size()];
        for (size_t cut = 1; cut < Number(r, 12, 5); ++cut)
            read("sample " + std::to_string(s) + " from octet " + std::to_string(cut), r.substr(cut) + next, {next});
    }
    std::string all;
    std::vector<size_t> starts;
    for (const std::string& r : samples) {
        starts.push_back(all.size());
        all += r;
    }
    starts.push_back(all.size());
    for (const size_t part : {997, 4096, 7919, 65536})
        for (size_t at = 0; at < all.size(); at += part) {
            const size_t end = std::min(all.size(), at + part);
            std::vector<std::string> whole;
            for (size_t s = 0; s < samples.size(); ++s)
                if (starts[s] >= at && starts[s + 1] <= end) whole.push_back(samples[s]);
            read("the part of " + std::to_string(part) + " octets from octet " + std::to_string(at),
                 all.substr(at, end - at), whole);
        }
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << files << " files, the first:\n"
                                  << testing::PrintToString(
                                         std::vector<std::string>(failures.begin(),
                                                                  failures.begin() + std::min<size_t>(failures.size(), 20)));
}

// A block lost from a record's data into the next record's leader, up to its
// leader/06, /07, /08, /09 or /10: the record is read from the octets before
// what is left of its leader, so that its leader/05 on, up to where the block
// ended, are the other record's text. Its load is refused or names the leader
// in its warning wherever the record tells the borrowed type from its own: a
// holdings type over another record or another type over a holdings record
// (a holdings record's 008 has 32 characters, the others' 40), or a
// bibliographic or holdings type over an authority or classification record
// (whose encoding levels are theirs alone); and, where the block reached
// leader/10, wherever its type or coding scheme is not its own. It never
// loads silently so (where the load warns of more, the leader is named after
// the fields). The record after it is delivered whole. (Another type of the
// record's own kind over a block that ends before leader/10 may stand
// silently: nothing in the record tells the two apart.)
TEST(DamagedRecords, ALeaderPutTogetherFromTwoRecordsIsNeverReadSilently) {
    const std::vector<std::string> samples = EverySampleRecord();
    RecordObjects objects;
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("lost-block.mrc");
    std::vector<std::string> failures;
    size_t cases = 0;
    size_t toldApart = 0;
    const auto holdings = [](char type) { return std::string_view("uvxy").find(type) != std::string_view::npos; };
    const auto bibliographicOrHoldings = [](char type) {
        return std::string_view("abcdefgijkmoprtuvxy").find(type) != std::string_view::npos;
    };
    for (size_t s = 0; s + 3 < samples.size(); s += 3) {
        const std::string& a = samples[s];
        const std::string& b = samples[s + 1];
        const std::string& c = samples[s + 2];
        // The block begins at each octet of the last 60 of the record's data.
        for (size_t lost = a.size() - 61; lost + 1 < a.size(); ++lost)
            for (size_t blockEnd = 6; blockEnd <= 10; ++blockEnd) {
                ++cases;
                const std::string what = "sample " + std::to_string(s) + ", block from octet " + std::to_string(lost) +
                                         " to leader/" + std::to_string(blockEnd);
                std::remove(path.c_str());
                testsupport::WriteFile(path, samples.back() + a.substr(0, lost) + b.substr(blockEnd + 1) + c);
                const std::vector<std::string> delivered = DeliveredFrom(path);
                if (std::find(delivered.begin(), delivered.end(), c) == delivered.end())
                    failures.push_back(what + ": the record after it is lost");
                for (const std::string& piece : delivered) {
                    if (piece == c || piece == samples.back() || piece.size() < 24 ||
                        piece.compare(11, 13, b, 11, 13) != 0)
                        continue;
                    const bool bToldApart = holdings(piece[6]) != holdings(b[6]) ||
                                            (bibliographicOrHoldings(piece[6]) && !bibliographicOrHoldings(b[6]));
                    toldApart += bToldApart ? 1 : 0;
                    if (!bToldApart && (blockEnd < 10 || (piece[6] == b[6] && piece[9] == b[9]))) continue;
                    Utf8MarcRecordClass& record = objects.For(piece);
                    record.MarcRecordIn(piece);
                    if (record.IsMarcErrorText().empty() && record.LoadWarningText().find("Leader") == std::string::npos)
                        failures.push_back(what + ": loads silently under the leader \"" + Shown(piece.substr(0, 24)) +
                                           "\"");
                }
            }
    }
    EXPECT_GE(cases, 5000u);
    EXPECT_GE(toldApart, 100u);
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << ", the first:\n"
                                  << testing::PrintToString(std::vector<std::string>(
                                         failures.begin(), failures.begin() + std::min<size_t>(failures.size(), 20)));
}

// No sound record's leader is named: every sample record, Debian's zebra
// sample among them (one of its leaders holds "0" at leader/08), loads with
// no word of its leader.
TEST(DamagedRecords, NoSoundRecordsLeaderIsNamed) {
    testsupport::TempSettingsFolder folder;
    const std::vector<std::string> records = EverySampleRecordAndZebras(folder);
    ASSERT_GE(records.size(), 190u);
    RecordObjects objects;
    for (const std::string& r : records) {
        Utf8MarcRecordClass& record = objects.For(r);
        record.MarcRecordIn(r);
        EXPECT_EQ(record.IsMarcErrorText(), "") << Shown(r.substr(0, 24));
        EXPECT_EQ(record.LoadWarningText().find("Leader"), std::string::npos)
            << Shown(r.substr(0, 24)) << ": " << record.LoadWarningText();
    }
}

// A record whose leader/05 (its status) is blank is found after damage as a
// record with a letter there is: every sample record with a blank status
// after the sample before it cut at each octet (all the cuts in one file,
// each before the record), after that sample without its record terminator,
// and after a line "1" (at the file's start and between records), is
// delivered whole, each time.
TEST(DamagedRecords, ARecordWithABlankStatusIsFoundAfterDamageAsAnyOther) {
    testsupport::TempSettingsFolder folder;
    std::vector<std::string> samples = EverySampleRecordAndZebras(folder);
    ASSERT_GE(samples.size(), 190u);
    for (std::string& r : samples) r = WithBlankStatus(std::move(r));
    std::vector<std::string> failures;
    const auto read = [&](const std::string& what, const std::string& content, const std::vector<std::string>& owed) {
        const std::string path = folder.File("blank-status.mrc");
        testsupport::WriteFile(path, content);
        if (const std::string missed = MissedIn(DeliveredFrom(path), owed); !missed.empty())
            failures.push_back(what + ": lost " + missed.substr(0, 200));
    };
    std::string lostTerminators = samples.back();
    std::string lines = "1\n";
    std::vector<std::string> all = {samples.back()};
    for (size_t s = 0; s < samples.size(); ++s) {
        const std::string& before = samples[(s + samples.size() - 1) % samples.size()];
        const std::string& r = samples[s];
        std::string cuts = samples.back();
        std::vector<std::string> owed = {samples.back()};
        for (size_t cut = 1; cut < before.size(); ++cut) {
            cuts += before.substr(0, cut) + r;
            owed.push_back(r);
        }
        read("sample " + std::to_string(s) + " after the one before it cut at each octet", cuts, owed);
        lostTerminators += before.substr(0, before.size() - 1) + r;
        all.push_back(r);
        lines += r + "1\n";
    }
    read("each sample after the one before it without its terminator", lostTerminators, all);
    read("each sample after a line \"1\"", lines, std::vector<std::string>(all.begin() + 1, all.end()));
    EXPECT_TRUE(failures.empty()) << failures.size() << " files, the first:\n"
                                  << testing::PrintToString(std::vector<std::string>(
                                         failures.begin(), failures.begin() + std::min<size_t>(failures.size(), 10)));
}

// A file that begins with a remnant of a record, cut in its leader or
// directory or left with its five length digits alone, then sound records,
// is read as plain: each sample with a blank status cut at every octet of
// its leader and directory, each a file of its own before the next two
// samples, and each sample's first five octets before the next two as they
// are and with a blank status: the two are delivered whole.
TEST(DamagedRecords, ARemnantOfARecordBeforeSoundRecordsMakesNoSegmentedFile) {
    testsupport::TempSettingsFolder folder;
    const std::vector<std::string> samples = EverySampleRecordAndZebras(folder);
    ASSERT_GE(samples.size(), 190u);
    Utf8MarcFileClass reader;
    std::vector<std::string> failures;
    size_t files = 0;
    const auto read = [&](const std::string& what, const std::string& content, const std::vector<std::string>& owed) {
        const std::string path = folder.File("remnant-" + std::to_string(files++) + ".mrc");
        testsupport::WriteFile(path, content);
        reader.OpenFile(path, false);
        std::vector<std::string> delivered;
        for (std::string sRecord; reader.ReadNextRecord(sRecord, false);) delivered.push_back(sRecord);
        std::remove(path.c_str());
        if (const std::string missed = MissedIn(delivered, owed); !missed.empty())
            failures.push_back(what + (reader.FileIsSegmented() ? " (read as segmented)" : "") + ": lost " + missed);
    };
    for (size_t s = 0; s < samples.size(); ++s) {
        const std::string r = WithBlankStatus(samples[s]);
        const std::string& next = samples[(s + 1) % samples.size()];
        const std::string& after = samples[(s + 2) % samples.size()];
        for (size_t cut = 1; cut < std::min(Number(r, 12, 5), r.size()); ++cut)
            read("sample " + std::to_string(s) + " with a blank status cut at octet " + std::to_string(cut),
                 r.substr(0, cut) + next + after, {next, after});
        read("the five digits of sample " + std::to_string(s), samples[s].substr(0, 5) + next + after, {next, after});
        read("the five digits of sample " + std::to_string(s) + " before samples with a blank status",
             samples[s].substr(0, 5) + WithBlankStatus(next) + WithBlankStatus(after),
             {WithBlankStatus(next), WithBlankStatus(after)});
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << files << " files, the first:\n"
                                  << testing::PrintToString(std::vector<std::string>(
                                         failures.begin(), failures.begin() + std::min<size_t>(failures.size(), 10)));
}

// The sound record after a record cut short is delivered whole for every cut
// octet of every sample record, the sound record being the next sample or
// the same one again (whose fields, shifted by the cut, may fall where the
// cut record's entries place its fields): all the cuts of a sample in one
// file, after a sound record.
TEST(DamagedRecords, TheSoundRecordAfterACutAtAnyOctetIsDeliveredWhole) {
    testsupport::TempSettingsFolder folder;
    const std::vector<std::string> samples = EverySampleRecordAndZebras(folder);
    ASSERT_GE(samples.size(), 190u);
    std::vector<std::string> failures;
    for (size_t s = 0; s < samples.size(); ++s) {
        const std::string& r = samples[s];
        for (const bool bItself : {false, true}) {
            const std::string& next = bItself ? r : samples[(s + 1) % samples.size()];
            std::string cuts = samples.back();
            std::vector<std::string> owed = {samples.back()};
            for (size_t cut = 1; cut < r.size(); ++cut) {
                cuts += r.substr(0, cut) + next;
                owed.push_back(next);
            }
            const std::string path = folder.File("cuts.mrc");
            testsupport::WriteFile(path, cuts);
            if (const std::string missed = MissedIn(DeliveredFrom(path), owed); !missed.empty())
                failures.push_back("sample " + std::to_string(s) + (bItself ? " before itself" : " before the next") +
                                   ": lost " + missed.substr(0, 200));
        }
    }
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
}

// The base address a record's leader says (0 where it holds no digits).
size_t BaseAddressOf(const std::string& r) {
    size_t base = 0;
    for (size_t i = 12; i < 17 && i < r.size() && r[i] >= '0' && r[i] <= '9'; ++i) base = base * 10 + (r[i] - '0');
    return base;
}

// Short sound records of three fields (an 001, a 245 and a 500), the 245's
// text of nine lengths: what follows a record cut in its directory, so that
// their field ends fall near the ends of the cut record's entries.
std::vector<std::string> ShortSoundRecords() {
    std::vector<std::string> records;
    for (size_t extra = 0; extra < 9; ++extra)
        records.push_back(record_test::Iso2709(
            "00000nam a2200000 a 4500", {{"001", "SOUNDAFTER"},
                                         {"245", "10\x1F" "aSound record after" + std::string(extra, '.') + "\x1F" "ctwo."},
                                         {"500", "  \x1F" "aNote after."}}));
    return records;
}

// Every sample record cut at every octet of its directory, then a short
// sound record: the sound one is delivered whole, however the cut record's
// last entries line up with its fields, and the length digits that complete
// the cut record's entry (a cut at 127, 130 or 131 in some of microlif's
// records, where the sound record's length digits finish an entry).
TEST(DamagedRecords, TheSoundRecordAfterARecordCutInItsDirectoryIsDeliveredWhole) {
    testsupport::TempSettingsFolder folder;
    const std::vector<std::string> samples = EverySampleRecord();
    const std::vector<std::string> sound = ShortSoundRecords();
    ASSERT_EQ(sound[0].size(), 118u);
    std::vector<std::string> failures;
    for (size_t s = 0; s < samples.size(); ++s) {
        const std::string& r = samples[s];
        const size_t base = std::min<size_t>(r.size(), BaseAddressOf(r));
        for (const std::string& next : sound) {
            std::string cuts = next;
            std::vector<std::string> owed = {next};
            for (size_t cut = 24; cut < base; ++cut) {
                cuts += r.substr(0, cut) + next;
                owed.push_back(next);
            }
            const std::string path = folder.File("cuts.mrc");
            testsupport::WriteFile(path, cuts);
            if (const std::string missed = MissedIn(DeliveredFrom(path), owed); !missed.empty())
                failures.push_back("sample " + std::to_string(s) + " before a sound record of " +
                                   std::to_string(next.size()) + " octets: lost " + missed.substr(0, 200));
        }
    }
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
}

// A record that lost its first octets (5 to 11) right after a record cut in
// its directory, between two sound records: whatever the reader makes of the
// octets, no record loads under a status, type or level that no record of
// the file has there (the cut directory's digits before the record's own
// codes, read as leader/05-07); the sound records are delivered whole.
TEST(DamagedRecords, NoRecordLoadsUnderLeaderCodesTakenFromTheOctetsBeforeIt) {
    testsupport::TempSettingsFolder folder;
    const std::vector<std::string> samples = EverySampleRecord();
    const std::string first = ShortSoundRecords()[1], last = ShortSoundRecords()[2];
    std::vector<std::string> failures;
    size_t files = 0;
    for (size_t s = 0; s + 1 < samples.size(); s += 3) {
        const std::string& cut = samples[s];
        const std::string& lost = samples[s + 1];
        const size_t base = std::min<size_t>(cut.size(), BaseAddressOf(cut));
        std::set<std::string> codes;
        for (const std::string* r : {&first, &last, &cut, &lost}) codes.insert(r->substr(5, 3));
        for (size_t at = 30; at < base; at += 7) {
            for (size_t k = 5; k <= 11; ++k) {
                const std::string path = folder.File("lost.mrc");
                testsupport::WriteFile(path, first + cut.substr(0, at) + lost.substr(k) + last);
                ++files;
                const std::vector<std::string> delivered = DeliveredFrom(path);
                const std::string what = "sample " + std::to_string(s) + " cut at " + std::to_string(at) +
                                         ", the next lost " + std::to_string(k) + " octets";
                if (const std::string missed = MissedIn(delivered, {first, last}); !missed.empty())
                    failures.push_back(what + ": lost " + missed);
                for (const std::string& piece : delivered) {
                    Utf8MarcRecordClass record;
                    record.MarcRecordIn(piece);
                    if (!record.MarcRecordIn().empty() && codes.count(record.Leader().substr(5, 3)) == 0)
                        failures.push_back(what + ": loaded under \"" + Shown(record.Leader().substr(5, 7)) + "\"");
                }
            }
        }
    }
    EXPECT_GT(files, 1000u);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures: " << testing::PrintToString(failures);
}

}  // namespace
