// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The sync folder: the device file's merge of read and skip marks over random histories, a wrong
// clock, and two homes sharing one folder through dayleaf-cli, with files cut short or from a
// later or an earlier program.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "notes/notes.h"
#include "notes/sync_file.h"
#include "platform/hive_file.h"
#include "platform/registry.h"
#include "shell/sync_folder.h"
#include "state/reader_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kDay = 86'400'000;

DeviceFile Device(const std::string& id, const std::string& host) {
    DeviceFile d;
    d.device = id;
    d.host = host;
    return d;
}

// The kinds of entry kept by day, each merged on its own.
struct DayKind {
    const char* name;
    SyncEntries DeviceFile::*entries;
    int MergeCount::*count;
};
constexpr DayKind kDayKinds[] = {{"marks", &DeviceFile::marks, &MergeCount::marks},
                                 {"skips", &DeviceFile::skips, &MergeCount::skips}};

TEST(SyncMerge, SameResultInEveryOrderOfArrival) {
    std::mt19937 random(29);
    const std::vector<std::string> days = {"2027-01-01", "2027-01-02", "2027-01-03"};
    for (int round = 0; round < 200; ++round) {
        // Three devices with clocks up to a day apart, each marking or skipping days in turn and
        // merging what it has seen of the others now and then.
        std::vector<DeviceFile> devices = {Device("000000000000000a", "a"),
                                           Device("000000000000000b", "b"),
                                           Device("000000000000000c", "c")};
        std::vector<std::vector<std::string>> state[std::size(kDayKinds)];
        for (auto& kind : state) kind.resize(3);
        const int64_t skew[3] = {0, -kDay, static_cast<int64_t>(random() % kDay)};
        int64_t now = 1'000'000;
        for (int step = 0; step < 16; ++step) {
            const size_t who = random() % 3;
            now += static_cast<int64_t>(random() % 3);  // often the same millisecond
            if (random() % 3 == 0) {
                const size_t from = random() % 3;
                MergeDeviceFile(&devices[who], devices[from]);
                for (size_t k = 0; k < std::size(kDayKinds); ++k) {
                    state[k][who] = OnKeys(devices[who].*kDayKinds[k].entries);
                }
            }
            const size_t k = random() % std::size(kDayKinds);
            const std::string& day = days[random() % days.size()];
            auto& mine = state[k][who];
            if (auto it = std::find(mine.begin(), mine.end(), day); it != mine.end()) {
                mine.erase(it);
            } else {
                mine.push_back(day);
            }
            RecordState(&devices[who], &(devices[who].*kDayKinds[k].entries), mine,
                        now + skew[who]);
        }
        std::vector<size_t> order = {0, 1, 2};
        std::optional<DeviceFile> first;
        do {
            // Arrival at a fresh device, and at each device in turn: every order gives one result.
            DeviceFile fresh = Device("00000000000000ff", "fresh");
            for (const size_t i : order) MergeDeviceFile(&fresh, devices[i]);
            if (!first) first = fresh;
            DeviceFile at = devices[order[0]];
            MergeDeviceFile(&at, devices[order[2]]);
            MergeDeviceFile(&at, devices[order[1]]);
            MergeDeviceFile(&at, devices[order[2]]);
            for (const DayKind& kind : kDayKinds) {
                ASSERT_EQ(fresh.*kind.entries, *first.*kind.entries)
                    << kind.name << ", round " << round;
                ASSERT_EQ(at.*kind.entries, *first.*kind.entries)
                    << kind.name << ", round " << round;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(SyncMerge, ClockADayBehindStillBeatsWhatItHasSeen) {
    for (const DayKind& kind : kDayKinds) {
        SCOPED_TRACE(kind.name);
        DeviceFile home = Device("000000000000000a", "home");
        DeviceFile laptop = Device("000000000000000b", "laptop");
        const int64_t t = 1'800'000'000'000;
        RecordState(&home, &(home.*kind.entries), {"2027-01-04"}, t);
        MergeDeviceFile(&laptop, home);
        // The laptop's clock is a day slow: its later clearing must still win.
        RecordState(&laptop, &(laptop.*kind.entries), {}, t + 60'000 - kDay);
        EXPECT_FALSE((laptop.*kind.entries).at("2027-01-04").on);
        EXPECT_GT((laptop.*kind.entries).at("2027-01-04").stamp,
                  (home.*kind.entries).at("2027-01-04").stamp);
        const MergeCount count = MergeDeviceFile(&home, laptop);
        EXPECT_EQ(count.*kind.count, 1);
        EXPECT_EQ(count.marks + count.skips, 1);  // the other kind took nothing
        EXPECT_TRUE(OnKeys(home.*kind.entries).empty());
    }
}

TEST(SyncFile, ReadsBackAndRefusesWhatIsNotWhole) {
    DeviceFile d = Device("0123456789abcdef", "desk");
    RecordState(&d, &d.marks, {"2027-01-04", "2027-01-05"}, 5000);
    RecordState(&d, &d.skips, {"2027-01-03"}, 5500);
    RecordState(&d, &d.bookmarks, {"261"}, 6000);
    RecordState(&d, &d.bookmarks, {}, 7000);  // removed: a dated deletion
    const std::string text = SerialiseDeviceFile(d);
    DeviceFile back;
    ASSERT_EQ(ParseDeviceFile(text, &back, nullptr), DeviceParse::Ok);
    EXPECT_EQ(back.marks, d.marks);
    EXPECT_EQ(back.skips, d.skips);
    EXPECT_TRUE(back.skips.at("2027-01-03").on);
    EXPECT_EQ(back.bookmarks, d.bookmarks);
    EXPECT_FALSE(back.bookmarks.at("261").on);
    EXPECT_EQ(back.host, "desk");

    struct Case {
        std::string bytes;
        DeviceParse result;
    };
    std::string newer = text;
    newer.replace(newer.find("\"version\": 1"), 12, "\"version\": 2");
    const Case cases[] = {
        {text.substr(0, text.size() / 2), DeviceParse::Damaged},  // cut short mid-write
        {"", DeviceParse::Damaged},
        {"[]", DeviceParse::Damaged},
        {R"({"format":"dayleaf-notes","version":1})", DeviceParse::Damaged},
        {R"({"format":"dayleaf-sync","version":1,"device":"../x"})", DeviceParse::Damaged},
        {newer, DeviceParse::Newer},
        // Of an earlier program, before skips travelled: read, with none.
        {R"({"format":"dayleaf-sync","version":1,"device":"00000000000000aa","marks":{)"
         R"("2027-01-04":{"on":true,"ms":5,"n":0,"by":"00000000000000aa"}}})",
         DeviceParse::Ok},
        // With a member this program does not know, as a program before skips saw "skips": the
        // rest is read.
        {R"({"format":"dayleaf-sync","version":1,"device":"00000000000000aa","later":{"x":1},)"
         R"("marks":{"2027-01-04":{"on":true,"ms":5,"n":0,"by":"00000000000000aa"}}})",
         DeviceParse::Ok},
    };
    for (const Case& c : cases) {
        std::string error;
        DeviceFile read;
        EXPECT_EQ(ParseDeviceFile(c.bytes, &read, &error), c.result) << c.bytes;
        EXPECT_EQ(error.empty(), c.result == DeviceParse::Ok) << c.bytes;
        if (c.result != DeviceParse::Ok) continue;
        EXPECT_TRUE(read.marks.at("2027-01-04").on) << c.bytes;
        EXPECT_TRUE(read.skips.empty()) << c.bytes;
    }
}

TEST(SyncFile, FileNameKeepsTheHostInsideTheFolder) {
    EXPECT_EQ(DeviceFileName("../../etc/x", "0123456789abcdef"),
              "etcx-0123456789abcdef.dayleaf-sync.json");
    EXPECT_EQ(DeviceFileName("", "0123456789abcdef"), "device-0123456789abcdef.dayleaf-sync.json");
}

// Two homes, each with its own settings, sharing one folder through dayleaf-cli.
class TwoHomes : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dayleaf-sync-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "folder");
        ResetReaderState();
    }
    void TearDown() override {
        InstallRegistry(nullptr);
        ResetReaderState();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // Each home in a folder of its own, as the notes file lies beside the settings.
    std::string Registry(char home) const {
        fs::create_directories(dir_ / std::string(1, home));
        return (dir_ / std::string(1, home) / "registry.reg").string();
    }

    // Runs dayleaf-cli for a home on `today`; standard output and error together.
    std::string Run(char home, const std::string& args, const std::string& today = "2026-12-18",
                    int* status = nullptr) {
        const std::string command = "env -i DAYLEAF_REGISTRY='" + Registry(home) +
                                    "' XDG_RUNTIME_DIR='" + dir_.string() + "' TMPDIR='" +
                                    dir_.string() + "' DAYLEAF_TODAY=" + today +
                                    " TZ=UTC PATH=/usr/bin:/bin '" DAYLEAF_CLI "' --sync-folder '" +
                                    (dir_ / "folder").string() + "' " + args + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        const int rc = pipe ? pclose(pipe) : -1;
        if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return out;
    }
    // The days of 10..18 December 2026 that a home's settings hold read (or skipped).
    std::vector<std::string> Read(char home,
                                  bool (*is)(const StudyProgress&, FixedDay) = IsDayRead) {
        HiveFileRegistry back(Registry(home), HiveFileMode::ReadOnly, nullptr);
        InstallRegistry(&back);
        StudyProgress progress;
        LoadStudyProgress(&progress);
        InstallRegistry(nullptr);
        std::vector<std::string> days;
        for (int d = 10; d <= 18; ++d) {
            if (is(progress, GregorianToFixed(12, d, 2026))) {
                days.push_back("12-" + std::to_string(d));
            }
        }
        return days;
    }
    std::vector<std::string> Skipped(char home) { return Read(home, IsDaySkipped); }
    // A day of December 2026 marked in a home's settings alone, as the reader does before its
    // merge.
    void MarkRead(char home, int day, bool read) {
        HiveFileRegistry hive(Registry(home), HiveFileMode::ReadWrite, nullptr);
        InstallRegistry(&hive);
        StudyProgress progress;
        LoadStudyProgress(&progress);
        EXPECT_TRUE(SetDayRead(&progress, GregorianToFixed(12, day, 2026), read));
        EXPECT_TRUE(SaveStudyProgress(&progress, GregorianToFixed(12, 18, 2026)));
        EXPECT_TRUE(FlushRegistry());
        InstallRegistry(nullptr);
    }
    void Bookmark(char home, LessonId id, bool on) {
        HiveFileRegistry hive(Registry(home), HiveFileMode::ReadWrite, nullptr);
        InstallRegistry(&hive);
        LoadBookmarks();
        on ? AddBookmark(id) : RemoveBookmark(id);
        SaveBookmarks();
        EXPECT_TRUE(FlushRegistry());
        InstallRegistry(nullptr);
    }
    std::vector<LessonId> Bookmarks(char home) {
        HiveFileRegistry hive(Registry(home), HiveFileMode::ReadOnly, nullptr);
        InstallRegistry(&hive);
        LoadBookmarks();
        std::vector<LessonId> ids;
        for (uint16_t i = 0; i < gBookmarks.count; ++i) ids.push_back(BookmarkAt(gBookmarks, i));
        InstallRegistry(nullptr);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::string NotesPath(char home) const { return NotesPathBeside(Registry(home)); }
    std::vector<std::string> NoteTexts(char home) {
        LoadNotes(NotesPath(home), NotesFileMode::ReadOnly);
        std::vector<std::string> texts;
        for (const Note& note : gNotes.notes) texts.push_back(note.text);
        return texts;
    }
    std::vector<fs::path> DeviceFiles() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir_ / "folder")) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    fs::path dir_;
};

using Days = std::vector<std::string>;

TEST_F(TwoHomes, MarksUnmarksAndBookmarksInTurnAndAtOnce) {
    Run('a', "mark 2026-12-15 2026-12-16");
    EXPECT_NE(Run('b', "sync").find("2 marks, 0 bookmarks, 0 notes from "), std::string::npos);
    EXPECT_EQ(Read('b'), (Days{"12-15", "12-16"}));
    EXPECT_EQ(DeviceFiles().size(), 2u);  // one a device, each written by its own

    // In turn: b clears one, a takes it.
    Run('b', "mark --unread 2026-12-15");
    EXPECT_NE(Run('a', "sync").find("1 mark, 0 bookmarks, 0 notes from "), std::string::npos);
    EXPECT_EQ(Read('a'), (Days{"12-16"}));

    // A day skipped on a is skipped on b, counted there apart; unskipped later on b, on a too.
    Run('a', "mark --skip 2026-12-17");
    EXPECT_NE(Run('b', "sync").find("0 marks, 1 skip, 0 bookmarks, 0 notes from "),
              std::string::npos);
    EXPECT_EQ(Skipped('b'), (Days{"12-17"}));
    EXPECT_EQ(Read('b'), (Days{"12-16"}));
    std::string progress = Run('b', "progress");
    EXPECT_NE(progress.find(", 0 missed, 1 skipped"), std::string::npos) << progress;
    Run('b', "mark --unread 2026-12-17");
    EXPECT_NE(Run('a', "sync").find("0 marks, 1 skip, 0 bookmarks, 0 notes from "),
              std::string::npos);
    EXPECT_EQ(Skipped('a'), Days{});
    progress = Run('a', "progress");
    EXPECT_NE(progress.find(", 1 missed, streak"), std::string::npos) << progress;

    // At once: neither sees the other before both have changed.
    Bookmark('a', 0x0105, true);
    Bookmark('b', 0x0106, true);
    Bookmark('b', 0x0105, false);  // never held there: not a removal of a's
    const std::string inA = Run('a', "mark 2026-12-17");
    const std::string inB = Run('b', "mark 2026-12-14");
    Run('a', "sync");
    Run('b', "sync");
    Run('a', "sync");
    EXPECT_EQ(Read('a'), (Days{"12-14", "12-16", "12-17"}));
    EXPECT_EQ(Read('b'), Read('a'));
    EXPECT_EQ(Bookmarks('a'), (std::vector<LessonId>{0x0105, 0x0106}));
    EXPECT_EQ(Bookmarks('b'), Bookmarks('a'));

    // A bookmark removed on one is removed on the other: the deletion travels.
    Bookmark('b', 0x0105, false);
    Run('b', "sync");
    EXPECT_NE(Run('a', "sync").find("0 marks, 1 bookmark, 0 notes from "), std::string::npos);
    EXPECT_EQ(Bookmarks('a'), (std::vector<LessonId>{0x0106}));

    // The same day changed both ways at once: both end alike, whichever won.
    Run('a', "mark --unread 2026-12-16");
    Run('b', "mark 2026-12-13 2026-12-16");
    Run('a', "sync");
    Run('b', "sync");
    EXPECT_EQ(Read('a'), Read('b'));

    // Skipped on one while read on the other, neither seeing the other: read on both, and
    // neither counts it skipped; its skip mark, kept beside the read mark, shows again on both
    // once the day is unread.
    MarkRead('b', 12, true);
    Run('a', "mark --skip 2026-12-12");
    Run('b', "sync");
    Run('a', "sync");
    for (const char home : {'a', 'b'}) {
        SCOPED_TRACE(home);
        const Days read = Read(home);
        EXPECT_NE(std::find(read.begin(), read.end(), "12-12"), read.end());
        EXPECT_EQ(Skipped(home), Days{});
    }
    MarkRead('b', 12, false);
    Run('b', "sync");
    Run('a', "sync");
    EXPECT_EQ(Skipped('a'), (Days{"12-12"}));
    EXPECT_EQ(Skipped('b'), (Days{"12-12"}));
}

TEST_F(TwoHomes, NotesAndHighlightsTravelWithTheirEditsAndRemovals) {
    const NoteRange range{{1, 1, 1}, {1, 1, 3}};
    LoadNotes(NotesPath('a'));
    const std::string id = AddNote(range, "first thoughts", 1000);
    const VersePlace verse{19, 23, 1};
    SetHighlight(std::span(&verse, 1), HighlightColour::Green);
    ASSERT_TRUE(SaveNotes());
    Run('a', "sync");
    const std::string arrived = Run('b', "sync");
    EXPECT_NE(arrived.find("0 marks, 0 bookmarks, 2 notes from "), std::string::npos) << arrived;
    EXPECT_EQ(NoteTexts('b'), (std::vector<std::string>{"first thoughts"}));
    EXPECT_EQ(gNotes.notes[0].id, id);
    EXPECT_EQ(gNotes.notes[0].range, range);
    EXPECT_EQ(HighlightAt(verse), HighlightColour::Green);

    // Edited on b, removed and uncoloured on a later: each change reaches the other.
    LoadNotes(NotesPath('b'));
    ASSERT_TRUE(EditNote(id, "second thoughts", 2000));
    ASSERT_TRUE(SaveNotes());
    Run('b', "sync");
    Run('a', "sync");
    EXPECT_EQ(NoteTexts('a'), (std::vector<std::string>{"second thoughts"}));
    LoadNotes(NotesPath('a'));
    ASSERT_TRUE(RemoveNote(id));
    SetHighlight(std::span(&verse, 1), HighlightColour::None);
    ASSERT_TRUE(SaveNotes());
    Run('a', "sync");
    Run('b', "sync");
    EXPECT_EQ(NoteTexts('b'), std::vector<std::string>{});
    EXPECT_EQ(HighlightAt(verse), HighlightColour::None);
}

TEST_F(TwoHomes, AClockADayBehindDoesNotUndoANewerChange) {
    Run('a', "mark 2026-12-15", "2026-12-18");
    // b's clock says yesterday; the mark it clears was set "tomorrow" by its reckoning.
    Run('b', "sync", "2026-12-17");
    EXPECT_EQ(Read('b'), (Days{"12-15"}));
    Run('b', "mark --unread 2026-12-15", "2026-12-17");
    Run('a', "sync", "2026-12-18");
    EXPECT_EQ(Read('a'), Days{});

    // The same for a skip: set on a, unskipped on b by b's slow clock, which wins.
    Run('a', "mark --skip 2026-12-16", "2026-12-18");
    Run('b', "sync", "2026-12-17");
    EXPECT_EQ(Skipped('b'), (Days{"12-16"}));
    Run('b', "mark --unread 2026-12-16", "2026-12-17");
    Run('a', "sync", "2026-12-18");
    EXPECT_EQ(Skipped('a'), Days{});
}

TEST_F(TwoHomes, AFileCutShortOrNewerIsSkippedAndNothingLocalIsLost) {
    Run('a', "mark 2026-12-15");
    ASSERT_EQ(DeviceFiles().size(), 1u);
    const fs::path mine = DeviceFiles()[0];
    Run('b', "mark 2026-12-16");
    Run('a', "sync");
    EXPECT_EQ(Read('a'), (Days{"12-15", "12-16"}));
    Run('b', "mark 2026-12-17");
    const std::vector<fs::path> files = DeviceFiles();
    ASSERT_EQ(files.size(), 2u);
    const fs::path theirs = files[0] == mine ? files[1] : files[0];

    // b's file as a sync engine may leave it mid-write.
    std::string text;
    {
        std::ifstream in(theirs);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    {
        std::ofstream out(theirs, std::ios::trunc);
        out << text.substr(0, text.size() / 2);
    }
    int status = -1;
    std::string out = Run('a', "sync", "2026-12-18", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(theirs.filename().string()), std::string::npos) << out;
    EXPECT_NE(out.find("not whole JSON"), std::string::npos) << out;
    EXPECT_EQ(Read('a'), (Days{"12-15", "12-16"}));  // what it brought before stays

    std::string newer = text;
    newer.replace(newer.find("\"version\": 1"), 12, "\"version\": 9");
    {
        std::ofstream outFile(theirs, std::ios::trunc);
        outFile << newer;
    }
    out = Run('a', "sync", "2026-12-18", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("format 9, newer than"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;  // the skip, and a's summary
    EXPECT_EQ(Read('a'), (Days{"12-15", "12-16"}));
    // b's own file comes back whole at b's next save, and a gets what it missed.
    {
        std::ofstream outFile(theirs, std::ios::trunc);
        outFile << text.substr(0, 10);
    }
    Run('b', "sync");
    Run('a', "sync");
    EXPECT_EQ(Read('a'), (Days{"12-15", "12-16", "12-17"}));
}

TEST_F(TwoHomes, ExportAndImportMergeByTheSameRule) {
    Run('a', "mark 2026-12-15 2026-12-16");
    Run('a', "mark --skip 2026-12-17");
    const std::string backup = (dir_ / "backup.json").string();
    int status = -1;
    Run('a', "progress --export '" + backup + "'", "2026-12-18", &status);
    EXPECT_EQ(status, 0);
    // c has no folder of its own: the import is its way in.
    const std::string command =
        "env -i DAYLEAF_REGISTRY='" + Registry('c') + "' XDG_RUNTIME_DIR='" + dir_.string() +
        "' TMPDIR='" + dir_.string() +
        "' DAYLEAF_TODAY=2026-12-18 TZ=UTC '" DAYLEAF_CLI "' progress --import '" + backup +
        "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256] = {};
    std::string out;
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    EXPECT_EQ(pclose(pipe), 0) << out;
    EXPECT_NE(out.find("2 marks, 1 skip, 0 bookmarks, 0 notes from the imported file"),
              std::string::npos)
        << out;
    EXPECT_EQ(Read('c'), (Days{"12-15", "12-16"}));
    EXPECT_EQ(Skipped('c'), (Days{"12-17"}));

    {
        std::ofstream cut(backup, std::ios::trunc);
        cut << "{\"format\":\"dayleaf-sync\",";
    }
    pipe = popen(command.c_str(), "r");
    out.clear();
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(out.find("nothing was changed"), std::string::npos) << out;
    EXPECT_EQ(Read('c'), (Days{"12-15", "12-16"}));
}

// Settings that cannot be written stand for no state at all: merged over, they would read as
// every mark cleared and carry that to the other homes.
TEST_F(TwoHomes, SettingsThatCannotBeWrittenMergeNothing) {
    Run('a', "mark 2026-12-15");
    ASSERT_EQ(DeviceFiles().size(), 1u);
    const auto text = [](const fs::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string before = text(DeviceFiles()[0]);
    HiveFileRegistry hive(Registry('a'), HiveFileMode::ReadOnly, nullptr);
    InstallRegistry(&hive);
    const SyncReport report = MergeSyncFolder((dir_ / "folder").string(), 0);
    InstallRegistry(nullptr);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.failure.find("reading only"), std::string::npos) << report.failure;
    EXPECT_EQ(text(DeviceFiles()[0]), before);
    Run('b', "sync");
    EXPECT_EQ(Read('b'), (Days{"12-15"}));
}

}  // namespace
