// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader and a sync folder on the offscreen platform: what another home marks or skips while
// the reader runs shows within two seconds, this home's changes reach the folder, a damaged or
// newer device file is told once and costs nothing, and Preferences chooses and clears the folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <string>

#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "edition_fixture.h"
#include "notes/notes.h"
#include "notes/sync_file.h"
#include "platform/clock.h"
#include "platform/hive_file.h"
#include "platform/registry.h"
#include "program_home.h"
#include "qt/window/main_window.h"
#include "qt/window/sync_watch.h"
#include "settings/setting_store.h"
#include "shell/reading_progress.h"
#include "shell/sync_folder.h"
#include "state/reader_state.h"
#include "tests/eventually.h"
#include "tests/qt_modal.h"

namespace {

constexpr GregorianDate kToday{3, 10, 2025};  // 10 Adar 5785
constexpr char kTodayText[] = "2025-03-10";
constexpr char kYesterdayText[] = "2025-03-09";
constexpr char kThreeDaysAgoText[] = "2025-03-07";
// What another home wrote can take this long to show.
constexpr int kShowsWithinMs = 2000;

FixedDay Today() { return GregorianToFixed(kToday.month, kToday.day, kToday.year); }

class ReaderSync : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(home_.Make());
        ASSERT_TRUE(folder_.isValid() && other_.isValid());
        SetFixedLocalDate(kToday);
        edition_ = std::make_unique<FixtureEdition>();
    }
    void TearDown() override {
        FinishDayleaf();
        SetFixedLocalDate(std::nullopt);
        edition_.reset();
        ResetReaderState();
    }

    // Home A's settings, sharing the folder.
    void ShareTheFolder() {
        QFile f(home_.hive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"SyncFolder\"=\"");
        f.write(folder_.path().toUtf8());
        f.write("\"\n");
    }

    DayleafWindow* Start() {
        EXPECT_EQ(StartDayleaf(u""), -1);
        DayleafWindow* w = TheDayleafWindow();
        if (w) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        return w;
    }

    // dayleaf-cli as home B, with settings of its own in another folder.
    QString OtherHome(const QStringList& args, int* status = nullptr) const {
        QProcess cli;
        QProcessEnvironment env;
        env.insert("DAYLEAF_REGISTRY", other_.filePath("registry.reg"));
        env.insert("XDG_RUNTIME_DIR", other_.path());
        env.insert("TMPDIR", other_.path());
        env.insert("DAYLEAF_TODAY", kTodayText);
        env.insert("TZ", "UTC");
        env.insert("PATH", "/usr/bin:/bin");
        cli.setProcessEnvironment(env);
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(DAYLEAF_CLI, QStringList{"--sync-folder", folder_.path()} + args);
        EXPECT_TRUE(cli.waitForFinished(30000));
        if (status) *status = cli.exitCode();
        return QString::fromUtf8(cli.readAll());
    }

    QStringList DeviceFiles() const {
        return QDir(folder_.path())
            .entryList({QStringLiteral("*.dayleaf-sync.json")}, QDir::Files, QDir::Name);
    }
    // A device file of a third computer, written as its sync engine would put it in place.
    void WriteDeviceFile(const QString& name, const std::string& text) {
        const QString temp = folder_.filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
        f.close();
        QFile::remove(folder_.filePath(name));
        ASSERT_TRUE(QFile::rename(temp, folder_.filePath(name)));
    }

    ProgramHome home_;
    QTemporaryDir folder_;  // the shared folder
    QTemporaryDir other_;   // home B
    std::unique_ptr<FixtureEdition> edition_;
};

std::string Canonical(const QString& folder) { return QDir(folder).canonicalPath().toStdString(); }

// The days read as home A's settings hold them.
StudyProgress StoredMarks(const QString& hive) {
    HiveFileRegistry file(hive.toStdString(), HiveFileMode::ReadOnly, nullptr);
    InstallRegistry(&file);
    StudyProgress saved;
    LoadStudyProgress(&saved);
    InstallRegistry(nullptr);
    return saved;
}

