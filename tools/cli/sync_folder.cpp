// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The terminal's side of a sync folder.
#include "tools/cli/sync_folder.h"

#include <dirent.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "bookmarks/bookmarks.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "notes/notes.h"
#include "notes/sync_file.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/hive_file.h"
#include "platform/registry.h"
#include "platform/text_codec.h"
#include "platform/translation.h"
#include "settings/setting_store.h"
#include "state/reader_state.h"

// Runs one merge between the stored marks, bookmarks, notes and highlights and the device files of
// a folder, optionally with an imported file and an export. Entries collect in one device record:
// what this device wrote before, then its changes since, then what others wrote. The result is
// applied to the loaded state, saved, and written out as this device's file. Days, verses and
// colours travel as text keys and names, which the helpers here convert back. The merge works on
// the shared gReader, gBookmarks and gNotes, replacing or changing what they held.
SyncReport gStartSync;

namespace {

constexpr std::string_view kFolderValue = "SyncFolder";
constexpr std::string_view kDeviceValue = "SyncDevice";
// The arrival that came from --import rather than a device.
constexpr char kImportedFile[] = "the imported file";

// Unset differs from set but empty: an empty option turns syncing off for this run even when the
// settings name a folder.
std::optional<std::string> gFolderOption;

// The form is a zero-padded civil date, such as "2027-01-05" for 5 January 2027; DayOfKey turns it
// back into a day.
std::string DayKey(FixedDay day) {
    const GregorianDate d = FixedToGregorian(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(d.year),
                  static_cast<int>(d.month), static_cast<int>(d.day));
    return text;
}

std::optional<FixedDay> DayOfKey(std::string_view key) {
    const auto date = ParseCivilDate(key);
    if (!date) return std::nullopt;
    return GregorianToFixed(date->month, date->day, date->year);
}

// A value that is absent and one that cannot be converted to UTF-8 both come back empty, so
// callers treat them alike as not set.
std::string StoredText(std::string_view name) {
    const CheckedPtr<char16_t> text = ReadSettingText(name);
    if (!text) return {};
    std::string out;
    if (!Utf16ToUtf8(std::u16string_view(text.get()), &out)) return {};
    return out;
}

// Accepts just the form DeviceId makes: eight bytes as two lowercase hex digits each, 16
// characters in all. Any other stored text leads to a new id.
bool IsDeviceId(std::string_view id) {
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The id this home's device goes by, made the first time and kept in the settings.
std::string DeviceId() {
    std::string id = StoredText(kDeviceValue);
    if (IsDeviceId(id)) return id;
    uint8_t bytes[8] = {};
    // A short read counts as a failure too, since the bytes left at zero would weaken the id's
    // claim to be unique.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
    id.clear();
    for (const uint8_t b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        id += hex;
    }
    std::u16string text;
    Utf8ToUtf16(id, &text);
    // An id the settings did not take is dropped. Otherwise the next run would make another, and
    // this home would show up in the folder as a second device.
    if (!WriteSettingText(kDeviceValue, text)) return {};
    return id;
}

std::string HostName() {
    // One byte more than gethostname may fill stays zero, so the name is terminated even when it
    // is cut short.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "device";
    return name;
}

std::vector<std::string> DeviceFileNames(const std::string& folder, std::string* error) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        *error = Fill8(Tr8("the sync folder %1 cannot be opened"), {folder});
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Dot files are a sync engine's or our own files being written.
        if (name.starts_with('.') || !name.ends_with(kDeviceFileSuffix)) continue;
        names.emplace_back(name);
    }
    closedir(dir);
    // readdir promises no order; sorting keeps the order of merging and of the report the same
    // from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Whether this home keeps a mark for the key's day: a day of a readable cycle the save keeps.
bool HoldsDay(const StudyProgress& progress, FixedDay firstKept, const std::string& key) {
    const auto day = DayOfKey(key);
    return day && *day >= firstKept && IsCalendarDay(*day) && IsCalendarCycle(CycleOfDay(*day)) &&
           !IsCycleDamaged(progress, *day);
}

// A note as the device file carries it: a notes file of that note alone, which the notes
// layer's own reader checks on arrival.
std::string NoteValue(const Note& note) {
    NotesFile one;
    one.notes.push_back(note);
    return SerialiseNotesFile(one);
}

std::optional<VersePlace> HighlightPlaceOfKey(const std::string& key) {
    // The cuts below rely on two dots with digits after each, and std::stoi throws on anything
    // else. For a key shaped like "gen.3.16" the dots are at 3 and 5, which gives "gen", 3 and 16.
    if (!IsSyncHighlightKey(key)) return std::nullopt;
    const size_t dot = key.find('.');
    const size_t second = key.find('.', dot + 1);
    return VersePlace{static_cast<uint8_t>(NoteBookFromId(key.substr(0, dot))),
                      static_cast<uint16_t>(std::stoi(key.substr(dot + 1, second - dot - 1))),
                      static_cast<uint16_t>(std::stoi(key.substr(second + 1)))};
}

// An unknown name gives None. SyncOnce must tell that apart from a removal, which also uses None.
HighlightColour ColourOfName(std::string_view name) {
    for (int c = 1; c <= kHighlightColourCount; ++c) {
        if (HighlightColourName(static_cast<HighlightColour>(c)) == name) {
            return static_cast<HighlightColour>(c);
        }
    }
    return HighlightColour::None;
}

}  // namespace

