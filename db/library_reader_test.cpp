// The reader's frame: construction, settings, login, connection, the version
// and character-set probes, the debug file and disconnection, against the real
// driver manager and the SQLite test database.

#include "db/library_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>

#include "db/library_reader_test_support.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/paths.h"

namespace {

using readertest::ExpectRaised;
using readertest::kBase;
using readertest::ReaderFixture;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Without a database: the settings folder only.
class ReaderSettingsTest : public ::testing::Test {
protected:
    // Every call gives VGERREAD.INI in the temporary settings folder the whole text passed, and a
    // reader built afterwards reads its settings from that folder.
    void WriteReaderSettings(const std::string& text) { WriteFile(settings.File("VGERREAD.INI"), text); }
    testsupport::TempSettingsFolder settings;
};

// The setter adds a full stop when the last character of the given prefix is not one. "" becomes
// "." and "a.b" becomes "a.b.", because a dot inside the text does not count. A prefix that
// already ends in a full stop is kept as it is.
TEST_F(ReaderSettingsTest, TableNamePrefixAlwaysEndsInAFullStop) {
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {{"", "."}, {"VOYAGER", "VOYAGER."}, {"VOYAGER.", "VOYAGER."}, {"a.b", "a.b."}};
    // A new reader for each case, so no prefix from the previous case can hide a missing full
    // stop.
    for (const auto& c : cases) {
        VgerReaderClass7 reader;
        reader.TableNamePrefix(c.given);
        // Streaming the given text names the failing case in the test output.
        EXPECT_EQ(reader.TableNamePrefix(), c.stored) << c.given;
    }
}

// An empty DSN is refused without touching the earlier value. The checks before any look-up run in
// a fixed order: prefix first, then UID, then PWD.
TEST_F(ReaderSettingsTest, LoginValidationAndTheOrderOfTheConnectionChecks) {
    VgerReaderClass7 reader;
    reader.DSN("LIBRARY");
    // Error 380 comes from the DSN setter itself. The next line shows that the earlier value
    // "LIBRARY" survives the refused assignment.
    ExpectRaised([&] { reader.DSN(""); }, 380, "Invalid value for DSN property");
    EXPECT_EQ(reader.DSN(), "LIBRARY");

    // The prefix is missing, and is reported before anything else.
    reader.uID("");
    // The UID was also emptied just before, yet the prefix error is the one raised. This shows the
    // prefix is checked before the UID.
    ExpectRaised([&] { reader.RetrieveItemRecordByBarcode("123"); }, kBase + 1061, "No TableNamePrefix supplied");
    reader.TableNamePrefix("main");
    // With a prefix set, the empty UID is now the first failing check, at base plus 1064.
    ExpectRaised([&] { reader.RetrieveItemRecordByBarcode("123"); }, kBase + 1064, "No UID supplied");
    reader.uID("u");
    // The UID is now present, so the empty PWD is the only check left to fail, at base plus 1065.
    reader.PWD("");
    ExpectRaised([&] { reader.RetrieveItemRecordByBarcode("123"); }, kBase + 1065, "No PWD supplied");
}

// DebuggingOn accepts TRUE, true, 1 and -1 as on, and FALSE and 0 as off. These files have no
// [General] Version, so the debugging keys are read even when the login settings would not be.
TEST_F(ReaderSettingsTest, DebuggingOnIsReadAsABoolean) {
    // Each case names a debug file inside the temporary folder, so a case that turns debugging on
    // writes nothing outside it.
    const std::string debugFile = settings.File("debug.txt");
    const struct {
        const char* text;
        bool on;
    } cases[] = {{"TRUE", true}, {"true", true}, {"1", true}, {"-1", true}, {"FALSE", false}, {"0", false}};
    for (const auto& c : cases) {
        WriteReaderSettings(std::string("[General]\r\nDebuggingOn=") + c.text + "\r\nDebuggingFile=" + debugFile +
                            "\r\n");
        VgerReaderClass7 reader;
        EXPECT_EQ(reader.DebuggingOn(), c.on) << c.text;
    }
    // YES is not taken as a boolean. Construction itself then raises a type mismatch, whose source
    // is empty rather than the reader's own, as the last argument of ExpectRaised requires.
    WriteReaderSettings("[General]\r\nDebuggingOn=YES\r\n");
    ExpectRaised([] { VgerReaderClass7 reader; }, ErrorNumber::TypeMismatch, "Type mismatch", "");
}

// The [Login] and [Tables] sections are only read when [General] has a Version. A
// SettingsAreAutomatic of FALSE or FALSEHOOD also stops the load, while lower-case false does not.
TEST_F(ReaderSettingsTest, SettingsAreLoadedOnlyWithAVersionAndUnlessAutomaticIsFalse) {
    // Login and tables are the same in every case; only the [General] text varies. Whether DSN
    // reads FROMFILE therefore tells whether the file was loaded.
    const std::string login = "[Login]\r\nDSN=FROMFILE\r\nUID=u\r\nPWD=p\r\n[Tables]\r\nTableNamePrefix=VGER\r\n";
    // With no Version, SettingsAreAutomatic still reports true. With a Version but no key, the
    // file loads and the property reports false. With Yes, the file loads and the property reports
    // true.
    const struct {
        std::string general;
        bool loaded;
        bool automatic;
    } cases[] = {
        {"[General]\r\n", false, true},                                    // no Version: nothing loaded
        {"[General]\r\nVersion=1.0.0\r\n", true, false},                    // LoadSettings' own default is FALSE
        {"[General]\r\nVersion=1.0.0\r\nSettingsAreAutomatic=FALSE\r\n", false, false},
        {"[General]\r\nVersion=1.0.0\r\nSettingsAreAutomatic=FALSEHOOD\r\n", false, false},
        {"[General]\r\nVersion=1.0.0\r\nSettingsAreAutomatic=false\r\n", true, false},  // only upper case stops
        {"[General]\r\nVersion=1.0.0\r\nSettingsAreAutomatic=Yes\r\n", true, true},
    };
    for (const auto& c : cases) {
        WriteReaderSettings(c.general + login);
        VgerReaderClass7 reader;
        // A loaded file shows in the DSN, which otherwise keeps the reader's own default.
        EXPECT_EQ(reader.DSN() == "FROMFILE", c.loaded) << c.general;
        // A loaded prefix VGER gains its full stop through the setter; an unloaded reader keeps an
        // empty prefix.
        EXPECT_EQ(reader.TableNamePrefix(), c.loaded ? "VGER." : "") << c.general;
        EXPECT_EQ(reader.SettingsAreAutomatic(), c.automatic) << c.general;
    }
}

// A settings file that names a data source but has no [General] Version is
// still not read; the errors of the login it would have given name the key,
// so that a new user sees why the data source was not taken.
TEST_F(ReaderSettingsTest, AFileWithADataSourceAndNoVersionIsNamedInTheLoginErrors) {
    // The note is appended to each login error. It names the key that was found and the key that
    // is missing, so the reason the data source was ignored shows in the message.
    const std::string note =
        " (VGERREAD.INI names [Login] DSN but has no [General] Version, so none of its settings were read)";
    // Everything a login needs is in the file except [General] Version.
    WriteReaderSettings("[Login]\r\nDSN=LIBRARY\r\nUID=u\r\nPWD=p\r\n[Tables]\r\nTableNamePrefix=main\r\n");
    {
        VgerReaderClass7 reader;
        // NotConfigured shows that nothing was taken from the file.
        EXPECT_EQ(reader.DSN(), "NotConfigured");
        ExpectRaised([&] { reader.RetrieveItemRecordByBarcode("123"); }, kBase + 1061,
                     "No TableNamePrefix supplied" + note);
        reader.TableNamePrefix("main");
        // NotConfigured counts as no DSN. The DSN check, at base plus 1063, comes after the prefix
        // check, and both carry the note.
        ExpectRaised([&] { reader.RetrieveItemRecordByBarcode("123"); }, kBase + 1063, "No DSN supplied" + note);
    }
    // Without a data source in the file the errors are the plain ones.
    WriteReaderSettings("[Login]\r\nUID=u\r\n");
    VgerReaderClass7 reader;
    ExpectRaised([&] { reader.RetrieveItemRecordByBarcode("123"); }, kBase + 1061, "No TableNamePrefix supplied");
}

// The README's reader example is db/reader_example.cpp (its second C++
// block; the installed package's check builds and runs the program).
TEST(ReaderExample, TheReadmeBlockIsTheProgram) {
    // The README is read from the source tree. The block after its first cpp fence must match the
    // example file byte for byte.
    const std::string readme = ReadFile(std::string(EXITDESK_SOURCE_DIR) + "/README.md");
    const std::string open = "```cpp\n";
    // This is the first block's opening fence. The search for the second one starts just past it,
    // so the same fence is not found twice.
    const size_t first = readme.find(open);
    ASSERT_NE(first, std::string::npos);
    const size_t begin = readme.find(open, first + open.size());
    ASSERT_NE(begin, std::string::npos);
    // end is the newline just before the closing fence. Taking end + 1 - begin - open.size()
    // characters keeps that newline. For example, with begin 10, an opening fence of 7 characters
    // and end 40, the substring runs from 17 for 24 characters and includes the newline at 40.
    const size_t end = readme.find("\n```\n", begin);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(readme.substr(begin + open.size(), end + 1 - begin - open.size()),
              ReadFile(std::string(EXITDESK_SOURCE_DIR) + "/db/reader_example.cpp"));
}

// Both item flags come from [General]. Yes counts as true here. DSN=D is present because a loaded
// file without a DSN fails, as the second half shows.
TEST_F(ReaderSettingsTest, ItemFlagsComeFromTheSettingsFile) {
    WriteReaderSettings(
        "[General]\r\nVersion=1.0.0\r\nItemBarcodeIsNumeric=FALSE\r\nItemSequenceNewItemsAtTop=Yes\r\n"
        "[Login]\r\nDSN=D\r\n");
    VgerReaderClass7 reader;
    EXPECT_FALSE(reader.ItemBarcodeIsNumeric());
    EXPECT_TRUE(reader.ItemSequenceNewItemsAtTop());

    // An empty DSN in a loaded file fails construction.
    WriteReaderSettings("[General]\r\nVersion=1.0.0\r\n[Login]\r\nUID=u\r\n");
    ExpectRaised([] { VgerReaderClass7 r; }, 380, "Invalid value for DSN property");
}

// Values set on one reader and written with WriteSettings come back from the file, both through a
// new reader's construction and through an explicit ReadSettings.
TEST_F(ReaderSettingsTest, WriteSettingsThenReadSettingsGivesTheSameValues) {
    {
        VgerReaderClass7 reader;
        reader.DSN("LIB");
        reader.uID("user");
        reader.PWD("pass word");
        reader.TableNamePrefix("VGER");
        reader.ItemBarcodeIsNumeric(false);
        reader.ItemSequenceNewItemsAtTop(true);
        // The writing reader's scope closes before the file is inspected.
        reader.WriteSettings();
    }
    const std::string written = ReadFile(settings.File("VGERREAD.INI"));
    // The written file uses upper-case TRUE/FALSE and keeps the space inside the password. The
    // prefix is stored with the full stop the setter added.
    for (const char* line : {"SettingsAreAutomatic=TRUE", "ItemBarcodeIsNumeric=FALSE", "ItemSequenceNewItemsAtTop=TRUE",
                             "DSN=LIB", "UID=user", "PWD=pass word", "TableNamePrefix=VGER."})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    // The written Version is the reader's own. A temporary reader supplies it for the comparison.
    EXPECT_NE(written.find("Version=" + VgerReaderClass7().Version()), std::string::npos);

    // The written file carries a Version and SettingsAreAutomatic=TRUE, so construction loads it.
    VgerReaderClass7 reader;  // loads the file at construction
    EXPECT_EQ(reader.DSN(), "LIB");
    EXPECT_EQ(reader.uID(), "user");
    EXPECT_EQ(reader.PWD(), "pass word");
    EXPECT_EQ(reader.TableNamePrefix(), "VGER.");
    EXPECT_FALSE(reader.ItemBarcodeIsNumeric());
    reader.DSN("OTHER");
    // ReadSettings overwrites the DSN changed after construction with the file's value.
    reader.ReadSettings();
    EXPECT_EQ(reader.DSN(), "LIB");
}

// After Disconnect, Version and VgerCharacterSet still answer. Setting DSN, reading ResultSet, a
// second Disconnect and reading TraceOn each raise ObjectNotSet, because each of them needs the
// session.
TEST_F(ReaderSettingsTest, AfterDisconnectEveryUseOfTheSessionRaises91) {
    VgerReaderClass7 reader;
    reader.Disconnect();
    EXPECT_EQ(reader.Version(), VgerReaderClass7().Version());
    EXPECT_EQ(reader.VgerCharacterSet(), "U");
    const std::string notSet = "Object variable or With block variable not set";
    ExpectRaised([&] { reader.DSN("X"); }, ErrorNumber::ObjectNotSet, notSet);
    ExpectRaised([&] { reader.ResultSet(); }, ErrorNumber::ObjectNotSet, notSet);
    ExpectRaised([&] { reader.Disconnect(); }, ErrorNumber::ObjectNotSet, notSet);
    ExpectRaised([&] { reader.TraceOn(); }, ErrorNumber::ObjectNotSet, notSet);
}

// ---- against the database ----

class ReaderConnectionTest : public ReaderFixture {};

// LoggedInReader only sets the login, so the session starts unconnected. The first VgerVersion
// connects, reads the version and runs the Unicode probe. Afterwards the probe is marked done and
// not running, and no saved set or retrieval mode is left behind.
TEST_F(ReaderConnectionTest, FirstUseConnectsReadsTheVersionAndProbesTheRecords) {
    auto reader = LoggedInReader();
    EXPECT_FALSE(reader->Session().Connected());
    EXPECT_EQ(reader->VgerVersion(), "2001.1.3");
    EXPECT_EQ(reader->VgerMajorVersion(), 2001);
    EXPECT_TRUE(reader->Session().Connected());
    EXPECT_TRUE(reader->DatabaseTestedForUnicode());
    EXPECT_FALSE(reader->TestingForUnicode());
    ExpectFrameRestored(*reader, 0);
    EXPECT_EQ(reader->VgerCharacterSet(), "U");
}

// For the major version, first parts 96, 98 and 99 gain 1900. 95, 7 and 100 stay as they are,
// four-digit years stay, and empty text gives 0.
TEST_F(ReaderConnectionTest, MajorVersionOfTheVersionText) {
    const struct {
        const char* text;
        int16_t major;
    } cases[] = {{"98.1.2", 1998}, {"96", 1996}, {"99.9", 1999}, {"1999.0.1", 1999}, {"2001.1.3", 2001},
                 {"7.2", 7},       {"", 0},      {"95.0", 95},  {"100.1", 100}};
    for (const auto& c : cases) {
        // Each case rewrites the DATABASE row before a new reader reads it.
        db.Execute(std::string("UPDATE VERSIONS SET VERSION = '") + c.text + "' WHERE MODULE = 'DATABASE'");
        auto reader = LoggedInReader();
        EXPECT_EQ(reader->VgerMajorVersion(), c.major) << c.text;
    }
}

// A DATABASE version too large for 16 bits is passed over; the reader then reports 98.2, major
// 1998. With the whole table gone the text is empty, the major stays at 2000, and the frame is
// still restored.
TEST_F(ReaderConnectionTest, VersionFallsBackToCatAndThenKeepsItsDefault) {
    // A DATABASE version that does not fit in 16 bits cannot be read.
    db.Execute("UPDATE VERSIONS SET VERSION = '70000.1' WHERE MODULE = 'DATABASE'");
    auto fallback = LoggedInReader();
    EXPECT_EQ(fallback->VgerMajorVersion(), 1998);
    EXPECT_EQ(fallback->VgerVersion(), "98.2");

    db.Execute("DROP TABLE VERSIONS");
    auto reader = LoggedInReader();
    EXPECT_EQ(reader->VgerMajorVersion(), 2000);
    EXPECT_EQ(reader->VgerVersion(), "");
    ExpectFrameRestored(*reader, 0);
}

// With the holdings tables emptied, the probe finds no record but still completes and marks the
// database tested.
TEST_F(ReaderConnectionTest, ProbeWithoutAnyRecordCompletes) {
    db.Execute("DELETE FROM MFHD_MASTER; DELETE FROM MFHD_DATA");
    auto reader = LoggedInReader();
    reader->RetrieveItemRecordByBarcode("39001");
    EXPECT_TRUE(reader->DatabaseTestedForUnicode());
}

// A probe that fails on a missing table raises to the caller of ExecuteSQL. Neither probe flag is
// left set, so the next call runs the probe again.
TEST_F(ReaderConnectionTest, AFailedProbeLeavesNoStateAndRunsAgain) {
    db.Execute("ALTER TABLE MFHD_MASTER RENAME TO MFHD_MASTER_AWAY");
    auto reader = LoggedInReader();
    int16_t set = 0;
    EXPECT_THROW(reader->ExecuteSQL("SELECT 1", set), RaisedError);
    EXPECT_FALSE(reader->TestingForUnicode());
    EXPECT_FALSE(reader->DatabaseTestedForUnicode());
    ExpectFrameRestored(*reader, 0);

    db.Execute("ALTER TABLE MFHD_MASTER_AWAY RENAME TO MFHD_MASTER");
    set = 0;
    // With the table back, the probe runs on this call, and ExecuteSQL returns set 1 through its
    // reference argument.
    reader->ExecuteSQL("SELECT 1", set);
    EXPECT_TRUE(reader->DatabaseTestedForUnicode());
    EXPECT_EQ(set, 1);
}

// A data source the driver manager does not know fails the connection with base plus 1006, and the
// frame is restored.
TEST_F(ReaderConnectionTest, AConnectionThatFailsReachesTheCaller) {
    auto reader = LoggedInReader();
    reader->DSN("NO_SUCH_SOURCE");
    try {
        reader->RetrieveItemRecordByBarcode("39001");
        ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), kBase + 1006);
    }
    ExpectFrameRestored(*reader, 0);
}

