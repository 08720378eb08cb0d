// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli progress and mark: how a study cycle stands (days read, missed, skipped, the
// streaks, the year at a glance) from the user's registry, and marking days read, unread or
// skipped from the terminal through the same save the reader uses.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "clipboard/plain_text.h"
#include "content/lesson_store.h"
#include "dialogs/catch_up_logic.h"
#include "notes/sync_file.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/hive_file.h"
#include "platform/translation.h"
#include "state/reader_state.h"
#include "tools/cli/commands.h"
#include "tools/cli/progress_text.h"
#include "tools/cli/sync_folder.h"

namespace {

// Reports how a study cycle stands and changes its marks, working on the progress held in gReader.
// Both commands check their arguments, open the user registry, load the progress and refuse a
// damaged cycle before they compute or mark anything. Marking then saves, flushes and, where a
// sync folder is set, syncs. Export and import branch off early and go through one sync run
// instead. A running reader would save its own marks over new ones, so import and mark stop when
// one is found. Exit code 2 means unusable arguments, 1 a refusal or failure.
std::string CivilText(FixedDay day) {
    const GregorianDate civil = FixedToGregorian(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(civil.year),
                  static_cast<int>(civil.month), static_cast<int>(civil.day));
    return text;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 letter are negative and would pass the test
        // for control characters below; the unsigned value keeps them out.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Whether a reader of this user listens on a single-instance socket, on any display, in either
// place the sockets may be.
bool ReaderRuns() {
    std::vector<std::string> folders;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        folders.push_back(runtime);
    }
    const char* tmp = std::getenv("TMPDIR");
    // The fallback folder carries the user id in its name, since the temporary folder is shared by
    // the users of the machine.
    folders.push_back(std::string(tmp && *tmp ? tmp : "/tmp") + "/dayleaf-" +
                      std::to_string(getuid()));
    // "Dayleaf-English", or "Dayleaf-English@" and the display's key: one a display.
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "Dayleaf-English" ||
                (name.starts_with("Dayleaf-English@") && !name.ends_with(".lock"))) {
                paths.push_back(folder + "/" + std::string(name));
            }
        }
        closedir(dir);
    }
    for (const std::string& path : paths) {
        sockaddr_un address{};
        // The address has a fixed size and needs room for the closing zero as well, so a path that
        // fills it is passed over and not cut short.
        if (path.size() >= sizeof address.sun_path) continue;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        // A socket's file can outlast the process that made it. Connecting tells the two apart: it
        // is refused when nobody listens any more.
        const bool connected =
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ucred peer{};
        socklen_t length = sizeof peer;
        // The listener must also run under this user's id, which the kernel reports for the other
        // end. Someone else's process behind the same path does not count as this user's reader.
        const bool ours = connected &&
                          getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
                          peer.uid == getuid();
        // Closed before the result is looked at, so neither the early return nor the next round
        // leaves a descriptor open.
        close(fd);
        if (ours) return true;
    }
    return false;
}

// Judges the date alone. Whether the day lies in a cycle the calendar covers is left to the
// callers, which both test it before using the day further.
std::optional<FixedDay> ParseDay(std::string_view text) {
    const auto date = ParseCivilDate(text);
    if (!date) return std::nullopt;
    return GregorianToFixed(date->month, date->day, date->year);
}

// Reports a stored cycle that cannot be used, naming the registry value so the user can find it.
// With reads false it speaks of the days skipped. Both formats take command, year and value name
// in that order, and a change to one has to be made to the other and to the arguments.
void TellDamaged(const char* command, FixedDay day, bool reads = true) {
    const StudyCycle cycle = CycleOfDay(day);
    const char* format =
        reads ? TrC("dayleaf-cli %s: the stored days read of the cycle from 19 Kislev %d "
                    "(\"%s\") are not a whole cycle; they are left as they are\n")
              : TrC("dayleaf-cli %s: the stored days skipped of the cycle from 19 Kislev %d "
                    "(\"%s\") are not a whole cycle; they are left as they are\n");
    std::fprintf(stderr, format, command, static_cast<int>(cycle.year),
                 (reads ? CycleValueName(cycle.year) : SkipValueName(cycle.year)).c_str());
}

