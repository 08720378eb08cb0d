// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The registry on a hive file: where the file lives, and how this run's writes meet the file
// that others may have changed meanwhile.
#include "platform/hive_file.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

#include "platform/file_io.h"

// Keeps a run's settings in memory as one hive document and saves them by replay. The constructor
// loads the file once; the keys that OpenKey and CreateKey hand out read and change that shared
// document at once, and changes are also queued in pending_. Flush takes a turn on the folder,
// parses the file afresh, runs the queue over it in order, writes the result and adopts it as the
// new document. A file that is no hive is moved aside, while saveBlocked_ holds back saving where
// the file must stay untouched.
std::string DefaultRegistryPath() {
    if (const char* explicitPath = std::getenv("DAYLEAF_REGISTRY"); explicitPath && *explicitPath) {
        return explicitPath;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over, since the file would then depend on the working
    // directory.
    if (config && *config == '/') return std::string(config) + "/dayleaf/registry.reg";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        struct passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/";
    }
    return std::string(home) + "/.config/dayleaf/registry.reg";
}

// --- The file-backed registry ------------------------------------------------------------------

namespace {

// Runs the edit on the value as `doc` holds it; false: the value stays as it stands.
bool ApplyEdit(const HiveDocument& doc, std::string_view path, std::string_view name,
               const RegistryEdit& edit, RegistryValueData* next) {
    const HiveValue* old = doc.FindValue(path, name);
    RegistryValueData current;
    // The edit gets a copy, and a value of zero bytes still counts as present: only a missing one
    // gives it null.
    if (old) current = {old->type, old->data};
    return edit(old ? &current : nullptr, next);
}

}  // namespace

// A handle without data of its own: all state sits in the owner, so every key sees another's
// writes at once. The owner is a plain pointer, so a key must not be used after its registry is
// gone.
class HiveFileKey final : public RegistryKey {
public:
    HiveFileKey(HiveFileRegistry* owner, std::string fullPath, bool writable)
        : owner_(owner), path_(std::move(fullPath)), writable_(writable) {}

    bool QueryValue(std::string_view name, uint32_t* type, uint32_t* size) const override {
        return QueryStoredValue(owner_->document_.FindValue(path_, name), type, size);
    }

    bool ReadValue(std::string_view name, std::span<uint8_t> buffer,
                   uint32_t* size) const override {
        return ReadStoredValue(owner_->document_.FindValue(path_, name), buffer, size);
    }

    bool SetValue(std::string_view name, uint32_t type, std::span<const uint8_t> data) override {
        if (!writable_) return false;
        // The value as it already stands is nothing to save: a start-up or a run that changed
        // nothing leaves the file alone.
        const HiveValue* old = owner_->document_.FindValue(path_, name);
        // The four-iterator form compares lengths too, so data that is only a prefix of the other
        // counts as a change.
        if (old && old->type == type &&
            std::equal(old->data.begin(), old->data.end(), data.begin(), data.end())) {
            return true;
        }
        if (!owner_->document_.SetValue(path_, name, type, data)) return false;
        // The bytes are copied out of the span because the queue outlives this call and the
        // caller's buffer may not.
        owner_->pending_.push_back({path_,
                                    false,
                                    HiveValue{std::string(name), type, {data.begin(), data.end()}},
                                    false,
                                    {}});
        return true;
    }

    std::vector<std::string> ValueNames() const override {
        std::vector<std::string> names;
        // Values() already gives each value once in file order; matching the whole path leaves out
        // the values of subkeys.
        for (const HiveKeyedValue& v : owner_->document_.Values()) {
            if (RegistryNamesEqual(v.keyPath, path_)) names.push_back(v.value.name);
        }
        return names;
    }

    // The edit runs now for this run's view and is queued to run again in Flush. Unlike SetValue,
    // a result equal to the old data is queued too; only an edit that answers false leaves no
    // trace.
    bool EditValue(std::string_view name, const RegistryEdit& edit) override {
        if (!writable_) return false;
        RegistryValueData next;
        if (!ApplyEdit(owner_->document_, path_, name, edit, &next)) return true;
        if (!owner_->document_.SetValue(path_, name, next.type, next.data)) return false;
        // The data may be moved out only here, after the document has taken it.
        owner_->pending_.push_back({path_, false,
                                    HiveValue{std::string(name), next.type, std::move(next.data)},
                                    false, edit});
        return true;
    }

    bool DeleteValue(std::string_view name) override {
        if (!writable_) return false;
        // Deleting a missing value queues nothing, so a value of that name which another process
        // adds before the flush stays.
        if (!owner_->document_.FindValue(path_, name)) return true;
        owner_->document_.DeleteValue(path_, name);
        owner_->pending_.push_back(
            {path_, false, HiveValue{std::string(name), kRegNone, {}}, true, {}});
        return true;
    }

private:
    HiveFileRegistry* owner_;
    std::string path_;
    bool writable_;
};