TEST_F(ReaderConnectionTest, DisconnectDuringAYieldRaises91InsteadOfCrashing) {
    auto reader = LoggedInReader();
    bool disconnected = false;
    // The pump runs this callback when the look-up yields to events. The flag makes it disconnect
    // only on the first yield.
    platform::ScopedEventPump pump([&] {
        if (disconnected) return;
        disconnected = true;
        reader->Disconnect();
    });
    // The look-up finds its session gone after the yield and raises ObjectNotSet.
    ExpectRaised([&] { reader->RetrieveItemRecordByBarcode("39001"); }, ErrorNumber::ObjectNotSet,
                 "Object variable or With block variable not set");
    // This confirms the look-up did yield, so the error came from the disconnect and not from
    // something else.
    EXPECT_TRUE(disconnected);
}

// The trace file name and TraceOn set on the reader reach the session object.
TEST_F(ReaderConnectionTest, TraceSettingsPassToTheSession) {
    auto reader = LoggedInReader();
    reader->TraceFileName("trace.log");
    reader->TraceOn(true);
    EXPECT_EQ(reader->Session().TraceFileName(), "trace.log");
    EXPECT_TRUE(reader->TraceOn());
}

// ---- the debug file ----

class ReaderDebugFileTest : public ReaderFixture {
protected:
    // There is no Version, so login settings are not loaded; the debugging keys are still read.
    // Login comes from LoggedInReader.
    void WriteDebugSettings(const std::string& debugFile) {
        WriteFile(settings.File("VGERREAD.INI"),
                  "[General]\r\nDebuggingOn=True\r\nDebuggingFile=" + debugFile + "\r\n");
    }
};