// One character a day for the grid of --year.
char StandingMark(DayStanding standing) {
    // The same characters serve the terminal grid and the \"grid\" field of the JSON, so changing
    // one also changes what programs read.
    switch (standing) {
        case DayStanding::Read: return '#';
        case DayStanding::Skipped: return 's';
        case DayStanding::Missed: return 'x';
        case DayStanding::Today: return '@';
        case DayStanding::Ahead: return '.';
        case DayStanding::NotCounted: return '-';
    }
    return '?';
}

int PrintYear(const CycleYear& year, bool json) {
    const CycleStanding& s = year.standing;
    if (json) {
        // The first day is itself part of the cycle, hence the - 1 for the last: a cycle of 354
        // days ends 353 days after its first.
        std::string out =
            "{\"cycle\":" + std::to_string(s.cycle.year) + ",\"first\":\"" +
            CivilText(s.cycle.first) + "\",\"last\":\"" +
            CivilText(s.cycle.first + s.cycle.length - 1) +
            "\",\"counted\":" + std::to_string(s.counted) + ",\"read\":" + std::to_string(s.read) +
            ",\"missed\":" + std::to_string(s.missed) +
            ",\"skipped\":" + std::to_string(s.skipped) +
            ",\"readAhead\":" + std::to_string(s.readAhead) +
            ",\"currentStreak\":" + std::to_string(year.currentStreak) +
            ",\"longestStreak\":" + std::to_string(year.longestStreak) + ",\"months\":[";
        for (size_t i = 0; i < year.months.size(); ++i) {
            const CycleMonth& m = year.months[i];
            std::string days;
            // The days of the year are stored in one row from the cycle's first day, so a month's
            // offset is the distance between the two first days. If the opening month covers the
            // 19th to the 30th, it takes entries 0 to 11 and the next month starts at 12.
            const auto from = static_cast<size_t>(m.first - s.cycle.first);
            for (int32_t d = 0; d < m.days; ++d) days += StandingMark(year.days[from + d]);
            out += std::string(i ? "," : "") + "{\"month\":" + JsonString(m.name) +
                   ",\"year\":" + std::to_string(m.firstDate.year) + ",\"first\":\"" +
                   CivilText(m.first) + "\",\"days\":" + std::to_string(m.days) +
                   ",\"read\":" + std::to_string(m.read) + ",\"grid\":" + JsonString(days) + "}";
        }
        std::printf("%s]}\n", out.c_str());
        return 0;
    }
    const std::vector<std::u16string> lines = YearFigureLines(year);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = PlainTextToTerminal(lines[i]);
        // Each month's line ends with its days from its first in the cycle: # read, s skipped,
        // x missed, @ today unread, . ahead, - before counting began.
        if (i >= 3 && i - 3 < year.months.size()) {
            const CycleMonth& m = year.months[i - 3];
            const auto from = static_cast<size_t>(m.first - s.cycle.first);
            line += '\t';
            // Blanks stand for the days before the month's first day in the cycle, so the columns
            // match the days of the month: a start on the 19th gets 18 blanks, and its mark stands
            // in column 19.
            line.append(static_cast<size_t>(m.firstDate.day - 1), ' ');
            for (int32_t d = 0; d < m.days; ++d) line += StandingMark(year.days[from + d]);
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

// Writes every mark and bookmark, with the stamps of their last changes, as one device file; or
// merges one in by the same rule as the sync folder's.
int ExportOrImport(const std::string& exportPath, const std::string& importPath) {
    // Asked for an import alone; an export goes ahead beside a running reader.
    if (!importPath.empty() && ReaderRuns()) {
        std::fprintf(stderr, "%s",
                     TrC("dayleaf-cli progress: the reader is running and would save its own "
                         "marks over the imported ones; close it and try again\n"));
        return 1;
    }
    std::string text;
    if (!importPath.empty()) {
        std::string error;
        // The size limit is handed to the read itself, so a file that is too large is refused here
        // and never reaches the merge.
        const FileReadResult read = ReadWholeFile(importPath, kDeviceFileLimit, &text, &error);
        if (read != FileReadResult::Ok) {
            std::fprintf(stderr, TrC("dayleaf-cli progress: %s cannot be read%s%s\n"),
                         importPath.c_str(), error.empty() ? "" : ": ",
                         read == FileReadResult::Missing    ? TrC("there is no such file")
                         : read == FileReadResult::TooLarge ? TrC("it is too large")
                                                            : error.c_str());
            return 1;
        }
        if (text.empty()) text = " ";  // a document, if an empty one: the merge refuses it
    }
    // One call serves both directions: for an export the text is empty, for an import the export
    // path is.
    const SyncReport report = SyncOnce(SyncFolderSetting(), SyncWallMs(), text, exportPath);
    TellSyncSkips(report);
    if (!report.ok) {
        std::fprintf(stderr, TrC("dayleaf-cli progress: %s%s%s; nothing was changed\n"),
                     importPath.empty() ? "" : importPath.c_str(), importPath.empty() ? "" : ": ",
                     report.failure.c_str());
        return 1;
    }
    // Relies on the imported document being the last of the arrivals, and on a successful import
    // having reported at least one, since back() needs a list that is not empty.
    if (!importPath.empty()) std::printf("%s\n", ArrivalText(report.arrivals.back()).c_str());
    return 0;
}

}  // namespace

int RunProgressCommand(std::span<const std::string_view> args) {
    bool json = false;
    bool year = false;
    std::optional<FixedDay> day;
    std::string exportPath;
    std::string importPath;
    bool options = true;  // until "--"
    for (const std::string_view arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg.starts_with("--export=")) {
            // Both \"--export=\" and \"--import=\" are nine characters long, so what follows is
            // the path.
            exportPath = arg.substr(9);
        } else if (options && arg.starts_with("--import=")) {
            importPath = arg.substr(9);
        } else if (options && arg == "--json") {
            json = true;
        } else if (options && arg == "--year") {
            year = true;
        } else if (auto parsed = ParseDay(arg); parsed && !day) {
            // Reached for the first date only. A second one finds the day already set and falls
            // through to the refusal below.
            day = parsed;
        } else {
            std::fprintf(stderr,
                         TrC("dayleaf-cli progress: \"%.*s\" is not a date of the form "
                             "YYYY-MM-DD (one date at most, --json and --year)\n"),
                         static_cast<int>(arg.size()), arg.data());
            return 2;
        }
    }
    if (!exportPath.empty() || !importPath.empty()) {
        // Also refuses the two together, which is what lets ExportOrImport tell its direction from
        // which path is empty.
        if (day || json || year || (!exportPath.empty() && !importPath.empty())) {
            std::fprintf(stderr, "%s",
                         TrC("dayleaf-cli progress: --export FILE and --import FILE each go "
                             "alone\n"));
            return 2;
        }
        return ExportOrImport(exportPath, importPath);
    }
    // Kept apart from the chosen day: that day selects the cycle, while today decides which of its
    // days are behind and which still ahead.
    const FixedDay today = TodayFixedDay();
    if (!day) day = today;
    // The day is tested first, so a cycle is worked out only for a day the calendar covers.
    if (!IsCalendarDay(*day) || !IsCalendarCycle(CycleOfDay(*day))) {
        std::fprintf(stderr, "%s",
                     TrC("dayleaf-cli progress: the date lies outside the calendar's cycles\n"));
        return 2;
    }
    OpenUserRegistry(HiveFileMode::ReadOnly);
    // Starts from an empty progress, so nothing held earlier in the shared state mixes with what
    // the registry gives.
    gReader.progress = StudyProgress{};
    LoadStudyProgress(&gReader.progress);
    if (IsCycleDamaged(gReader.progress, *day)) {
        TellDamaged("progress", *day);
        return 1;
    }
    // JSON is read by programs: its names are the same in every language.
    std::optional<EnglishTextsScope> english;
    // The optional opens the scope for JSON alone and keeps it open until the function returns, so
    // it covers the titles and month names made further down, including those of PrintYear.
    if (json) english.emplace();
    if (year) return PrintYear(YearOf(gReader.progress, *day, today), json);
    const CycleStanding s = StandingOf(gReader.progress, *day, today);
    if (json) {
        std::string out = "{\"cycle\":" + std::to_string(s.cycle.year) + ",\"first\":\"" +
                          CivilText(s.cycle.first) + "\",\"last\":\"" +
                          CivilText(s.cycle.first + s.cycle.length - 1) +
                          "\",\"counted\":" + std::to_string(s.counted) +
                          ",\"read\":" + std::to_string(s.read) +
                          ",\"missed\":" + std::to_string(s.missed) +
                          ",\"skipped\":" + std::to_string(s.skipped) +
                          ",\"streak\":" + std::to_string(s.streak) +
                          ",\"readAhead\":" + std::to_string(s.readAhead) + ",\"missedDays\":[";
        for (size_t i = 0; i < s.missedDays.size(); ++i) {
            const FixedDay d = s.missedDays[i];
            // The comma goes before each entry but the first, so an empty list closes as [] with
            // no stray comma.
            out += std::string(i ? "," : "") + "{\"title\":" + JsonString(DayTitleText(d)) +
                   ",\"date\":\"" + CivilText(d) + "\",\"range\":" + JsonString(DayRangeText(d)) +
                   "}";
        }
        out += "],\"skippedDays\":[";
        for (size_t i = 0; i < s.skippedDays.size(); ++i) {
            const FixedDay d = s.skippedDays[i];
            out += std::string(i ? "," : "") + "{\"title\":" + JsonString(DayTitleText(d)) +
                   ",\"date\":\"" + CivilText(d) + "\"}";
        }
        std::printf("%s]}\n", out.c_str());
        return 0;
    }
    // The line is put together in pieces, and the skipped and read-ahead parts are left out when
    // zero. With 20 read of 25, 3 missed, 2 skipped, a streak of 4 and none ahead it reads \"read
    // 20 of 25 days, 3 missed, 2 skipped, streak 4\".
    std::printf(TrC("read %d of %d days, %d missed"), static_cast<int>(s.read),
                static_cast<int>(s.counted), static_cast<int>(s.missed));
    if (s.skipped > 0) std::printf(TrC(", %d skipped"), static_cast<int>(s.skipped));
    std::printf(TrC(", streak %d"), static_cast<int>(s.streak));
    if (s.readAhead > 0) std::printf(TrC(", %d read ahead"), static_cast<int>(s.readAhead));
    std::printf("\n");
    // One missed day a line, with title, date and range parted by tabs so that other tools can
    // split them. Skipped days are listed by date in the JSON only.
    for (const FixedDay d : s.missedDays) {
        std::printf("%s\t%s\t%s\n", DayTitleText(d).c_str(), CivilText(d).c_str(),
                    DayRangeText(d).c_str());
    }
    return 0;
}