namespace {

// "Quillmark" becomes "HKEY_CURRENT_USER\Quillmark". An empty path ends in a bare backslash, which
// ValidHiveKeyPath refuses for its empty last component.
std::string UserPath(std::string_view path) {
    return std::string(kHiveUserRoot) + "\\" + std::string(path);
}

std::string Where(const HiveParseError& error) {
    return error.line > 0 ? "line " + std::to_string(error.line) + ": " + error.message
                          : error.message;
}

}  // namespace

// Every outcome leaves a usable document, empty unless the file was parsed. A path that is
// unreadable or not a regular file sets saveBlocked_ and is not moved; a file that is too large or
// does not parse goes through MoveAside.
HiveFileRegistry::HiveFileRegistry(std::string path, HiveFileMode mode, std::FILE* messages)
    : path_(std::move(path)), mode_(mode), messages_(messages) {
    std::string text, error;
    switch (ReadWholeFile(path_, kHiveFileLimit, &text, &error)) {
        case FileReadResult::Missing: state_ = HiveFileState::Missing; return;
        case FileReadResult::NotAFile:
            state_ = HiveFileState::Unreadable;
            saveBlocked_ = error;
            Tell(
                "%s cannot be used (%s); the settings start from their defaults and are "
                "not saved",
                path_.c_str(), error.c_str());
            return;
        case FileReadResult::Error:
            state_ = HiveFileState::Unreadable;
            saveBlocked_ = "it could not be read (" + error + ")";
            Tell(
                "cannot read %s (%s); the settings start from their defaults and will not be "
                "saved",
                path_.c_str(), error.c_str());
            return;
        case FileReadResult::TooLarge: {
            HiveParseError tooLarge{0, "larger than a registry file can be"};
            MoveAside(tooLarge);
            return;
        }
        case FileReadResult::Ok: break;
    }
    HiveParseError parseError;
    std::vector<HiveParseError> skipped;
    if (!ParseHive(text, &document_, &parseError, &skipped)) {
        MoveAside(parseError);
        return;
    }
    state_ = HiveFileState::Loaded;
    for (const HiveParseError& line : skipped) {
        Tell("%s line %d is kept as it stands and not read: %s", path_.c_str(), line.line,
             line.message.c_str());
    }
}

// Does nothing when messages_ is null. The flush makes the line appear at once even when the
// stream is buffered.
void HiveFileRegistry::Tell(const char* format, ...) {
    if (!messages_) return;
    std::fprintf(messages_, "%s: ", program_invocation_short_name);
    va_list args;
    va_start(args, format);
    std::vfprintf(messages_, format, args);
    va_end(args);
    std::fputc('\n', messages_);
    std::fflush(messages_);
}

// Read-only mode leaves saveBlocked_ empty, because Flush returns there before looking at it.
// After a successful move saving stays allowed, and the first Flush with changes creates a new
// file.
bool HiveFileRegistry::MoveAside(const HiveParseError& error) {
    const std::string why = Where(error);
    if (mode_ == HiveFileMode::ReadOnly) {
        state_ = HiveFileState::Unparsable;
        Tell("%s is not a registry file (%s); using the defaults", path_.c_str(), why.c_str());
        return false;
    }
    std::string moveError;
    if (!MoveFileAside(path_, &movedTo_, &moveError)) {
        state_ = HiveFileState::Unparsable;
        saveBlocked_ = "it is not a registry file and cannot be moved aside (" + moveError + ")";
        Tell(
            "%s is not a registry file (%s) and cannot be moved aside (%s); using the "
            "defaults, and the settings will not be saved",
            path_.c_str(), why.c_str(), moveError.c_str());
        return false;
    }
    state_ = HiveFileState::MovedAside;
    Tell("%s is not a registry file (%s); moved it to %s and starting from the defaults",
         path_.c_str(), why.c_str(), movedTo_.c_str());
    return true;
}

// Leaves pending_ and document_ alone, so the next Flush tries the same writes again.
bool HiveFileRegistry::FailFlush(std::string reason) {
    lastFailure_ = std::move(reason);
    Tell("the settings were not saved to %s: %s", path_.c_str(), lastFailure_.c_str());
    return false;
}

std::unique_ptr<RegistryKey> HiveFileRegistry::OpenKey(std::string_view path) {
    std::string full = UserPath(path);
    if (!ValidHiveKeyPath(full) || !document_.HasKey(full)) return nullptr;
    return std::make_unique<HiveFileKey>(this, std::move(full), false);
}

