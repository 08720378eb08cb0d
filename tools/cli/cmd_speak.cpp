// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli speak: a day's lesson said aloud, or written to a WAV file, by espeak-ng.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/spoken_text.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/clock.h"
#include "resources/texts.h"
#include "state/reader_state.h"
#include "tools/cli/commands.h"

// Speaks one day's lesson by running espeak-ng as a child process. RunSpeakCommand reads the
// options and date, loads the lesson, finds the engine on PATH and hands it the lesson as SSML
// through an unlinked temporary file that becomes its standard input. Options, date, lesson and
// engine are all checked before that file is made, so a refused request leaves nothing behind. The
// command then waits for the child and returns 0 on success, 1 when writing the text or speaking
// fails, 2 for bad usage or an engine that is missing or does not start, and 3 when the day has no
// lesson. The child gets this process's environment through environ.
extern char** environ;

namespace {

constexpr char kEngine[] = "espeak-ng";
// espeak-ng's own limits for its speed in words per minute.
constexpr int kLowestRate = 80;
constexpr int kHighestRate = 450;

// Hands the status back, so a caller can report and leave in one return statement.
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "dayleaf-cli speak: %s\n", message.c_str());
    return status;
}

// The engine's program on PATH, or none.
std::optional<std::string> FindEngine() {
    const char* path = std::getenv("PATH");
    // The fallback list is for a PATH that is not set. One that is set but empty gives a single
    // empty entry, which means the current directory.
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = dirs.find(':');
        // With no colon left, find gives npos and substr takes the whole rest, which is the last
        // entry.
        std::string dir(dirs.substr(0, colon));
        // An empty PATH entry means the current directory by convention, as between the two colons
        // of "/usr/bin::/bin".
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + kEngine;
        struct stat st {};
        // Directories usually carry execute permission too, so access alone would accept a
        // directory of this name; the regular-file test rules that out.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(colon + 1);
    }
}

// A voice name as espeak-ng's voices are named ("en", "en-us", "en+f3", "mb-en1"): it can
// never be read as an option of its own.
// espeak-ng's voice for the shown text's language when none is asked for; empty: the engine's
// own (English).
std::string_view TextVoice() {
    const std::string_view code = TextLanguageCode(gReader.settings.text);
    // An empty result makes the caller leave out "-v". Other codes are handed on as they stand,
    // without going through IsVoiceName.
    return code == "en" ? std::string_view() : code;
}

bool IsVoiceName(std::string_view voice) {
    if (voice.empty() || voice.size() > 64 || voice[0] == '-') return false;
    for (const char c : voice) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '+' || c == '/' ||
                        c == '.';
        if (!ok) return false;
    }
    // Dots and slashes pass the character test one by one, so "a/../b" gets this far and is
    // refused here for its step to a parent directory.
    return voice.find("..") == std::string_view::npos;
}

// The text goes to the engine on its standard input from a file no one else can open: never
// as an argument it could take for an option.
int TextFile(const std::string& text) {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as not set. The string must be writable, because
    // mkstemp puts the real name over the six X's.
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/dayleaf-speak-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return -1;
    ::unlink(name.c_str());
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than offered, so each round goes on from what is already
        // done.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure too; otherwise a write that makes no progress would
        // loop forever.
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    // The child's descriptor shares this file offset. Without the rewind the engine would start at
    // the end of the text and read nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor. The file has no name any more and lasts until the last
    // descriptor on it is closed.
    return fd;
}

}  // namespace