TEST_F(ReaderDebugFileTest, TheDebugFileOfAFirstLookUp) {
    const std::string debugFile = settings.File("VrDebug.txt");
    // The leftover line must vanish: the expected text begins with the header, so the first writer
    // starts the file afresh.
    WriteFile(debugFile, "left from before\r\n");
    WriteDebugSettings(debugFile);
    // The manual clock fixes every timestamp the trace prints.
    platform::ManualClock clock(rt::DateTime::FromParts(2024, 1, 2, 3, 4, 5));
    auto reader = LoggedInReader();
    reader->RetrieveItemRecordByBarcode("39001");
    EXPECT_EQ(reader->ItemRecordNumber(), "100");
    // The session's trace file is the debug file name with file2.txt appended.
    EXPECT_EQ(reader->Session().TraceFileName(), debugFile + "file2.txt");

    // The trace shows the probe nested inside the first version read. An inner TDFU entry reports
    // testing already True and returns, then the holdings probe runs. Each later connection check
    // reads the version again with True.
    const std::string stars(36, '*');
    const std::string expected = stars + "\r\n" +
                                 "VgerReader initialized at 20240102 03:04:05 1000\r\n" + stars + "\r\n" +
                                 "\r\n"
                                 "TDFU entry at 20240102 03:04:05 1000\r\n"
                                 "Tested? False testing already? False\r\n"
                                 "About to TestConnectionData\r\n"
                                 "About to CheckConnection\r\n"
                                 "About to VgerReaderDll.PushResultSet\r\n"
                                 "About to MyCheckVoyagerConnection\r\n"
                                 "MCVC about to VgerReaderDll.ConnectToVoyager\r\n"
                                 "MCVC about to MyGetVgerVersion\r\n"
                                 "MyGetVgerVersion entry with False\r\n"
                                 "About to ConnectToVoyager (again?)\r\n"
                                 "About to PushResultSet\r\n"
                                 "About to Execute version SQL with HANDLE\r\n"
                                 "About to ReadNextRow\r\n"
                                 "About to query CurrentRow\r\n"
                                 "About to PopResultSet\r\n"
                                 "About to TestDatabaseForUnicode\r\n"
                                 "TDFU entry at 20240102 03:04:05 1000\r\n"
                                 "Tested? False testing already? True\r\n"
                                 "MyGetVgerVersion normal exit\r\n"
                                 "Submitting holdings SQL\r\n"
                                 "Setting holdings columns\r\n"
                                 "Getting next row\r\n"
                                 "Copying next row\r\n"
                                 "Row: >700<\r\n"
                                 "Retrieving first segment\r\n"
                                 "Setting columns\r\n"
                                 "RealNextRow\r\n"
                                 "Getting text\r\n"
                                 "String: >00140nx  a22000731  4500<\r\n"
                                 "Forcing MyMarcRecord1.CharacterSetIn\r\n"
                                 "Forcing MyMarcRecord1.CharacterSetOut\r\n"
                                 "Forcing MyMarcRecord1.NormalizationScheme\r\n"
                                 "About to VgerReaderDll.PopResultSet\r\n"
                                 "Leaving TDFU at 20240102 03:04:05\r\n"
                                 "MCVC about to VgerReaderDll.ConnectToVoyager\r\n"
                                 "MCVC about to MyGetVgerVersion\r\n"
                                 "MyGetVgerVersion entry with True\r\n"
                                 "MyGetVgerVersion normal exit\r\n"
                                 // the base currency, read to format the price
                                 "MCVC about to VgerReaderDll.ConnectToVoyager\r\n"
                                 "MCVC about to MyGetVgerVersion\r\n"
                                 "MyGetVgerVersion entry with True\r\n"
                                 "MyGetVgerVersion normal exit\r\n";
    // The statement handle's number varies between runs, so it is replaced by HANDLE before the
    // comparison.
    const std::string actual =
        std::regex_replace(ReadFile(debugFile), std::regex("version SQL with [0-9]+"), "version SQL with HANDLE");
    EXPECT_EQ(actual, expected);
}