void SetSyncFolderOption(std::string folder) { gFolderOption = std::move(folder); }

std::string SyncFolderSetting() {
    if (gFolderOption) return *gFolderOption;
    return StoredText(kFolderValue);
}

int64_t SyncWallMs() {
    const ClockReading clock = ReadLocalClock();
    if (clock.unixMs) return *clock.unixMs;
    // Without a Unix time the value is built from the reading's date: whole days since 1 January
    // 1970 plus the time of day. 01:00 on 2 January 1970 gives 86,400,000 + 3,600,000 =
    // 90,000,000.
    const FixedDay epoch = GregorianToFixed(1, 1, 1970);
    const GregorianDate& d = clock.now.date;
    return (GregorianToFixed(d.month, d.day, d.year) - epoch) * kMsPerDay + clock.now.msOfDay;
}

std::string ArrivalText(const SyncArrival& a) {
    const auto count = [](int n, const char* one, const char* many) {
        return Fill8(Tr8(n == 1 ? one : many), {std::to_string(n)});
    };
    // Only the label of an import is translated; a device's host name is shown as it is.
    return Fill8(
        Tr8("%1, %2, %3 from %4"),
        {count(a.marks, "%1 mark", "%1 marks"), count(a.bookmarks, "%1 bookmark", "%1 bookmarks"),
         count(a.notes, "%1 note", "%1 notes"), a.host == kImportedFile ? Tr8(a.host) : a.host});
}