TEST_F(ReaderSync, AMarkMadeOnTheOtherHomeShowsWithinTwoSecondsAndOursGoesBack) {
    ASSERT_NO_FATAL_FAILURE(ShareTheFolder());
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Sync(), nullptr);
    EXPECT_EQ(w->Sync()->folder(), folder_.path().toStdString());
    QAction* markRead = w->CommandAction(CmdMarkRead);
    ASSERT_NE(markRead, nullptr);
    // The merge at the start wrote this computer's file.
    ASSERT_TRUE(Eventually([&] { return DeviceFiles().size() == 1; }));
    EXPECT_FALSE(markRead->isChecked());
    EXPECT_EQ(DaysBehind(gReader.progress, Today()), 0);

    int status = -1;
    const QString out = OtherHome({"mark", kThreeDaysAgoText, kTodayText}, &status);
    ASSERT_EQ(status, 0) << out.toStdString();
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(Eventually([&] { return IsDayRead(gReader.progress, Today()); }, kShowsWithinMs));
    EXPECT_LE(since.elapsed(), kShowsWithinMs);
    EXPECT_TRUE(IsDayRead(gReader.progress, Today() - 3));
    EXPECT_TRUE(markRead->isChecked());
    // The date bar counts from the first day marked: two behind.
    EXPECT_EQ(DaysBehind(gReader.progress, Today()), 2);
    EXPECT_FALSE(w->Sync()->Notice());

    // A day skipped there leaves "behind" here as soon.
    const QString skipped = OtherHome({"mark", "--skip", kYesterdayText}, &status);
    ASSERT_EQ(status, 0) << skipped.toStdString();
    since.restart();
    ASSERT_TRUE(
        Eventually([&] { return IsDaySkipped(gReader.progress, Today() - 1); }, kShowsWithinMs));
    EXPECT_LE(since.elapsed(), kShowsWithinMs);
    EXPECT_EQ(DaysBehind(gReader.progress, Today()), 1);

    // Cleared here: the other home takes it from this computer's file, written after the save.
    BoxAnswerer boxes;
    QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(IsDayRead(gReader.progress, Today()));
    QString arrived;
    for (int i = 0; i < 50 && !arrived.contains(QStringLiteral("1 mark, ")); ++i) {
        QTest::qWait(50);
        arrived = OtherHome({"sync"});
    }
    EXPECT_TRUE(arrived.contains(QStringLiteral("1 mark, 0 bookmarks, 0 notes from ")))
        << arrived.toStdString();
    EXPECT_TRUE(boxes.seen.empty());

    // Skipped here, as Catch Up's Skip does it: the other home takes that too.
    ASSERT_TRUE(SkipLessonDay(gReader, Today() - 2, true));
    arrived.clear();
    for (int i = 0; i < 50 && !arrived.contains(QStringLiteral("1 skip, ")); ++i) {
        QTest::qWait(50);
        arrived = OtherHome({"sync"});
    }
    EXPECT_TRUE(arrived.contains(QStringLiteral("0 marks, 1 skip, 0 bookmarks, 0 notes from ")))
        << arrived.toStdString();
    EXPECT_EQ(DaysBehind(gReader.progress, Today()), 0);

    // And the stored marks of this home are the merge's, after the quit as before it.
    FinishDayleaf();
    const StudyProgress saved = StoredMarks(home_.hive);
    EXPECT_TRUE(IsDayRead(saved, Today() - 3));
    EXPECT_FALSE(IsDayRead(saved, Today()));
    EXPECT_TRUE(IsDaySkipped(saved, Today() - 1));
    EXPECT_TRUE(IsDaySkipped(saved, Today() - 2));
}