int RunMarkCommand(std::span<const std::string_view> args) {
    bool unread = false;
    bool skip = false;
    std::vector<FixedDay> days;
    bool options = true;  // until "--"
    for (const std::string_view arg : args) {
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && arg == "--unread") {
            unread = true;
            continue;
        }
        if (options && arg == "--skip") {
            skip = true;
            continue;
        }
        const auto parsed = ParseDay(arg);
        if (!parsed || !IsCalendarCycle(CycleOfDay(*parsed))) {
            std::fprintf(stderr,
                         TrC("dayleaf-cli mark: \"%.*s\" is not a date of the form YYYY-MM-DD; "
                             "nothing was marked\n"),
                         static_cast<int>(arg.size()), arg.data());
            return 2;
        }
        // Days are only collected here, so a bad date later in the list still ends the command
        // with nothing marked. A date given twice stays in the list twice.
        days.push_back(*parsed);
    }
    if (days.empty() || (skip && unread)) {
        std::fprintf(stderr,
                     TrC("dayleaf-cli mark: usage: mark [--unread | --skip] YYYY-MM-DD...%s\n"),
                     skip && unread ? TrC(" (--unread and --skip do not go together)") : "");
        return 2;
    }
    // The save keeps the cycles from a few decades back on; a mark before them would be dropped
    // by the very save that wrote it.
    const FixedDay firstKept = FirstKeptDay(TodayFixedDay());
    for (const FixedDay d : days) {
        if (d >= firstKept) continue;
        std::fprintf(stderr,
                     TrC("dayleaf-cli mark: %s is older than the days read that are kept; the "
                         "first day that can be marked is %s (%s); nothing was marked\n"),
                     CivilText(d).c_str(), DayTitleText(firstKept).c_str(),
                     CivilText(firstKept).c_str());
        return 1;
    }
    // Asked before the registry is opened for writing, and after the checks that need no look at
    // other processes.
    if (ReaderRuns()) {
        std::fprintf(stderr, "%s",
                     TrC("dayleaf-cli mark: the reader is running and would save its own marks "
                         "over these; mark the days in the reader (Ctrl+R) or close it and try "
                         "again\n"));
        return 1;
    }
    // The reference is kept for the failure message at the save, which names the file and the
    // registry's last error.
    HiveFileRegistry& registry = OpenUserRegistry(HiveFileMode::ReadWrite);
    gReader.progress = StudyProgress{};
    LoadStudyProgress(&gReader.progress);
    // A pass of its own over the days: the marks are set in a second loop, once every cycle
    // concerned has proved whole. Joined into one loop, a damaged cycle would be met with earlier
    // days already changed in memory.
    for (const FixedDay d : days) {
        // Marking unread takes a skip away too: the day is behind again.
        const bool readsTouched = !skip;
        // Plain marking touches the days read, --skip the days skipped, and --unread both. Damage
        // in a value that the command does not touch is no reason to refuse.
        const bool skipsTouched = skip || unread;
        if ((readsTouched && IsCycleDamaged(gReader.progress, d)) ||
            (skipsTouched && IsSkipCycleDamaged(gReader.progress, d))) {
            // When both values are damaged, the days read are the ones named.
            TellDamaged("mark", d, readsTouched && IsCycleDamaged(gReader.progress, d));
            std::fprintf(stderr, "%s", TrC("dayleaf-cli mark: nothing was marked\n"));
            return 1;
        }
    }
    for (const FixedDay d : days) {
        if (skip) {
            SetDaySkipped(&gReader.progress, d, true);
        } else {
            SetDayRead(&gReader.progress, d, !unread);
            if (unread) SetDaySkipped(&gReader.progress, d, false);
        }
    }
    // The order matters: the save puts the marks into the registry and the flush writes the
    // registry out. If the save fails, the flush is not tried.
    if (!SaveStudyProgress(&gReader.progress, TodayFixedDay()) || !FlushRegistry()) {
        std::fprintf(stderr, TrC("dayleaf-cli mark: the marks could not be saved to %s%s%s\n"),
                     registry.path().c_str(), registry.lastFailure().empty() ? "" : ": ",
                     registry.lastFailure().c_str());
        return 1;
    }
    // Stamped now, so that the other devices take it as this moment's change.
    if (const std::string folder = SyncFolderSetting(); !folder.empty()) {
        // Runs after the flush, so the marks are already stored on this device. A failed sync is
        // therefore only reported, and the command still lists the days and returns 0.
        const SyncReport report = SyncOnce(folder, SyncWallMs());
        TellSyncSkips(report);
        if (!report.ok) {
            std::fprintf(stderr,
                         TrC("dayleaf-cli mark: marked here, but not written to the sync "
                             "folder: %s\n"),
                         report.failure.c_str());
        }
    }
    // Printed last, so the listing appears only once the marks have been saved.
    for (const FixedDay d : days) {
        // A day read stays read when skipped: say so rather than "skipped".
        const char* state = TrC(unread                           ? "unread"
                                : !skip                          ? "read"
                                : IsDayRead(gReader.progress, d) ? "read, not skipped"
                                                                 : "skipped");
        std::printf("%s\t%s\t%s\n", DayTitleText(d).c_str(), CivilText(d).c_str(), state);
    }
    return 0;
}