std::unique_ptr<RegistryKey> HiveFileRegistry::CreateKey(std::string_view path) {
    std::string full = UserPath(path);
    if (!ValidHiveKeyPath(full)) return nullptr;
    if (!document_.HasKey(full)) {
        document_.EnsureKey(full);
        // Only a key that was missing is queued; it is in the document already, so OpenKey finds
        // it before any flush.
        pending_.push_back({full, true, {}, false, {}});
    }
    return std::make_unique<HiveFileKey>(this, std::move(full), true);
}

bool HiveFileRegistry::Flush() {
    lastFailure_.clear();
    // Read-only mode succeeds with its writes still queued, and PendingNames goes on listing them.
    if (pending_.empty() || mode_ == HiveFileMode::ReadOnly) return true;
    if (!saveBlocked_.empty()) return FailFlush(saveBlocked_);
    // Apply this run's writes to the file as it is now, so that what others changed stays.
    const UniqueFd turn = TakeFolderSaveTurn(path_);
    // The turn is held until this function returns, so reading, replaying and writing form one
    // step for others who take it. This copy is what gets written when the file is missing or no
    // longer a hive.
    HiveDocument base = document_;
    std::string text, error;
    HiveParseError notAHive;  // what the file had become, when it was no hive any more
    switch (ReadWholeFile(path_, kHiveFileLimit, &text, &error)) {
        case FileReadResult::Missing: break;
        case FileReadResult::NotAFile: return FailFlush(error);
        case FileReadResult::Error: return FailFlush("cannot read it (" + error + ")");
        case FileReadResult::TooLarge: notAHive = {0, "larger than a registry file can be"}; break;
        case FileReadResult::Ok: {
            HiveDocument current;
            if (ParseHive(text, &current, &notAHive)) {
                // The order matters: a value set and then deleted must end up deleted, and of two
                // writes to one value the later must win.
                for (const PendingWrite& w : pending_) {
                    if (w.keyOnly) {
                        current.EnsureKey(w.keyPath);
                    } else if (w.removed) {
                        current.DeleteValue(w.keyPath, w.value.name);
                    } else if (w.edit) {
                        // If an edit adds B to a list that held A, and another process has
                        // meanwhile stored A and C, it now runs on A and C, so C is kept. Storing
                        // the result from memory would lose it.
                        RegistryValueData next;
                        if (ApplyEdit(current, w.keyPath, w.value.name, w.edit, &next)) {
                            current.SetValue(w.keyPath, w.value.name, next.type, next.data);
                        }
                    } else {
                        current.SetValue(w.keyPath, w.value.name, w.value.type, w.value.data);
                    }
                }
                base = std::move(current);
                notAHive = {};
            }
            break;
        }
    }
    // A file that stopped being a hive while this run went on is moved aside, and what this run
    // holds in memory (what it read at the start with its own writes) goes into a new one.
    std::string movedTo;
    if (!notAHive.message.empty()) {
        std::string moveError;
        if (!MoveFileAside(path_, &movedTo, &moveError)) {
            return FailFlush("it is no longer a registry file (" + Where(notAHive) +
                             ") and cannot be moved aside (" + moveError + ")");
        }
    }
    // The old file has been moved by now if it was no hive. Should this write fail, the next Flush
    // finds the path missing and writes the document from memory.
    if (!WriteFileAtomically(path_, base.Serialise(), &error)) {
        if (!movedTo.empty()) {
            Tell("%s is no longer a registry file (%s); moved it to %s", path_.c_str(),
                 Where(notAHive).c_str(), movedTo.c_str());
        }
        return FailFlush(error);
    }
    if (!movedTo.empty()) {
        Tell(
            "%s is no longer a registry file (%s); moved it to %s and saved the settings of "
            "this run in a new %s",
            path_.c_str(), Where(notAHive).c_str(), movedTo.c_str(), path_.c_str());
    }
    // Adopted only after the write succeeded; from here on, lookups also see what other processes
    // had changed in the file.
    document_ = std::move(base);
    pending_.clear();
    return true;
}

// Names are compared without their keys and without ASCII case: "Day" under one key and "DAY"
// under another give one entry, spelled as first queued.
std::vector<std::string> HiveFileRegistry::PendingNames() const {
    std::vector<std::string> names;
    for (const PendingWrite& w : pending_) {
        if (w.keyOnly) continue;
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) {
                return RegistryNamesEqual(n, w.value.name);
            })) {
            names.push_back(w.value.name);
        }
    }
    return names;
}

HiveFileRegistry& OpenUserRegistry(HiveFileMode mode) {
    static std::unique_ptr<HiveFileRegistry> user;
    auto next = std::make_unique<HiveFileRegistry>(DefaultRegistryPath(), mode);
    // The new store is installed before the old one is destroyed, so the installed pointer never
    // refers to a dead registry. Keys and references taken from the old one end with it.
    InstallRegistry(next.get());
    user = std::move(next);
    return *user;
}