// With an empty folder no device file is read or written, but the import and export still work.
// Each failure returns at once with the arrivals and skipped files gathered so far, and steps
// already saved are not undone.
SyncReport SyncOnce(const std::string& folder, int64_t wallMs, const std::string& extra,
                    const std::string& exportPath) {
    SyncReport report;
    report.ran = true;
    auto fail = [&report](std::string why) {
        report.failure = std::move(why);
        return report;
    };
    HiveFileRegistry& registry = OpenUserRegistry(HiveFileMode::ReadWrite);
    const std::string device = DeviceId();
    if (device.empty()) return fail(Tr8("no device id could be made and stored in the settings"));
    const std::string host = HostName();

    // Everything is merged into this record in turn, and it is what gets written at the end.
    DeviceFile own;
    own.device = device;
    own.host = host;
    std::vector<std::pair<std::string, DeviceFile>> others;
    const std::string ownPath =
        folder.empty() ? std::string() : folder + "/" + DeviceFileName(host, device);
    if (!folder.empty()) {
        std::string error;
        const std::vector<std::string> names = DeviceFileNames(folder, &error);
        if (!error.empty()) return fail(error);
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            std::string bytes;
            std::string why;
            const FileReadResult read = ReadWholeFile(path, kDeviceFileLimit, &bytes, &why);
            if (read == FileReadResult::Missing) continue;  // gone meanwhile
            if (read != FileReadResult::Ok) {
                report.skipped.push_back(
                    path + ": " + (read == FileReadResult::TooLarge ? Tr8("too large") : why));
                continue;
            }
            DeviceFile file;
            const DeviceParse parsed = ParseDeviceFile(bytes, &file, &why);
            if (parsed != DeviceParse::Ok) {
                // Going on would end by writing over this file with the older format, so the run
                // stops before marks or notes are loaded. Another device's file in the same state
                // is only reported as skipped.
                if (path == ownPath && parsed == DeviceParse::Newer) {
                    return fail(
                        Fill8(Tr8("%1: %2; this device's file is left as it is"), {path, why}));
                }
                report.skipped.push_back(path + ": " + why);
                continue;
            }
            if (file.device == device) {
                // Ours, perhaps under an earlier host name: what it knew is this device's too.
                MergeDeviceFile(&own, file);
                continue;
            }
            others.emplace_back(name, std::move(file));
        }
    }

    gReader.progress = StudyProgress{};
    LoadStudyProgress(&gReader.progress);
    LoadBookmarks();
    StudyProgress& progress = gReader.progress;
    const FixedDay today = TodayFixedDay();
    const FixedDay firstKept = FirstKeptDay(today);
    // Refers to the progress loaded just above, so damaged cycles are known by now. The same test
    // serves for recording marks and for applying the merged ones.
    auto holdsDay = [&](const std::string& key) { return HoldsDay(progress, firstKept, key); };

    // What this home holds now, against what this device last wrote, are its own changes.
    std::vector<std::string> marks;
    for (const CycleMarks& cycle : progress.cycles) {
        const StudyCycle c = CycleOfYear(cycle.year);
        for (int32_t i = 0; i < c.length; ++i) {
            if (IsDayRead(progress, c.first + i)) marks.push_back(DayKey(c.first + i));
        }
    }
    std::vector<std::string> bookmarks;
    for (uint16_t i = 0; i < gBookmarks.count; ++i) {
        bookmarks.push_back(std::to_string(BookmarkAt(gBookmarks, i)));
    }
    // This has to come before the other devices are merged: afterwards a mark made elsewhere would
    // be in the record but not here, and would look like one cleared on this device.
    RecordState(&own, &own.marks, marks, wallMs, holdsDay);
    RecordState(&own, &own.bookmarks, bookmarks, wallMs);
    // The notes only when their file could be read: else nothing of them is taken for removed.
    LoadNotes(NotesPathBeside(registry.path()));
    // This flag governs notes and highlights down to the end: whether they are recorded, applied
    // and saved.
    const bool notesKept =
        gNotes.state == NotesFileState::Missing || gNotes.state == NotesFileState::Loaded;
    if (!notesKept) {
        report.skipped.push_back(
            Fill8(Tr8("%1: %2; the notes are not merged"), {gNotes.path, gNotes.problem}));
    }
    // Both maps are used twice: as the state to record, and after the merge to find the entries
    // that differ from what is here.
    std::map<std::string, std::string> localNotes;
    std::map<std::string, std::string> localHighlights;
    for (const Note& note : gNotes.notes) localNotes[note.id] = NoteValue(note);
    for (const auto& [place, colour] : gNotes.highlights) {
        localHighlights[SyncHighlightKey(place)] = std::string(HighlightColourName(colour));
    }
    if (notesKept) {
        RecordValues(&own, &own.notes, localNotes, wallMs);
        RecordValues(&own, &own.highlights, localHighlights, wallMs);
    }

    for (const auto& [name, file] : others) {
        const MergeCount count = MergeDeviceFile(&own, file);
        report.arrivals.push_back(
            {file.host.empty() ? name : file.host, count.marks, count.bookmarks, count.notes});
    }
    if (!extra.empty()) {
        DeviceFile imported;
        std::string why;
        // Unlike a bad file in the folder, a bad import ends the run, before any merged entry is
        // applied or saved.
        if (ParseDeviceFile(extra, &imported, &why) != DeviceParse::Ok) return fail(why);
        const MergeCount count = MergeDeviceFile(&own, imported);
        report.arrivals.push_back({kImportedFile, count.marks, count.bookmarks, count.notes});
    }

    for (const auto& [key, entry] : own.marks) {
        if (!holdsDay(key)) continue;
        // The dereference relies on holdsDay, which refuses a key that is not a date.
        const FixedDay day = *DayOfKey(key);
        if (IsDayRead(progress, day) != entry.on) SetDayRead(&progress, day, entry.on);
    }
    for (const auto& [key, entry] : own.bookmarks) {
        const auto id = static_cast<LessonId>(std::stoi(key));
        bool present = false;
        // The list is searched anew for each entry, because the calls below change it as the loop
        // goes.
        for (uint16_t i = 0; i < gBookmarks.count; ++i) present |= BookmarkAt(gBookmarks, i) == id;
        if (entry.on && !present) AddBookmark(id);
        if (!entry.on && present) RemoveBookmark(id);
    }
    // When the notes could not be read, the loop runs over an empty set and queues no change.
    for (const auto& [id, entry] : notesKept ? own.notes : SyncEntries{}) {
        const auto local = localNotes.find(id);
        // An empty optional queues a removal, needed only when this home still has the note.
        if (!entry.on && local != localNotes.end()) gNotes.noteChanges[id] = std::nullopt;
        if (!entry.on || (local != localNotes.end() && local->second == entry.value)) continue;
        NotesFile one;
        // A value is taken only if it parses to exactly one note with the id it is filed under;
        // otherwise the local note stays as it is.
        if (ParseNotesFile(entry.value, &one, nullptr) == NotesParse::Ok && one.notes.size() == 1 &&
            one.notes[0].id == id) {
            gNotes.noteChanges[id] = one.notes[0];
        }
    }
    for (const auto& [key, entry] : notesKept ? own.highlights : SyncEntries{}) {
        const auto local = localHighlights.find(key);
        if (local != localHighlights.end() && entry.on && local->second == entry.value) continue;
        if (local == localHighlights.end() && !entry.on) continue;
        const auto place = HighlightPlaceOfKey(key);
        const HighlightColour colour = entry.on ? ColourOfName(entry.value) : HighlightColour::None;
        // For an entry that is on, None means the colour name was not recognised, and the
        // highlight here is left alone. For one that is off, None is the removal itself.
        if (place && (colour != HighlightColour::None || !entry.on)) {
            gNotes.highlightChanges[*place] = colour;
        }
    }
    // The settings first: a device file that ran ahead of them would be read next time as this
    // home clearing what it never got.
    const bool marksSaved = !ProgressChanged(progress) || SaveStudyProgress(&progress, today);
    SaveBookmarks();
    if (!marksSaved || !FlushRegistry()) {
        return fail(Fill8(Tr8("the settings could not be saved to %1"), {registry.path()}) +
                    (registry.lastFailure().empty() ? "" : ": " + registry.lastFailure()));
    }
    // The notes are stored before the device file too, for the same reason as the settings.
    if (notesKept && !SaveNotes()) {
        return fail(Fill8(Tr8("the notes could not be saved to %1: %2"),
                          {gNotes.path, gNotes.lastFailure}));
    }
    // The text holds the whole merged record, including what came from other devices, and the
    // export receives the same text as the folder.
    const std::string text = SerialiseDeviceFile(own);
    std::string error;
    if (!ownPath.empty() && !WriteFileAtomically(ownPath, text, &error)) {
        return fail(Fill8(Tr8("this device's file %1 could not be written: %2"), {ownPath, error}));
    }
    if (!exportPath.empty() && !WriteFileAtomically(exportPath, text, &error)) {
        return fail(Fill8(Tr8("%1 could not be written: %2"), {exportPath, error}));
    }
    report.ok = true;
    return report;
}
