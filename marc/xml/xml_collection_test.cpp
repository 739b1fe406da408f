// Many records as one document: the collection writer over the sample
// records, each collection read by libxml2 and xmllint, the MARCXML ones
// validated against the MARC 21 slim schema; every record element the one
// XMLRecordOut gives for the record alone.
#include "marc/xml/xml_collection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "marc/record/marc_file.h"
#include "marc/xml/xml_test_support.h"

namespace {

const std::string kSource = EXITDESK_SOURCE_DIR;

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
        // Each record's element is the one its own document holds: the
        // document of one record is the collection of that record alone.
        for (size_t i = 0; i < written.alone.size(); ++i) {
            const std::string sElementOf = written.alone[i].substr(0, written.alone[i].rfind("\r\n</"));
            const std::string sElement = sElementOf.substr(sElementOf.find("\r\n\t<"));
            ASSERT_NE(written.document.find(sElement), std::string::npos) << "record " << i;
        }
        const std::string path = ::testing::TempDir() + "collection_" + std::to_string(::getpid()) + ".xml";
        testsupport::WriteFile(path, written.document);
        EXPECT_EQ(Shell("xmllint --noout --nonet '" + path + "' 2>/dev/null"), 0);
        if (c.form == xml_forms::kMarcxml) {
            EXPECT_EQ(Shell("xmllint --noout --nonet --schema '" + kSource + "/testdata/schemas/MARC21slim.xsd' '" +
                            path + "' 2>/dev/null"),
                      0);
        }
        std::remove(path.c_str());
    }
}

TEST(XmlCollection, RecordsWithoutAnElementAndFormsWithoutACollectionAreRefused) {
    const std::vector<std::string> auth = RecordsOf({"auth-utf8.mrc"});
    const struct {
        const char* name;
        int32_t form;
        std::string record;  // "" for an object that holds no record
    } cases[] = {
        {"an object without a record", xml_forms::kMarcxml, ""},
        {"an authority record in MODS", xml_forms::kModsOrMads, auth[0]},
        {"Dublin Core", 2, auth[0]},
        {"OAI Dublin Core", 4, auth[0]},
        {"no form", 7, auth[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8MarcRecordClass record;
        if (!c.record.empty()) record.MarcRecordIn(c.record);
        XmlCollectionWriter writer(c.form);
        std::string sOut;
        EXPECT_FALSE(writer.Add(record, sOut));
        EXPECT_EQ(sOut, "");
        EXPECT_EQ(writer.Records(), 0);
    }
    // A form without a collection writes no document at all.
    XmlCollectionWriter none(2);
    std::string sOut;
    none.Finish(sOut);
    EXPECT_EQ(sOut, "");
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
            EXPECT_EQ(writer.Records(), 0);
        }
    }
    writer.Finish(sSecond);
    for (const std::string* document : {&sFirst, &sSecond}) {
        xml_test::XmlDoc doc = xml_test::Parse(*document);
        ASSERT_TRUE(doc);
        EXPECT_EQ(xml_test::XPathNumber(doc.get(), "count(/marc:collection/marc:record)"), document == &sFirst ? 2 : 1);
    }
}

}  // namespace