TEST_F(ReaderSync, BookmarksAndNotesFromAnotherDeviceShowAtOnce) {
    ASSERT_NO_FATAL_FAILURE(ShareTheFolder());
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    QAction* bookmark = w->CommandAction(CmdBookmark);
    ASSERT_NE(bookmark, nullptr);
    EXPECT_FALSE(bookmark->isChecked());
    ASSERT_TRUE(gReader.notes.notes.empty());

    DeviceFile laptop;
    laptop.device = "00000000000000aa";
    laptop.host = "laptop";
    const int64_t ms = SyncWallMs();
    laptop.bookmarks[std::to_string(gReader.day.lessonId)] = {true, {ms, 0, laptop.device}, {}};
    Note note;
    note.id = "00000000000000bb";
    note.range = {{1, 1, 1}, {1, 1, 2}};
    note.text = "written on the laptop";
    note.created = note.modified = 1000;
    NotesFile one;
    one.notes.push_back(note);
    laptop.notes[note.id] = {true, {ms, 1, laptop.device}, SerialiseNotesFile(one)};
    laptop.highlights["Gen.1.3"] = {true, {ms, 2, laptop.device}, "green"};
    laptop.clockMs = ms;
    laptop.clockCount = 2;
    ASSERT_NO_FATAL_FAILURE(
        WriteDeviceFile(QString::fromStdString(DeviceFileName(laptop.host, laptop.device)),
                        SerialiseDeviceFile(laptop)));

    ASSERT_TRUE(Eventually([&] { return bookmark->isChecked(); }, kShowsWithinMs));
    ASSERT_TRUE(
        Eventually([&] { return gReader.notes.notes.size() == size_t{1}; }, kShowsWithinMs));
    EXPECT_EQ(gReader.notes.notes[0].text, "written on the laptop");
    EXPECT_EQ(HighlightAt({1, 1, 3}), HighlightColour::Green);
    // The Bookmarks and Notes branches of the index are built from these.
    EXPECT_TRUE(IsCurrentLessonBookmarked());
}

