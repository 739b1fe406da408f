#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/text_file.h"

namespace {

TEST(Platform, DoEventsCallsTheRegisteredPump) {
    platform::DoEvents();  // no pump: nothing happens
    int calls = 0;
    {
        platform::ScopedEventPump pump([&] { ++calls; });
        platform::DoEvents();
        platform::DoEvents();
    }
    platform::DoEvents();
    EXPECT_EQ(calls, 2);
}

TEST(Platform, TestClockMovesOnlyWhenTold) {
    platform::ManualClock clock(rt::DateTime::FromParts(2026, 12, 10, 12, 0, 0));
    EXPECT_EQ(rt::FormatDate(platform::Now(), "yyyymmdd hh:nn:ss"), "20261210 12:00:00");
    uint32_t t0 = platform::TickCount();
    clock.Advance(2.5);
    EXPECT_EQ(platform::TickCount() - t0, 2500u);
    EXPECT_EQ(platform::Now().Second(), 3);  // 2.5 s later, shown to the nearest second
}

TEST(Platform, SequentialFiles) {
    testsupport::TempSettingsFolder folder;
    std::string path = folder.File("seq.txt");
    int16_t n = platform::FreeFile();
    platform::OpenFile(n, path, platform::FileMode::Output);
    platform::PrintLine(n, "one");
    platform::PrintLine(n, "");
    platform::CloseFile(n);
    EXPECT_TRUE(platform::AppendLine(path, "two"));
    EXPECT_EQ(testsupport::ReadFile(path), "one\r\n\r\ntwo\r\n");

    platform::OpenFile(n, path, platform::FileMode::Input);
    std::vector<std::string> lines;
    while (!platform::Eof(n)) lines.push_back(platform::LineInput(n));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "two"}));
    auto errorOf = [](auto f) {
        try {
            f();
        } catch (const RaisedError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(errorOf([&] { platform::LineInput(n); }), 62);
    EXPECT_EQ(errorOf([&] { platform::PrintLine(n, "x"); }), 54);
    EXPECT_EQ(errorOf([&] { platform::OpenFile(n, path, platform::FileMode::Input); }), 55);
    platform::CloseFile(n);
    EXPECT_EQ(errorOf([&] { platform::OpenFile(n, folder.File("none.txt"), platform::FileMode::Input); }), 53);
    EXPECT_EQ(errorOf([&] { platform::OpenFile(n, folder.File("no/such/dir.txt"), platform::FileMode::Output); }), 75);
    // The one-step open takes the lowest free number, and keeps none when the file cannot be opened.
    EXPECT_EQ(errorOf([&] { platform::OpenFreeFile(folder.File("none.txt"), platform::FileMode::Input); }), 53);
    EXPECT_EQ(platform::FreeFile(), n);
    EXPECT_EQ(platform::OpenFreeFile(path, platform::FileMode::Input), n);
    platform::CloseFile(n);
    EXPECT_FALSE(platform::AppendLine(folder.File("no/such/dir.txt"), "x"));

    // Blocks of octets: a read that would pass the end fails with what remained.
    platform::OpenFile(n, path, platform::FileMode::Input);
    std::string block = "<";
    EXPECT_TRUE(platform::ReadChars(n, 4, block));
    EXPECT_FALSE(platform::ReadChars(n, 20, block));
    EXPECT_EQ(block, "<one\r\n\r\ntwo\r\n");
    EXPECT_FALSE(platform::ReadChars(n, 1, block));
    EXPECT_TRUE(platform::ReadChars(n, 0, block));
    // A seek after the end was reached reads again from the place asked for.
    EXPECT_TRUE(platform::SeekChars(n, 7));
    block.clear();
    EXPECT_FALSE(platform::ReadChars(n, 9, block));
    EXPECT_EQ(block, "two\r\n");
    platform::SeekChars(n, 1);
    block.clear();
    EXPECT_TRUE(platform::ReadChars(n, 2, block));
    EXPECT_EQ(block, "ne");
    // Into a block of memory: as many octets as there were, the rest of it untouched.
    char raw[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    platform::SeekChars(n, 8);
    EXPECT_EQ(platform::ReadChars(n, 8, raw), 4u);
    EXPECT_EQ(std::string(raw, 8), "wo\r\nxxxx");
    EXPECT_EQ(platform::ReadChars(n, 8, raw), 0u);
    platform::CloseFile(n);
    platform::OpenFile(n, path, platform::FileMode::Append);
    // A read that raises leaves the text as it was.
    block = "kept";
    EXPECT_EQ(errorOf([&] { platform::ReadChars(n, 1, block); }), 54);
    EXPECT_EQ(errorOf([&] { platform::SeekChars(n, 0); }), 54);
    platform::CloseFile(n);
    EXPECT_EQ(errorOf([&] { platform::ReadChars(n, 1, block); }), 52);
    EXPECT_EQ(block, "kept");

    // A pipe cannot be positioned: the seek says so and reading goes on where it stood.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "abcdef", 6), 6);
    close(ends[1]);
    platform::OpenFile(n, "/dev/fd/" + std::to_string(ends[0]), platform::FileMode::Input);
    block.clear();
    EXPECT_TRUE(platform::ReadChars(n, 2, block));
    EXPECT_FALSE(platform::SeekChars(n, 0));
    EXPECT_FALSE(platform::ReadChars(n, 9, block));
    EXPECT_EQ(block, "abcdef");
    platform::CloseFile(n);
    close(ends[0]);
}

// The sequential files' errors are raised with their numbers and the standard texts: a file
// number not open or out of range (52), a line read at the end (62), a file number asked for
// while all are taken (67).
TEST(Platform, SequentialFileErrorsCarryTheirTexts) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("empty.txt");
    testsupport::WriteFile(path, "");
    std::vector<int16_t> open;
    auto closeAll = [&] {
        for (int16_t n : open) platform::CloseFile(n);
        open.clear();
    };
    const struct {
        const char* sName;
        std::function<void()> raise;
        int32_t number;
        const char* sText;
    } cases[] = {
        {"a number not open", [] { platform::LineInput(200); }, 52, "Bad file name or number"},
        {"number 0", [&] { platform::OpenFile(0, path, platform::FileMode::Input); }, 52, "Bad file name or number"},
        {"past the end",
         [&] {
             open.push_back(platform::FreeFile());
             platform::OpenFile(open.back(), path, platform::FileMode::Input);
             platform::LineInput(open.back());
         },
         62, "Input past end of file"},
        {"all numbers taken",
         [&] {
             for (;;) {
                 const int16_t n = platform::FreeFile();
                 platform::OpenFile(n, path, platform::FileMode::Input);
                 open.push_back(n);
             }
         },
         67, "Too many files"},
        {"all numbers taken, opening in one step",
         [&] {
             for (;;) open.push_back(platform::OpenFreeFile(path, platform::FileMode::Input));
         },
         67, "Too many files"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.sName << ": nothing raised";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.Number(), c.number) << c.sName;
            EXPECT_EQ(e.Description(), c.sText) << c.sName;
            EXPECT_EQ(e.Description(), RuntimeErrorText(c.number)) << c.sName;
        }
        closeAll();
    }
}

}  // namespace
