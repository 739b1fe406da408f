// Many records as one document: the collection writer over the sample
// records and over records built and changed in the program, each collection
// read by libxml2 and xmllint, the MARCXML ones validated against the MARC 21
// slim schema; every record element the one XMLRecordOut gives for the record
// alone; the reasons of the refusals.
#include "marc/xml/xml_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <functional>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "marc/record/allocation_faults.h"
#include "marc/record/marc_file.h"
#include "marc/xml/xml_test_support.h"

namespace {

const std::string kSource = EXITDESK_SOURCE_DIR;
using xml_test::D;

// The records of sample files, each read by the file reader.
std::vector<std::string> RecordsOf(const std::vector<std::string>& files) {
    std::vector<std::string> records;
    for (const std::string& name : files) {
        Utf8MarcFileClass file;
        file.OpenFile(kSource + "/testdata/records/" + name);
        std::string sRecord;
        while (file.ReadNextRecord(sRecord)) records.push_back(sRecord);
    }
    return records;
}

struct Written {
    std::string document;
    long added = 0;
    std::vector<std::string> alone;  // each added record's own document
};

Written WriteCollection(int32_t form, const std::vector<std::string>& records, const std::string& sSetIn) {
    Written written;
    XmlCollectionWriter writer(form);
    Utf8MarcRecordClass record;
    record.CharacterSetIn(sSetIn);
    for (const std::string& sRecord : records) {
        record.MarcRecordIn(sRecord);
        const size_t before = written.document.size();
        if (writer.Add(record, written.document)) {
            ++written.added;
            written.alone.push_back(record.XMLRecordOut(form));
        } else {
            EXPECT_EQ(written.document.size(), before) << "a refused record wrote nothing";
        }
    }
    writer.Finish(written.document);
    return written;
}

// Each record's element is the one its own document holds: the document of
// one record is the collection of that record alone.
void ExpectElementsOfTheirOwnDocuments(const std::string& sCollection, const std::vector<std::string>& alone) {
    for (size_t i = 0; i < alone.size(); ++i) {
        const std::string sElementOf = alone[i].substr(0, alone[i].rfind("\r\n</"));
        const std::string sElement = sElementOf.substr(sElementOf.find("\r\n\t<"));
        EXPECT_NE(sCollection.find(sElement), std::string::npos) << "record " << i;
    }
}

TEST(XmlCollection, ManyRecordsMakeOneDocumentThatXmllintAndTheSchemaRead) {
    const std::vector<std::string> all =
        RecordsOf({"bib-utf8.mrc", "bib-marc8.mrc", "auth-utf8.mrc", "auth-marc8.mrc", "microlif.mrc"});
    const std::vector<std::string> one(all.begin(), all.begin() + 1);
    const struct {
        const char* name;
        int32_t form;
        std::vector<std::string> records;
        std::string root;    // the collection element, and each record's
        std::string record;  // element in it
        long expected;       // records that have an element in this collection
    } cases[] = {
        {"MARCXML of no record", xml_forms::kMarcxml, {}, "marc:collection", "marc:record", 0},
        {"MARCXML of one record", xml_forms::kMarcxml, one, "marc:collection", "marc:record", 1},
        {"MARCXML of every sample", xml_forms::kMarcxml, all, "marc:collection", "marc:record",
         static_cast<long>(all.size())},
        {"MODS of no record", xml_forms::kModsOrMads, {}, "mods:modsCollection", "mods:mods", 0},
        {"MODS of one record", xml_forms::kModsOrMads, one, "mods:modsCollection", "mods:mods", 1},
        // The authority records have MADS documents: left out of a MODS collection.
        {"MODS of every sample", xml_forms::kModsOrMadsAlso, all, "mods:modsCollection", "mods:mods", 43 + 43 + 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = WriteCollection(c.form, c.records, "U");
        EXPECT_EQ(written.added, c.expected);
        xml_test::XmlDoc doc = xml_test::Parse(written.document);
        ASSERT_TRUE(doc);
        EXPECT_EQ(xml_test::XPathNumber(doc.get(), "count(/" + c.root + ")"), 1);
        EXPECT_EQ(xml_test::XPathNumber(doc.get(), "count(/" + c.root + "/*)"), c.expected);
        EXPECT_EQ(xml_test::XPathNumber(doc.get(), "count(/" + c.root + "/" + c.record + ")"), c.expected);
        ExpectElementsOfTheirOwnDocuments(written.document, written.alone);
        EXPECT_TRUE(xml_test::XmllintAccepts(written.document,
                                             c.form == xml_forms::kMarcxml ? xml_test::kMarcxmlSchema : ""));
    }
}

// Any record the object holds goes in: one started with NewRecord and built
// with FldAdd, one loaded and then changed, one loaded. The three make one
// collection that libxml2 reads and the schema accepts, each record's element
// the one XMLRecordOut writes for it; Records() after Finish counts them.
TEST(XmlCollection, BuiltChangedAndLoadedRecordsMakeOneValidCollection) {
    const std::vector<std::string> records = RecordsOf({"bib-utf8.mrc"});
    XmlCollectionWriter writer(xml_forms::kMarcxml);
    Utf8MarcRecordClass record;
    std::string sDocument;
    std::vector<std::string> alone;
    const auto add = [&](const char* what) {
        EXPECT_TRUE(writer.Add(record, sDocument)) << what << ": " << writer.AddErrorText();
        EXPECT_EQ(writer.AddErrorText(), "") << what;
        alone.push_back(record.XMLRecordOut(xml_forms::kMarcxml));
    };
    record.NewRecord("a", "m");
    record.FldAdd("100", "1 ", D("$aAuthor, Ann,$d1950-"), false);
    record.FldAdd("245", "10", D("$aA built record /$cAnn Author."), false);
    add("built");
    record.MarcRecordIn(records[0]);
    ASSERT_TRUE(record.FldFindFirst("245", ""));
    record.FldChange("245", "14", D("$aThe changed title."));
    record.FldAdd("500", "  ", D("$aA note added <after> the load & kept."), false);
    add("changed");
    record.MarcRecordIn(records[1]);
    add("loaded");
    writer.Finish(sDocument);
    EXPECT_EQ(writer.Records(), 3);

    xml_test::XmlDoc doc = xml_test::Parse(sDocument);
    ASSERT_TRUE(doc);
    EXPECT_EQ(xml_test::XPathNumber(doc.get(), "count(/marc:collection/*)"), 3);
    const std::vector<xml_test::ParsedRecord> parsed = xml_test::MarcxmlRecords(doc.get());
    ASSERT_EQ(parsed.size(), 3u);
    const auto holds = [](const xml_test::ParsedRecord& r, const std::string& field) {
        return std::find(r.fields.begin(), r.fields.end(), field) != r.fields.end();
    };
    EXPECT_EQ(parsed[0].leader.substr(6, 2), "am");
    EXPECT_TRUE(holds(parsed[0], "100 1  $aAuthor, Ann,$d1950-"));
    EXPECT_TRUE(holds(parsed[0], "245 10 $aA built record /$cAnn Author."));
    EXPECT_TRUE(holds(parsed[1], "245 14 $aThe changed title."));
    EXPECT_TRUE(holds(parsed[1], "500    $aA note added <after> the load & kept."));
    ExpectElementsOfTheirOwnDocuments(sDocument, alone);
    EXPECT_TRUE(xml_test::XmllintAccepts(sDocument, xml_test::kMarcxmlSchema));
}

TEST(XmlCollection, RecordsWithoutAnElementAndFormsWithoutACollectionAreRefusedWithTheReason) {
    const std::vector<std::string> auth = RecordsOf({"auth-utf8.mrc"});
    const std::vector<std::string> bib = RecordsOf({"bib-utf8.mrc"});
    const auto load = [](const std::string& sRecord) {
        return [sRecord](Utf8MarcRecordClass& record) { record.MarcRecordIn(sRecord); };
    };
    const std::string sNoRecord = "The object holds no record: none loaded or started with NewRecord";
    const struct {
        const char* name;
        int32_t form;
        std::function<void(Utf8MarcRecordClass&)> setup;
        std::string reason;
    } cases[] = {
        {"an object without a record", xml_forms::kMarcxml, [](Utf8MarcRecordClass&) {}, sNoRecord},
        {"a field added to an object without a record", xml_forms::kMarcxml,
         [](Utf8MarcRecordClass& record) { record.FldAdd("245", "10", D("$aNo leader"), false); }, sNoRecord},
        {"a load that failed after one that loaded", xml_forms::kMarcxml,
         [&](Utf8MarcRecordClass& record) {
             record.MarcRecordIn(bib[0]);
             record.MarcRecordIn("00049nam a2200000 a 4500");
         },
         "The object holds no record: its last load failed (Too short to be a MARC record)"},
        {"an authority record in MODS", xml_forms::kModsOrMads, load(auth[0]),
         "A record of kind A has no MODS document"},
        {"a holdings record in MODS", xml_forms::kModsLocal,
         [](Utf8MarcRecordClass& record) { record.NewRecord("x", " "); }, "A record of kind H has no MODS document"},
        {"Dublin Core", 2, load(auth[0]), "Form 2 has no collection"},
        {"OAI Dublin Core", 4, load(auth[0]), "Form 4 has no collection"},
        {"no form", 7, load(auth[0]), "Form 7 has no collection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8MarcRecordClass record;
        c.setup(record);
        XmlCollectionWriter writer(c.form);
        std::string sOut;
        EXPECT_FALSE(writer.Add(record, sOut));
        EXPECT_EQ(writer.AddErrorText(), c.reason);
        EXPECT_EQ(sOut, "");
        EXPECT_EQ(writer.Records(), 0);
    }
    // A form without a collection writes no document at all.
    XmlCollectionWriter none(2);
    std::string sOut;
    none.Finish(sOut);
    EXPECT_EQ(sOut, "");
}

// A call that a failed allocation ends raises it, appends nothing and leaves
// the writer as it was: the same call made again, and the calls after it,
// write the document written without faults. Each allocation of the first
// Add, of a later Add and of Finish fails in turn.
TEST(XmlCollection, AnAddOrFinishThatAnAllocationFailsAppendsNothing) {
    using namespace allocation_faults;
    const std::vector<std::string> records = RecordsOf({"bib-utf8.mrc"});
    struct Run {
        Utf8MarcRecordClass record;
        XmlCollectionWriter writer{xml_forms::kMarcxml};
        std::string sOut;
    };
    // Steps 0 and 1 load a record and add it, step 2 finishes; the load is
    // made before the step's faults begin.
    const auto load = [&](Run& run, int step) {
        if (step < 2) run.record.MarcRecordIn(records[step]);
    };
    const auto call = [](Run& run, int step) {
        if (step == 2) {
            run.writer.Finish(run.sOut);
        } else {
            ASSERT_TRUE(run.writer.Add(run.record, run.sOut));
        }
    };
    std::string sNormal;
    long allocations[3] = {};
    {
        Run run;
        for (int step = 0; step < 3; ++step) {
            load(run, step);
            const long lStart = tAllocations;
            call(run, step);
            allocations[step] = tAllocations - lStart;
        }
        sNormal = run.sOut;
    }
    long lFaults = 0;
    for (int failing = 0; failing < 3; ++failing) {
        for (long k = 1; k <= allocations[failing]; ++k) {
            SCOPED_TRACE("step " + std::to_string(failing) + ", allocation " + std::to_string(k));
            Run run;
            for (int step = 0; step < 3; ++step) {
                load(run, step);
                if (step != failing) {
                    call(run, step);
                    continue;
                }
                const std::string sBefore = run.sOut;
                const long lRecords = run.writer.Records();
                tFailFrom = tAllocations + k;
                bool bRaised = false;
                try {
                    call(run, step);
                } catch (const std::bad_alloc&) {
                    bRaised = true;
                }
                tAllocationsFail = false;
                tFailFrom = -1;
                ++lFaults;
                if (!bRaised) continue;
                EXPECT_EQ(run.sOut, sBefore);
                EXPECT_EQ(run.writer.Records(), lRecords);
                call(run, step);
            }
            EXPECT_EQ(run.sOut, sNormal);
        }
    }
    EXPECT_GT(lFaults, 0);
    std::printf("[ promise ] %ld allocation faults injected into a collection's calls\n", lFaults);
}

// After Finish the writer starts a new document: two in a row are each whole.
TEST(XmlCollection, FinishEndsOneDocumentAndTheNextAddStartsAnother) {
    const std::vector<std::string> records = RecordsOf({"bib-utf8.mrc"});
    XmlCollectionWriter writer(xml_forms::kMarcxml);
    Utf8MarcRecordClass record;
    std::string sFirst, sSecond;
    for (size_t i = 0; i < 3; ++i) {
        record.MarcRecordIn(records[i]);
        ASSERT_TRUE(writer.Add(record, i < 2 ? sFirst : sSecond));
        if (i == 1) {
            EXPECT_EQ(writer.Records(), 2);
            writer.Finish(sFirst);
            EXPECT_EQ(writer.Records(), 2);  // the collection just ended
        }
    }
    EXPECT_EQ(writer.Records(), 1);  // the next one
    writer.Finish(sSecond);
    EXPECT_EQ(writer.Records(), 1);
    for (const std::string* document : {&sFirst, &sSecond}) {
        xml_test::XmlDoc doc = xml_test::Parse(*document);
        ASSERT_TRUE(doc);
        EXPECT_EQ(xml_test::XPathNumber(doc.get(), "count(/marc:collection/marc:record)"), document == &sFirst ? 2 : 1);
    }
}

}  // namespace