// A debug file that a living reader writes is shared by a reader made
// beside it: the second header follows the first reader's lines; once no
// reader writes the file, the next one starts it afresh.
TEST_F(ReaderDebugFileTest, ReadersAliveTogetherShareTheirDebugFile) {
    const std::string debugFile = settings.File("VrDebug.txt");
    WriteDebugSettings(debugFile);
    // This counts the headers by searching again from one past each match.
    const auto headers = [&] {
        const std::string text = ReadFile(debugFile);
        size_t count = 0;
        for (size_t at = text.find("VgerReader initialized at "); at != std::string::npos;
             at = text.find("VgerReader initialized at ", at + 1))
            ++count;
        return count;
    };
    {
        auto first = LoggedInReader();
        first->RetrieveItemRecordByBarcode("39001");
        const std::string firstLines = ReadFile(debugFile);
        auto second = LoggedInReader();
        // The second reader appends, so the first reader's lines stay as the file's beginning.
        EXPECT_EQ(ReadFile(debugFile).substr(0, firstLines.size()), firstLines);
        EXPECT_EQ(headers(), 2u);
        second->RetrieveItemRecordByBarcode("39001");
        // The first reader is gone, but the second still writes the file, so the third appends a
        // third header.
        first.reset();
        auto third = LoggedInReader();  // the second still writes the file
        EXPECT_EQ(headers(), 3u);
    }
    // No reader is writing any more, so this one starts the file again with a single header.
    auto alone = LoggedInReader();
    EXPECT_EQ(headers(), 1u);
}