TEST_F(ReaderSync, ADamagedOrNewerFileArrivingIsToldOnceAndNothingIsLost) {
    ASSERT_NO_FATAL_FAILURE(ShareTheFolder());
    int status = -1;
    OtherHome({"mark", kThreeDaysAgoText}, &status);
    ASSERT_EQ(status, 0);
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(IsDayRead(gReader.progress, Today() - 3));  // merged at the start
    ASSERT_TRUE(Eventually([&] { return DeviceFiles().size() == 2; }));

    // Cut short mid-write, as an engine may leave it.
    const QString cut = QStringLiteral("desk-00000000000000cc.dayleaf-sync.json");
    ASSERT_NO_FATAL_FAILURE(WriteDeviceFile(cut, "{\"format\": \"dayleaf-sync\", \"vers"));
    ASSERT_TRUE(Eventually([&] { return w->Sync()->Notice() != nullptr; }, kShowsWithinMs));
    QMessageBox* notice = w->Sync()->Notice();
    EXPECT_FALSE(notice->isModal());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(cut)) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("not whole JSON")))
        << notice->text().toStdString();

    // From a later program: told too, once, beside the first.
    DeviceFile later;
    later.device = "00000000000000dd";
    later.host = "tablet";
    const QString newerName = QString::fromStdString(DeviceFileName(later.host, later.device));
    std::string newer = SerialiseDeviceFile(later);
    const size_t version = newer.find("\"version\": 1");
    ASSERT_NE(version, std::string::npos) << newer;
    newer.replace(version, 12, "\"version\": 9");
    ASSERT_NO_FATAL_FAILURE(WriteDeviceFile(newerName, newer));
    ASSERT_TRUE(Eventually([&] { return notice->text().contains(newerName); }, kShowsWithinMs));
    // Another merge (the other home marks a day) tells neither again.
    OtherHome({"mark", kTodayText}, &status);
    ASSERT_TRUE(Eventually([&] { return IsDayRead(gReader.progress, Today()); }, kShowsWithinMs));
    EXPECT_EQ(notice->text().count(cut), 1) << notice->text().toStdString();
    EXPECT_EQ(notice->text().count(newerName), 1) << notice->text().toStdString();

    // Nothing of this home's went: the marks stay, in memory, in the settings and in its file.
    EXPECT_TRUE(IsDayRead(gReader.progress, Today() - 3));
    FinishDayleaf();
    const StudyProgress saved = StoredMarks(home_.hive);
    EXPECT_TRUE(IsDayRead(saved, Today() - 3));
    EXPECT_TRUE(IsDayRead(saved, Today()));
    HiveFileRegistry file(home_.hive.toStdString(), HiveFileMode::ReadOnly, nullptr);
    InstallRegistry(&file);
    const CheckedPtr<char16_t> id = ReadSettingText("SyncDevice");
    InstallRegistry(nullptr);
    ASSERT_TRUE(id);
    const QString ours = QString::fromStdU16String(id.get());
    bool found = false;
    for (const QString& name : DeviceFiles()) {
        if (!name.contains(ours)) continue;
        QFile f(folder_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        DeviceFile mine;
        std::string why;
        ASSERT_EQ(ParseDeviceFile(std::string_view(bytes.constData(), bytes.size()), &mine, &why),
                  DeviceParse::Ok)
            << why;
        EXPECT_TRUE(mine.marks.at(kThreeDaysAgoText).on);
        EXPECT_TRUE(mine.marks.at(kTodayText).on);
        found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(ReaderSync, PreferencesChooseAndClearTheFolder) {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Sync()->folder().empty());
    const QString chosen = folder_.path();
    const auto answer = [&](bool choose) {
        bool looked = false;
        WhenDialogShows([&](QDialog* dialog) {
            auto* line = dialog->findChild<QLineEdit*>(QStringLiteral("SyncFolder"));
            auto* pick = dialog->findChild<QPushButton*>(QStringLiteral("SyncFolderChoose"));
            auto* clear = dialog->findChild<QPushButton*>(QStringLiteral("SyncFolderClear"));
            ASSERT_TRUE(line && pick && clear);
            looked = true;
            if (choose) {
                EXPECT_TRUE(line->text().isEmpty());
                EXPECT_FALSE(clear->isEnabled());
                // The folder chooser, answered with the shared folder.
                auto* timer = new QTimer(dialog);
                timer->setInterval(20);
                QObject::connect(timer, &QTimer::timeout, [timer, chosen] {
                    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    if (!files || !files->isVisible()) return;
                    timer->stop();
                    files->setDirectory(chosen);
                    static_cast<QDialog*>(files)->accept();
                });
                timer->start();
                pick->click();
                EXPECT_EQ(Canonical(line->text()), Canonical(chosen));
                EXPECT_TRUE(clear->isEnabled());
            } else {
                EXPECT_EQ(Canonical(line->text()), Canonical(chosen));
                clear->click();
                EXPECT_TRUE(line->text().isEmpty());
            }
            dialog->accept();
        });
        w->HandleCommand(CmdPreferences);
        EXPECT_TRUE(looked);
    };
    answer(true);
    EXPECT_EQ(Canonical(QString::fromStdString(StoredSyncFolder())), Canonical(chosen));
    EXPECT_EQ(Canonical(QString::fromStdString(w->Sync()->folder())), Canonical(chosen));
    // Followed at once: this computer's file is in the folder.
    ASSERT_TRUE(Eventually([&] { return DeviceFiles().size() == 1; }));
    answer(false);
    EXPECT_TRUE(StoredSyncFolder().empty());
    EXPECT_TRUE(w->Sync()->folder().empty());
    // Stored, for dayleaf-cli as for the next start.
    FinishDayleaf();
    HiveFileRegistry file(home_.hive.toStdString(), HiveFileMode::ReadOnly, nullptr);
    InstallRegistry(&file);
    EXPECT_TRUE(StoredSyncFolder().empty());
    InstallRegistry(nullptr);
}

}  // namespace
