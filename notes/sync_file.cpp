// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The device file of a sync folder: reading (nlohmann-json, without exceptions), writing and the
// merge by stamps.
#include "notes/sync_file.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>

#include "notes/json_number.h"
#include "notes/notes.h"

namespace {

using Json = nlohmann::json;

constexpr std::string_view kFormat = "dayleaf-sync";
constexpr int kMaxDepth = 8;
constexpr size_t kMostEntries = 1u << 20;  // per kind; far beyond any cycle's days
// Limits the milliseconds of a stamp both when it is read from a file and when NextStamp takes the
// wall time, which keeps the arithmetic on them far from the end of int64_t.
constexpr int64_t kMostMs = INT64_C(1) << 52;

// Gives null both for a missing name and for a value that is not an object, so callers can look
// inside any JSON value without testing its type first. The pointer leads into `object` and lives
// no longer than it does.
const Json* Member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool IsDeviceId(std::string_view id) {
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// An entry is read whole or not at all: a missing or mistyped "on", "ms", "n" or "by" drops it.
// Only "value" may be absent, as EntriesJson leaves out an empty one, but if present it must be a
// string.
std::optional<SyncEntry> EntryOf(const Json& value_) {
    const Json* on = Member(value_, "on");
    const Json* ms = Member(value_, "ms");
    const Json* n = Member(value_, "n");
    const Json* by = Member(value_, "by");
    if (!on || !on->is_boolean() || !ms || !n || !by || !by->is_string()) return std::nullopt;
    const auto msValue = JsonNumberIn(*ms, 0, kMostMs);
    const auto nValue = JsonNumberIn(*n, 0, UINT32_MAX);
    // Needs the is_string test above, since get_ref fails on a value of another type.
    const std::string& device = by->get_ref<const std::string&>();
    if (!msValue || !nValue || !IsDeviceId(device)) return std::nullopt;
    SyncEntry entry;
    if (const Json* value = Member(value_, "value")) {
        if (!value->is_string()) return std::nullopt;
        entry.value = value->get<std::string>();
    }
    entry.on = on->get<bool>();
    entry.stamp = {*msValue, static_cast<uint32_t>(*nValue), device};
    return entry;
}

// A bad key or entry is skipped by itself and the rest are still read. The limit counts the
// entries kept, not those looked at, and a missing or mistyped list simply adds nothing.
void ReadEntries(const Json* list, bool (*keyOk)(std::string_view), SyncEntries* out) {
    if (!list || !list->is_object()) return;
    for (auto it = list->begin(); it != list->end() && out->size() < kMostEntries; ++it) {
        if (!keyOk(it.key())) continue;
        if (auto entry = EntryOf(it.value())) (*out)[it.key()] = *entry;
    }
}

Json EntriesJson(const SyncEntries& entries) {
    // Starts as an object because a default Json is null; a kind without entries is thus written
    // as {}.
    Json out = Json::object();
    for (const auto& [key, e] : entries) {
        out[key] = {{"on", e.on}, {"ms", e.stamp.ms}, {"n", e.stamp.count}, {"by", e.stamp.device}};
        if (!e.value.empty()) out[key]["value"] = e.value;
    }
    return out;
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Gives the number of keys whose visible state changed, which can be less than the number of
// entries stored.
int MergeEntries(DeviceFile* into, SyncEntries* mine, const SyncEntries& theirs) {
    int taken = 0;
    for (const auto& [key, entry] : theirs) {
        // Runs for losing entries too, so that the clock ends at or above every stamp in `theirs`
        // and the next local change is stamped later than all of them.
        SeeStamp(into, entry.stamp);
        const auto it = mine->find(key);
        if (it == mine->end()) {
            // A clearing nobody here knew of changes nothing shown, but is kept so that it
            // travels on.
            mine->emplace(key, entry);
            if (entry.on) ++taken;
        } else if (std::tie(it->second.stamp, it->second.on, it->second.value) <
                   std::tie(entry.stamp, entry.on, entry.value)) {
            // A later stamp on the same state is stored but not counted.
            if (it->second.on != entry.on || it->second.value != entry.value) ++taken;
            it->second = entry;
        }
    }
    return taken;
}

}  // namespace

// Checks the shape only, not the calendar: "2023-02-31" passes. The length test comes first
// because it makes the fixed positions valid to read.
bool IsSyncDayKey(std::string_view key) {
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return false;
    return IsDigits(key.substr(0, 4)) && IsDigits(key.substr(5, 2)) && IsDigits(key.substr(8, 2));
}

bool IsSyncNoteKey(std::string_view key) {
    return key.size() == 16 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool IsSyncHighlightKey(std::string_view key) {
    const size_t dot = key.find('.');
    // Without a first dot, npos is passed on rather than searched from, as npos + 1 would wrap to
    // 0. The one test below then covers both missing dots.
    const size_t second = dot == std::string_view::npos ? dot : key.find('.', dot + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view chapter = key.substr(dot + 1, second - dot - 1);
    const std::string_view verse = key.substr(second + 1);
    // Three digits at most keep std::stoi from throwing and the casts to uint16_t from losing
    // anything. A third dot in the key ends up in `verse` and fails here as well.
    if (!IsDigits(chapter) || !IsDigits(verse) || chapter.size() > 3 || verse.size() > 3) {
        return false;
    }
    const VersePlace place{static_cast<uint8_t>(NoteBookFromId(key.substr(0, dot))),
                           static_cast<uint16_t>(std::stoi(std::string(chapter))),
                           static_cast<uint16_t>(std::stoi(std::string(verse)))};
    // Writing the place back must give the same key, so each verse has one spelling: "Gen.01.1" is
    // read as chapter 1, becomes "Gen.1.1" and is refused.
    return place.book != 0 && IsVersePlace(place) && SyncHighlightKey(place) == key;
}

// IsSyncHighlightKey compares keys with this result, so changing the spelling here also changes
// which stored highlights are accepted when a file is read.
std::string SyncHighlightKey(const VersePlace& place) {
    return std::string(NoteBookId(place.book)) + "." + std::to_string(place.chapter) + "." +
           std::to_string(place.verse);
}

bool IsSyncBookmarkKey(std::string_view key) {
    // IsDigits refuses an empty key before key[0] is read. Barring a leading zero excludes "0" and
    // a second spelling such as "007", and five digits at most (99999) stay within std::stoi's
    // range.
    if (!IsDigits(key) || key.size() > 5 || key[0] == '0') return false;
    return std::stoi(std::string(key)) <= 65535;
}

// Faults in the frame (size, JSON, format, version, device) refuse the file, while a bad host,
// clock or entry only loses that part. The version is judged before the device, so a later format
// is reported as Newer even if it names its device differently. `out` is written only on Ok.
DeviceParse ParseDeviceFile(std::string_view bytes, DeviceFile* out, std::string* error) {
    auto damaged = [error](const char* why) {
        if (error) *error = why;
        return DeviceParse::Damaged;
    };
    if (bytes.size() > kDeviceFileLimit) return damaged("it is too large");
    // Returning false from the callback only drops the value and parsing goes on, so this flag is
    // what turns excess depth into a refusal.
    bool tooDeep = false;
    const Json doc = Json::parse(
        bytes.begin(), bytes.end(),
        [&tooDeep](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth) tooDeep = true;
            return depth <= kMaxDepth;
        },
        /*allow_exceptions=*/false);
    // With exceptions off, a syntax error, empty input included, comes back as a discarded value.
    if (doc.is_discarded()) return damaged("it is not whole JSON (cut short, or not written yet)");
    if (tooDeep) return damaged("it is nested too deeply");
    if (!doc.is_object()) return damaged("it is not a JSON object");
    const Json* format = Member(doc, "format");
    if (!format || !format->is_string() || format->get_ref<const std::string&>() != kFormat) {
        return damaged("it is not a Dayleaf device file");
    }
    const Json* version = Member(doc, "version");
    const auto number = version ? JsonNumberIn(*version, 1, INT64_MAX) : std::nullopt;
    if (!number) return damaged("it has no version");
    if (*number > kDeviceFileVersion) {
        if (error) {
            *error = "it was written in format " + std::to_string(*number) +
                     ", newer than this program's " + std::to_string(kDeviceFileVersion);
        }
        return DeviceParse::Newer;
    }
    const Json* device = Member(doc, "device");
    if (!device || !device->is_string() || !IsDeviceId(device->get_ref<const std::string&>())) {
        return damaged("it names no device");
    }
    DeviceFile file;
    file.device = device->get<std::string>();
    if (const Json* host = Member(doc, "host"); host && host->is_string()) {
        file.host = host->get<std::string>().substr(0, 255);
    }
    // The clock is taken only when both halves are valid; otherwise it stays at 0 and the stamps
    // of the entries raise it below.
    if (const Json* clock = Member(doc, "clock")) {
        const Json* ms = Member(*clock, "ms");
        const Json* n = Member(*clock, "n");
        const auto msValue = ms ? JsonNumberIn(*ms, 0, kMostMs) : std::nullopt;
        const auto nValue = n ? JsonNumberIn(*n, 0, UINT32_MAX) : std::nullopt;
        if (msValue && nValue) {
            file.clockMs = *msValue;
            file.clockCount = static_cast<uint32_t>(*nValue);
        }
    }
    ReadEntries(Member(doc, "marks"), IsSyncDayKey, &file.marks);
    ReadEntries(Member(doc, "skips"), IsSyncDayKey, &file.skips);
    ReadEntries(Member(doc, "bookmarks"), IsSyncBookmarkKey, &file.bookmarks);
    ReadEntries(Member(doc, "notes"), IsSyncNoteKey, &file.notes);
    ReadEntries(Member(doc, "highlights"), IsSyncHighlightKey, &file.highlights);
    // The clock is at least every stamp the file holds, whatever its "clock" says.
    for (const SyncEntries* kind :
         {&file.marks, &file.skips, &file.bookmarks, &file.notes, &file.highlights}) {
        for (const auto& [key, entry] : *kind) SeeStamp(&file, entry.stamp);
    }
    if (out) *out = std::move(file);
    return DeviceParse::Ok;
}

// The member names and the nesting must match what ParseDeviceFile looks up.
std::string SerialiseDeviceFile(const DeviceFile& file) {
    const Json doc = {{"format", kFormat},
                      {"version", kDeviceFileVersion},
                      {"device", file.device},
                      {"host", file.host},
                      {"clock", {{"ms", file.clockMs}, {"n", file.clockCount}}},
                      {"marks", EntriesJson(file.marks)},
                      {"skips", EntriesJson(file.skips)},
                      {"bookmarks", EntriesJson(file.bookmarks)},
                      {"notes", EntriesJson(file.notes)},
                      {"highlights", EntriesJson(file.highlights)}};
    // By default dump throws on invalid UTF-8; `replace` writes U+FFFD instead, for example where
    // the 255-byte cut of the host split a character.
    return doc.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// From a clock of 1000 ms and count 3, wall time 1005 gives 1005/0, while wall time 990 gives
// 1000/4. If the count is already at UINT32_MAX, the milliseconds step to 1001 and the count
// restarts at 0, so the result still rises.
SyncStamp NextStamp(DeviceFile* file, int64_t wallMs) {
    // A wildly wrong wall clock would otherwise yield milliseconds beyond what EntryOf accepts
    // when the file is read back.
    wallMs = std::clamp<int64_t>(wallMs, 0, kMostMs);
    if (wallMs > file->clockMs) {
        file->clockMs = wallMs;
        file->clockCount = 0;
    } else if (file->clockCount < UINT32_MAX) {
        ++file->clockCount;
    } else {
        ++file->clockMs;
        file->clockCount = 0;
    }
    return {file->clockMs, file->clockCount, file->device};
}

// Compares milliseconds and count as a pair and leaves the device out, since the clock has none. A
// clock at 1000/3 that sees 1000/7 becomes 1000/7, and the next local change at an earlier wall
// time gets 1000/8.
void SeeStamp(DeviceFile* file, const SyncStamp& stamp) {
    if (stamp.ms > file->clockMs || (stamp.ms == file->clockMs && stamp.count > file->clockCount)) {
        file->clockMs = stamp.ms;
        file->clockCount = stamp.count;
    }
}

// Works in two passes: first the keys that are on now but not in the entries, then the entries
// still on whose keys are no longer listed.
int RecordState(DeviceFile* file, SyncEntries* kind, const std::vector<std::string>& onKeys,
                int64_t wallMs, const std::function<bool(const std::string&)>& holds) {
    int changes = 0;
    std::vector<std::string> on = onKeys;
    // The binary search in the second pass needs sorted keys, and the caller's list may come in
    // any order.
    std::sort(on.begin(), on.end());
    for (const std::string& key : on) {
        const auto it = kind->find(key);
        // An unchanged key keeps its old stamp; a fresh one would let mere recording beat a real
        // change made on another device. A key listed twice also stops here the second time.
        if (it != kind->end() && it->second.on) continue;
        (*kind)[key] = {true, NextStamp(file, wallMs), {}};
        ++changes;
    }
    for (auto& [key, entry] : *kind) {
        if (!entry.on || std::binary_search(on.begin(), on.end(), key)) continue;
        if (holds && !holds(key)) continue;
        // The entry is turned off rather than erased, so that the clearing has a stamp with which
        // to win a merge.
        entry = {false, NextStamp(file, wallMs), {}};
        ++changes;
    }
    return changes;
}

// Takes the same two passes as RecordState but has no `holds`, so every key that is on and missing
// from the map is recorded as cleared.
int RecordValues(DeviceFile* file, SyncEntries* kind, const std::map<std::string, std::string>& on,
                 int64_t wallMs) {
    int changes = 0;
    for (const auto& [key, value] : on) {
        const auto it = kind->find(key);
        // A cleared key set again counts as a change even if its value is the same as before.
        if (it != kind->end() && it->second.on && it->second.value == value) continue;
        (*kind)[key] = {true, NextStamp(file, wallMs), value};
        ++changes;
    }
    for (auto& [key, entry] : *kind) {
        if (!entry.on || on.contains(key)) continue;
        entry = {false, NextStamp(file, wallMs), {}};
        ++changes;
    }
    return changes;
}

// Only the entries and the clock of `into` change; its device and host stay its own.
MergeCount MergeDeviceFile(DeviceFile* into, const DeviceFile& from) {
    MergeCount count;
    count.marks = MergeEntries(into, &into->marks, from.marks);
    count.skips = MergeEntries(into, &into->skips, from.skips);
    count.bookmarks = MergeEntries(into, &into->bookmarks, from.bookmarks);
    count.notes = MergeEntries(into, &into->notes, from.notes) +
                  MergeEntries(into, &into->highlights, from.highlights);
    return count;
}

// The keys come out in ascending order, as the map holds them.
std::vector<std::string> OnKeys(const SyncEntries& entries) {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries) {
        if (entry.on) keys.push_back(key);
    }
    return keys;
}

std::string DeviceFileName(std::string_view host, std::string_view device) {
    std::string name;
    for (const char c : host) {
        // Other characters are dropped, not replaced: "my.pc" gives "mypc". The limit of 64 counts
        // the characters kept, and a host with none left becomes "device".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (plain && name.size() < 64) name += c;
    }
    if (name.empty()) name = "device";
    return name + "-" + std::string(device) + std::string(kDeviceFileSuffix);
}