int RunSpeakCommand(std::span<const std::string_view> args) {
    // These views point into the strings behind args and copy nothing, so those strings must
    // outlive them.
    std::optional<std::string_view> wav;
    std::optional<std::string_view> voice;
    std::optional<int> rate;
    std::optional<std::string_view> date;
    bool options = true;  // until "--"
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // "--name VALUE" or "--name=VALUE", as the command line hands them on.
        std::optional<std::string_view> value;
        if (options && a.starts_with("--") && a.find('=') != std::string_view::npos) {
            // The value is cut out before the name is shortened, since both come from the same
            // view. The split is at the first '=', so "--wav=a=b.wav" names the file "a=b.wav".
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
        }
        if (options && a == "--") {
            options = false;
            continue;
        }
        // False once "--" has been met, so a later "--wav" is taken as a date and not as an
        // option.
        const bool takesValue = options && (a == "--wav" || a == "--voice" || a == "--rate");
        if (takesValue && !value) {
            if (i + 1 >= args.size()) return Fail(2, std::string(a) + " needs a value");
            // The next argument is the value whatever it looks like: "--wav --rate" writes to a
            // file called "--rate".
            value = args[++i];
        }
        if (takesValue && a == "--wav") {
            wav = *value;
            if (wav->empty()) return Fail(2, "--wav needs a file name");
        } else if (takesValue && a == "--voice") {
            voice = *value;
            if (!IsVoiceName(*voice)) {
                return Fail(2, "\"" + std::string(*voice) +
                                   "\" is not a voice name (see espeak-ng --voices)");
            }
        } else if (takesValue && a == "--rate") {
            const std::string_view v = *value;
            int wpm = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), wpm);
            // from_chars stops at the first character that is no digit, so the end is compared as
            // well: "120x" parses as 120 but is refused. Both limits are allowed values.
            if (ec != std::errc{} || end != v.data() + v.size() || wpm < kLowestRate ||
                wpm > kHighestRate) {
                return Fail(2, "--rate takes words per minute, " + std::to_string(kLowestRate) +
                                   " to " + std::to_string(kHighestRate) + ", not \"" +
                                   std::string(v) + "\"");
            }
            rate = wpm;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Fail(2, "unknown option \"" + std::string(a) + "\" (try --help)");
        } else if (date) {
            return Fail(2, "one date at most (YYYY-MM-DD)");
        } else {
            // A lone "-" lands here too. The form is checked after the loop, once all the options
            // have been read.
            date = a;
        }
    }

    GregorianDate civil;
    if (!date) {
        civil = ReadDeviceDate();
    } else if (auto parsed = ParseCivilDate(*date)) {
        civil = *parsed;
    } else {
        return Fail(2, "\"" + std::string(*date) + "\" is not a real date of the form YYYY-MM-DD");
    }
    const HebrewDate hebrew = FixedToHebrew(GregorianToFixed(civil.month, civil.day, civil.year));
    char dateText[16];
    std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d", static_cast<int>(civil.year),
                  static_cast<int>(civil.month), static_cast<int>(civil.day));
    LessonText text;
    // When the edition does not carry the date's cycle, text stays empty and the test below
    // reports it just like a lesson that failed to load.
    if (EditionCarriesCycle(IsLeapCycleDate(hebrew))) text = LoadLesson(ScheduleLessonId(hebrew));
    if (!text) {
        return Fail(3, std::string("no lesson for ") + dateText + " (dayleaf-cli lesson " +
                           dateText + " tells why)");
    }

    const std::optional<std::string> engine = FindEngine();
    if (!engine) {
        return Fail(2, std::string("no speech engine: \"") + kEngine +
                           "\" is not on PATH (Debian package espeak-ng)");
    }
    const int input = TextFile(SpokenLessonSsml(SpokenLesson(text.span())));
    if (input < 0)
        return Fail(1,
                    std::string("cannot write the text for the engine: ") + std::strerror(errno));

    // A fixed vector of arguments, no shell: UTF-8 SSML on standard input.
    std::vector<std::string> argv = {kEngine, "-b", "1", "-m", "--stdin"};
    if (voice) {
        // A voice that was asked for wins over the one for the text's language.
        argv.insert(argv.end(), {"-v", std::string(*voice)});
    } else if (const std::string_view own = TextVoice(); !own.empty()) {
        argv.insert(argv.end(), {"-v", std::string(own)});
    }
    if (rate) argv.insert(argv.end(), {"-s", std::to_string(*rate)});
    if (wav) {
        // A name that starts with '-' is still a file name.
        std::string file(*wav);
        // Looking at the first character is fine because an empty name was refused with the
        // options. "-x.wav" becomes "./-x.wav".
        if (file[0] == '-') file = "./" + file;
        argv.insert(argv.end(), {"-w", file});
    }
    // The pointers lead into the strings of argv, so argv must not change from here until the
    // child has been started.
    std::vector<char*> pointers;
    for (std::string& s : argv) pointers.push_back(s.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    // Output still in the buffers is written now, so that it comes ahead of anything the engine
    // prints to the same terminal.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    // posix_spawn takes the path FindEngine found and does not search PATH again. It returns the
    // error number itself, which is why the message below uses spawned and not errno.
    const int spawned =
        posix_spawn(&child, engine->c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input);
    if (spawned != 0) {
        return Fail(2, "cannot start " + *engine + ": " + std::strerror(spawned));
    }
    int status = 0;
    // A signal can interrupt the wait while the child is still running, so EINTR means wait again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return Fail(1, "lost the speech engine: " + std::string(std::strerror(errno)));
    }
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first here and in
    // the message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Fail(1, std::string(kEngine) + " failed" +
                           (WIFEXITED(status) ? " with exit " + std::to_string(WEXITSTATUS(status))
                                              : std::string(" (killed by a signal)")));
    }
    return 0;
}