TEST_F(ReaderDebugFileTest, AFileThatCannotBeWrittenSwitchesTracingOff) {
    // The header cannot be written: tracing is off from the start.
    WriteDebugSettings(settings.File("no-such-folder/VrDebug.txt"));
    EXPECT_FALSE(LoggedInReader()->DebuggingOn());

    // A later line cannot be appended: tracing goes off, the look-up succeeds.
    const std::string folder = settings.File("traces");
    std::filesystem::create_directory(folder);
    WriteDebugSettings(folder + "/VrDebug.txt");
    auto reader = LoggedInReader();
    EXPECT_TRUE(reader->DebuggingOn());
    // Removing the folder after construction makes the next append fail. The look-up must still
    // succeed, and debugging turns off.
    std::filesystem::remove_all(folder);
    reader->RetrieveItemRecordByBarcode("39001");
    EXPECT_EQ(reader->ItemRecordNumber(), "100");
    EXPECT_FALSE(reader->DebuggingOn());
}

// A debug file or a trace file that is a named pipe nothing reads holds no
// look-up: a reader made with it finds its item within 2 s, and the pipe
// stays as it was; a regular debug file says why the trace was not written.
// A named pipe that is read takes the debug file's lines.
TEST_F(ReaderDebugFileTest, ANamedPipeHoldsNoLookUp) {
    // Each case makes a named pipe either of the debug file or of the trace file, and either reads
    // it or leaves it unread.
    const struct {
        const char* what;
        bool debugFileIsThePipe;
        bool read;
    } cases[] = {{"a debug file that nothing reads", true, false},
                 {"a trace file that nothing reads", false, false},
                 {"a debug file that is read", true, true}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = settings.File("debug" + std::to_string(++round));
        std::filesystem::create_directory(folder);
        const std::string debugFile = folder + "/VrDebug.txt";
        // The trace file's name is the debug file's name plus file2.txt, so the second case puts
        // the pipe there.
        const std::string pipe = c.debugFileIsThePipe ? debugFile : debugFile + "file2.txt";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        WriteDebugSettings(debugFile);
        // Read from the start where the case reads it; opened without waiting for a writer.
        const int readEnd = c.read ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        // The look-up runs on another thread, so this one can time it and drain the pipe
        // meanwhile.
        auto lookUp = std::async(std::launch::async, [&] {
            auto reader = LoggedInReader();
            reader->RetrieveItemRecordByBarcode("39001");
            return reader->ItemRecordNumber();
        });
        std::string lines;
        // The loop stops when read returns 0 (no writer) or -1 (nothing waiting on the
        // non-blocking end).
        const auto drain = [&](int fd) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) lines.append(buffer, static_cast<size_t>(n));
        };
        // The test polls every 5 ms for up to 2 s, draining the pipe each time, so a writer never
        // stalls on a full pipe.
        const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (lookUp.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < due)
            if (readEnd >= 0) drain(readEnd);
        const bool inTime = lookUp.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        EXPECT_TRUE(inTime);
        // A late look-up gets a reader for the pipe here, so the future can finish and the test
        // does not hang.
        if (!inTime) {
            // A look-up that waits for a reader of the pipe gets one, so that the test ends.
            const int release = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            while (lookUp.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) drain(release);
            ::close(release);
        }
        EXPECT_EQ(lookUp.get(), "100");
        if (readEnd >= 0) {
            drain(readEnd);
            ::close(readEnd);
            // The lines read through the pipe begin with the 36-asterisk header.
            EXPECT_EQ(lines.rfind(std::string(36, '*') + "\r\nVgerReader initialized at ", 0), 0u) << lines;
            EXPECT_NE(lines.find("\r\nMCVC about to VgerReaderDll.ConnectToVoyager\r\n"), std::string::npos);
        }
        // lstat checks the path itself, so the test sees whether the pipe survived or was replaced
        // by a regular file.
        struct stat after {};
        ASSERT_EQ(::lstat(pipe.c_str(), &after), 0);
        EXPECT_TRUE(S_ISFIFO(after.st_mode));
        // When only the trace file is the pipe, the regular debug file records why the trace was
        // not written.
        if (!c.debugFileIsThePipe)
            EXPECT_NE(ReadFile(debugFile).find("\r\nTrace file " + pipe +
                                               " not written: a named pipe or socket that nothing reads\r\n"),
                      std::string::npos)
                << ReadFile(debugFile);
    }
}

// A debug line holds no password: where a line repeats it (a driver's
// message in an error that the desk traces), it shows as asterisks.
TEST_F(ReaderDebugFileTest, ADebugLineHoldsNoPassword) {
    const std::string debugFile = settings.File("VrDebug.txt");
    WriteDebugSettings(debugFile);
    auto reader = LoggedInReader();
    // The password is set after login and then appears twice in one traced line. Both copies must
    // show as four asterisks.
    reader->PWD("Pa55.word");
    reader->Trace("Check failed: [Driver]Login Pa55.word refused for reader (Pa55.word)");
    EXPECT_NE(ReadFile(debugFile).find("\r\nCheck failed: [Driver]Login **** refused for reader (****)\r\n"),
              std::string::npos);
    // The password appears nowhere in the file, header included.
    EXPECT_EQ(ReadFile(debugFile).find("Pa55.word"), std::string::npos);
}

// DebuggingOn=1 without a DebuggingFile gives the Windows default path mapped by MapWindowsPath,
// keeping the file name VrDebug.txt.
TEST_F(ReaderDebugFileTest, TheWindowsDefaultLandsInTheTemporaryFolder) {
    WriteFile(settings.File("VGERREAD.INI"), "[General]\r\nDebuggingOn=1\r\n");
    VgerReaderClass7 reader;
    EXPECT_EQ(reader.DebugFileName(), platform::MapWindowsPath("c:\\temp\\VrDebug.txt"));
    EXPECT_EQ(std::filesystem::path(reader.DebugFileName()).filename(), "VrDebug.txt");
    // The mapped path lies outside the temporary folder, so the test removes the file itself.
    std::filesystem::remove(reader.DebugFileName());
}

}  // namespace
