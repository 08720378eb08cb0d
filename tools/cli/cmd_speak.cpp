// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli speak: a day's lesson said aloud, or written to a WAV file, by espeak-ng.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "clipboard/spoken_text.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/clock.h"
#include "platform/translation.h"
#include "resources/texts.h"
#include "state/reader_state.h"
#include "textview/verse_lookup.h"
#include "textview/verses.h"
#include "tools/cli/command_line.h"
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
constexpr int kDefaultRate = 175;

enum class SpeakExit : int {
    Done = 0,
    EngineFailed = 1,
    CannotStart = 2,  // bad arguments, or no engine to run
    NoLesson = 3,
    WriteFailed = kCliWriteError,
};

struct SpeakFailure {
    SpeakExit exit;
    std::string message;
};

int Report(const SpeakFailure& failure) {
    std::fprintf(stderr, TrC("dayleaf-cli speak: %s\n"), failure.message.c_str());
    return static_cast<int>(failure.exit);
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

// How long the engine may take: twice the time the lesson takes to say at the rate (the words,
// and the breaks between paragraphs and for rules), and a few seconds to start. Saying aloud
// runs in real time; writing a file runs much faster.
int SecondsAllowed(std::span<const SpokenPiece> pieces, int rate) {
    double seconds = 0;
    for (const SpokenPiece& piece : pieces) {
        if (piece.kind == SpokenKind::Pause) {
            seconds += kRulePauseMs / 1000.0;
            continue;
        }
        size_t words = 0;
        bool inWord = false;
        for (const char16_t c : piece.text) {
            const bool space = c == u' ';
            if (!space && !inWord) ++words;
            inWord = !space;
        }
        seconds += static_cast<double>(words) * 60 / rate + 0.5;
    }
    return 5 + static_cast<int>(2 * seconds);
}

uint32_t Le32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// The engine's WAV file against its own header: RIFF/WAVE whose size is the file's, and a data
// chunk with sound in it that ends the file. Empty when it holds; else what is wrong.
std::string CheckWav(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::strerror(errno);
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size == 0) return "no sound at all";
    uint8_t head[4096];
    ssize_t got = 0;
    do {
        got = ::pread(fd, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::strerror(errno);
    const auto length = static_cast<size_t>(got);
    if (length < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return Fill8(Tr8("no WAV header (%1 bytes)"), {std::to_string(size)});
    if (uint64_t{Le32(head + 4)} + 8 != size) {
        return Fill8(Tr8("the header gives %1 bytes, the file has %2"),
                     {std::to_string(uint64_t{Le32(head + 4)} + 8), std::to_string(size)});
    }
    // The chunks up to the data, within the bytes read.
    for (size_t at = 12; at + 8 <= length;) {
        const uint32_t chunk = Le32(head + at + 4);
        if (std::memcmp(head + at, "data", 4) == 0) {
            if (chunk == 0) return Tr8("no sound at all");
            if (at + 8 + uint64_t{chunk} != size) {
                return Fill8(Tr8("the data chunk gives %1 bytes, the file has %2"),
                             {std::to_string(chunk), std::to_string(size - at - 8)});
            }
            return {};
        }
        at += 8 + uint64_t{chunk} + (chunk & 1);
    }
    return Tr8("no sound data in the header");
}

// Where the WAV goes: a file beside the one named, renamed over it once whole, so that a failed
// run leaves what was there; a device, a pipe or a link's file is written straight.
struct WavOutput {
    std::string path;
    std::string temp;  // empty: writing into `path` itself
    int fd = -1;
    mode_t mode = 0666;
};

bool OpenWavOutput(const std::string& path, WavOutput* out, std::string* error) {
    out->path = path;
    struct stat st {
    }, link{};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        *error = path + " is a folder";
        return false;
    }
    // Through a link the file itself is written, not a new one put in the link's place.
    const bool linked = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (exists && (!S_ISREG(st.st_mode) || linked)) {
        out->fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else {
        const size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        out->temp = dir + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
        out->fd = ::mkostemp(out->temp.data(), O_CLOEXEC);
        if (exists) {
            out->mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            out->mode = 0666 & ~mask;
        }
    }
    if (out->fd < 0) {
        const int failed = errno;
        *error = Fill8(Tr8("cannot write %1: %2"), {path, std::strerror(failed)});
        out->temp.clear();
        return false;
    }
    return true;
}

void DropWavOutput(WavOutput* out) {
    if (out->fd >= 0) ::close(out->fd);
    out->fd = -1;
    if (!out->temp.empty()) ::unlink(out->temp.c_str());
    out->temp.clear();
}

// Copies the checked WAV in `from` to the output; false with the reason when any of it cannot be
// written.
bool FinishWavOutput(int from, WavOutput* out, std::string* error) {
    const auto fail = [&](const char* what) {
        const int failed = errno;  // before any lookup can touch it
        *error = Fill8(Tr8(what), {out->path, std::strerror(failed)});
        DropWavOutput(out);
        return false;
    };
    char buffer[65536];
    uint64_t total = 0;
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot read the sound for %1: %2");
        if (n == 0) break;
        at += n;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out->fd, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = EIO;
                return fail("cannot write %1: %2");
            }
            done += w;
        }
        total += static_cast<uint64_t>(n);
    }
    if (!out->temp.empty()) {
        struct stat st {};
        if (::fchmod(out->fd, out->mode) != 0 || ::fsync(out->fd) != 0)
            return fail("cannot write %1: %2");
        if (::fstat(out->fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != total) {
            errno = EIO;
            return fail("cannot write %1: %2");
        }
    }
    const int fd = out->fd;
    out->fd = -1;
    if (::close(fd) != 0) return fail("cannot write %1: %2");
    if (!out->temp.empty() && ::rename(out->temp.c_str(), out->path.c_str()) != 0)
        return fail("cannot write %1: %2");
    out->temp.clear();
    return true;
}

// Whether the engine's messages say it could not do its work: espeak-ng goes on to exit 0 after
// "error: ..." when no sound device opens, and after "Can't write to: ..." for its file.
bool EngineComplained(std::string_view messages) {
    size_t at = 0;
    while (at < messages.size()) {
        size_t end = messages.find('\n', at);
        if (end == std::string_view::npos) end = messages.size();
        const std::string_view line = messages.substr(at, end - at);
        if (line.starts_with("error:") || line.starts_with("Error:") ||
            line.starts_with("Can't ")) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

struct EngineRun {
    int status = 0;         // as waitpid gives it
    bool timedOut = false;  // stopped after the time allowed
    std::string messages;   // what it said on standard error (the first 16 KB), passed on too
};

// Waits for the engine within `seconds`, passing its standard error on as it comes; stops it
// (SIGTERM, then SIGKILL) when the time is up.
EngineRun WaitForEngine(pid_t child, int errors, int seconds) {
    using Clock = std::chrono::steady_clock;
    EngineRun run;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    bool open = true;
    const auto drain = [&](int timeoutMs) {
        pollfd p{errors, POLLIN, 0};
        if (!open) {
            ::poll(nullptr, 0, timeoutMs);
            return;
        }
        if (::poll(&p, 1, timeoutMs) <= 0) return;
        char buffer[4096];
        const ssize_t n = ::read(errors, buffer, sizeof buffer);
        if (n <= 0) {
            if (n == 0 || errno != EINTR) open = false;
            return;
        }
        std::fwrite(buffer, 1, static_cast<size_t>(n), stderr);
        if (run.messages.size() < 16384) run.messages.append(buffer, static_cast<size_t>(n));
    };
    while (true) {
        const pid_t done = ::waitpid(child, &run.status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            run.status = -1;
            break;
        }
        if (Clock::now() >= deadline) {
            run.timedOut = true;
            ::kill(child, SIGTERM);
            for (int i = 0; i < 20 && ::waitpid(child, &run.status, WNOHANG) == 0; ++i) {
                ::poll(nullptr, 0, 50);
            }
            if (::waitpid(child, &run.status, WNOHANG) == 0) {
                ::kill(child, SIGKILL);
                while (::waitpid(child, &run.status, 0) < 0 && errno == EINTR) {}
            }
            break;
        }
        drain(100);
    }
    // What is left in the pipe, without waiting for a child of the engine that may hold it.
    ::fcntl(errors, F_SETFL, ::fcntl(errors, F_GETFL) | O_NONBLOCK);
    while (open) {
        char buffer[4096];
        const ssize_t n = ::read(errors, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::fwrite(buffer, 1, static_cast<size_t>(n), stderr);
        if (run.messages.size() < 16384) run.messages.append(buffer, static_cast<size_t>(n));
    }
    ::close(errors);
    return run;
}

struct SpeakOptions {
    std::optional<std::string_view> wav;
    std::optional<std::string_view> voice;
    std::optional<int> rate;
    std::optional<std::string_view> date;
    std::optional<std::string_view> from;  // a verse reference: its lesson from that verse on
    bool sentences = false;  // print what would be said, a sentence a line, and say nothing
};

// "--name VALUE" or "--name=VALUE", as the command line hands them on, and one date at most.
std::optional<SpeakFailure> ReadSpeakOptions(std::span<const std::string_view> args,
                                             SpeakOptions* out) {
    const auto refuse = [](std::string message) {
        return SpeakFailure{SpeakExit::CannotStart, std::move(message)};
    };
    bool options = true;  // until "--"
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        std::optional<std::string_view> value;
        if (options && a.starts_with("--") && a.find('=') != std::string_view::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
        }
        if (options && a == "--") {
            options = false;
            continue;
        }
        const bool takesValue =
            options && (a == "--wav" || a == "--voice" || a == "--rate" || a == "--from");
        if (takesValue && !value) {
            if (i + 1 >= args.size()) return refuse(Fill8(Tr8("%1 needs a value"), {a}));
            value = args[++i];
        }
        if (takesValue && a == "--wav") {
            out->wav = *value;
            if (out->wav->empty()) return refuse(Tr8("--wav needs a file name"));
        } else if (takesValue && a == "--voice") {
            out->voice = *value;
            if (!IsVoiceName(*out->voice)) {
                return refuse(Fill8(Tr8("\"%1\" is not a voice name (see espeak-ng --voices)"),
                                    {*out->voice}));
            }
        } else if (takesValue && a == "--from") {
            out->from = *value;
            if (out->from->empty())
                return refuse(Tr8("--from needs a verse, such as \"Genesis 12:10\""));
        } else if (takesValue && a == "--rate") {
            const std::string_view v = *value;
            int wpm = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), wpm);
            if (ec != std::errc{} || end != v.data() + v.size() || wpm < kLowestRate ||
                wpm > kHighestRate) {
                return refuse(
                    Fill8(Tr8("--rate takes words per minute, %1 to %2, not \"%3\""),
                          {std::to_string(kLowestRate), std::to_string(kHighestRate), v}));
            }
            out->rate = wpm;
        } else if (options && a == "--sentences") {
            if (value) return refuse(Tr8("--sentences takes no value"));
            out->sentences = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return refuse(Fill8(Tr8("unknown option \"%1\" (try --help)"), {a}));
        } else if (out->date) {
            return refuse(Tr8("one date at most (YYYY-MM-DD)"));
        } else {
            out->date = a;
        }
    }
    if (out->from && out->date) {
        return refuse(Tr8("--from finds the day that reads its verse: it takes no date"));
    }
    if (out->sentences && (out->wav || out->voice || out->rate)) {
        return refuse(
            Tr8("--sentences only prints the sentences: it takes no --wav, --voice or --rate"));
    }
    return std::nullopt;
}

// The lesson's sentences as the reader says them, one a line; a rule's silence an empty line.
void PrintSentences(std::span<const SpokenPiece> pieces) {
    for (const SpokenPiece& piece : pieces) {
        if (piece.kind == SpokenKind::Pause) {
            std::fputc('\n', stdout);
            continue;
        }
        for (const SpokenSentence& sentence : piece.sentences) {
            std::fputs(PlainTextToTerminal(sentence.text).c_str(), stdout);
            std::fputc('\n', stdout);
        }
    }
}

// The lesson of the date given, or of the device's day.
std::optional<SpeakFailure> FindDayLesson(std::optional<std::string_view> date, LessonText* out) {
    GregorianDate civil;
    if (!date) {
        civil = ReadDeviceDate();
    } else if (auto parsed = ParseCivilDate(*date)) {
        civil = *parsed;
    } else {
        return SpeakFailure{
            SpeakExit::CannotStart,
            Fill8(Tr8("\"%1\" is not a real date of the form YYYY-MM-DD"), {*date})};
    }
    const HebrewDate hebrew = FixedToHebrew(GregorianToFixed(civil.month, civil.day, civil.year));
    if (EditionCarriesCycle(IsLeapCycleDate(hebrew))) *out = LoadLesson(ScheduleLessonId(hebrew));
    if (*out) return std::nullopt;
    char dateText[16];
    std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d", static_cast<int>(civil.year),
                  static_cast<int>(civil.month), static_cast<int>(civil.day));
    return SpeakFailure{
        SpeakExit::NoLesson,
        Fill8(Tr8("no lesson for %1 (dayleaf-cli lesson %1 tells why)"), {dateText})};
}

// The lesson of today's study cycle that holds the verse, and where in it the verse begins; the
// reference is read as the reader's Go to Verse reads it.
std::optional<SpeakFailure> FindVerseLesson(std::string_view typed, LessonText* out,
                                            uint32_t* offset) {
    const RefLanguage language = TextLanguageOf(gReader.settings.text);
    const GregorianDate today = ReadDeviceDate();
    const CycleVerses cycle = ReadCycleVerses(GregorianToFixed(today.month, today.day, today.year));
    const ReadReference ref = ParseReference(typed, cycle, language);
    if (!ref.ok) return SpeakFailure{SpeakExit::CannotStart, ref.message};
    const CycleVerses::Lesson* lesson = LessonOfVerse(cycle, ref.range.first);
    if (lesson) *out = LoadLesson(lesson->id);
    const LessonVerses verses = *out ? MapLessonVerses(out->span()) : LessonVerses{};
    const VerseSpan* span = VerseSpanOf(verses, ref.range.first);
    if (!span) {
        return SpeakFailure{SpeakExit::NoLesson,
                            Fill8(Tr8("no lesson of this study cycle holds %1"),
                                  {FormatReference(ref.range.first, language)})};
    }
    *offset = span->begin;
    return std::nullopt;
}

// What a run writes and reads: the WAV file asked for, the text the engine reads, and the
// engine's own sound file, checked against its header before it is copied out (the engine says
// "Can't write" and still exits 0 when it cannot).
struct SpeakFiles {
    WavOutput output;
    int text = -1;
    std::string engineWav;
    int engineWavFd = -1;
};

void CloseSpeakFiles(SpeakFiles* files) {
    if (files->text >= 0) ::close(files->text);
    files->text = -1;
    if (files->engineWavFd >= 0) {
        ::close(files->engineWavFd);
        ::unlink(files->engineWav.c_str());
    }
    files->engineWavFd = -1;
    DropWavOutput(&files->output);
}

// The output first: a file that cannot be written is said before the engine runs. On failure
// what was opened is closed again.
std::optional<SpeakFailure> OpenSpeakFiles(const SpeakOptions& options, const std::string& ssml,
                                           SpeakFiles* files) {
    if (options.wav) {
        std::string error;
        if (!OpenWavOutput(std::string(*options.wav), &files->output, &error)) {
            return SpeakFailure{SpeakExit::WriteFailed, error};
        }
    }
    files->text = TextFile(ssml);
    if (files->text < 0) {
        const int error = errno;
        CloseSpeakFiles(files);
        return SpeakFailure{
            SpeakExit::EngineFailed,
            Fill8(Tr8("cannot write the text for the engine: %1"), {std::strerror(error)})};
    }
    if (options.wav) {
        const char* tmp = std::getenv("TMPDIR");
        files->engineWav = std::string(tmp && *tmp ? tmp : "/tmp") + "/dayleaf-speak-XXXXXX";
        files->engineWavFd = ::mkostemp(files->engineWav.data(), O_CLOEXEC);
        if (files->engineWavFd < 0) {
            const int error = errno;
            CloseSpeakFiles(files);
            return SpeakFailure{SpeakExit::EngineFailed,
                                Fill8(Tr8("cannot make a file for the sound in %1: %2"),
                                      {files->engineWav.substr(0, files->engineWav.rfind('/')),
                                       std::strerror(error)})};
        }
    }
    return std::nullopt;
}

// A fixed vector of arguments, no shell: UTF-8 SSML on standard input.
std::vector<std::string> EngineArguments(const SpeakOptions& options, const SpeakFiles& files) {
    std::vector<std::string> argv = {kEngine, "-b", "1", "-m", "--stdin"};
    if (options.voice) {
        argv.insert(argv.end(), {"-v", std::string(*options.voice)});
    } else if (const std::string_view own = TextVoice(); !own.empty()) {
        argv.insert(argv.end(), {"-v", std::string(own)});
    }
    if (options.rate) argv.insert(argv.end(), {"-s", std::to_string(*options.rate)});
    if (options.wav) argv.insert(argv.end(), {"-w", files.engineWav});
    return argv;
}

struct StartedEngine {
    pid_t child = 0;
    int errors = -1;  // the read end of its standard error
};

// Runs the engine on the text file, which is closed here whether or not it starts.
std::optional<SpeakFailure> StartEngine(const std::string& engine, std::vector<std::string> argv,
                                        SpeakFiles* files, StartedEngine* out) {
    std::vector<char*> pointers;
    for (std::string& s : argv) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        return SpeakFailure{
            SpeakExit::EngineFailed,
            Fill8(Tr8("cannot start the speech engine: %1"), {std::strerror(error)})};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, files->text, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    std::fflush(stdout);
    std::fflush(stderr);
    const int spawned =
        posix_spawn(&out->child, engine.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(files->text);
    files->text = -1;
    ::close(errorPipe[1]);
    if (spawned != 0) {
        ::close(errorPipe[0]);
        return SpeakFailure{SpeakExit::CannotStart,
                            Fill8(Tr8("cannot start %1: %2"), {engine, std::strerror(spawned)})};
    }
    out->errors = errorPipe[0];
    return std::nullopt;
}

// Whether the engine did its work, as far as its end tells; saying aloud leaves nothing else to
// check but what it said.
std::optional<SpeakFailure> JudgeEngineRun(const EngineRun& run, int allowed, bool toFile) {
    if (run.timedOut) {
        return SpeakFailure{SpeakExit::EngineFailed,
                            Fill8(Tr8("%1 did not finish within %2 seconds and was stopped"),
                                  {kEngine, std::to_string(allowed)})};
    }
    const int status = run.status;
    if (status == -1) {
        const int failed = errno;
        return SpeakFailure{SpeakExit::EngineFailed,
                            Fill8(Tr8("lost the speech engine: %1"), {std::strerror(failed)})};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return SpeakFailure{SpeakExit::EngineFailed,
                            WIFEXITED(status)
                                ? Fill8(Tr8("%1 failed with exit %2"),
                                        {kEngine, std::to_string(WEXITSTATUS(status))})
                                : Fill8(Tr8("%1 failed (killed by a signal)"), {kEngine})};
    }
    if (!toFile && EngineComplained(run.messages)) {
        return SpeakFailure{
            SpeakExit::WriteFailed,
            Fill8(Tr8("%1 could not play the sound (no sound device could be opened)"), {kEngine})};
    }
    return std::nullopt;
}

// The engine's sound, once checked, into the file asked for.
std::optional<SpeakFailure> CopyOutSound(SpeakFiles* files) {
    if (const std::string fault = CheckWav(files->engineWavFd); !fault.empty()) {
        return SpeakFailure{SpeakExit::EngineFailed,
                            std::string(kEngine) + " wrote no whole WAV file: " + fault};
    }
    std::string error;
    if (!FinishWavOutput(files->engineWavFd, &files->output, &error)) {
        return SpeakFailure{SpeakExit::WriteFailed, error};
    }
    return std::nullopt;
}

}  // namespace

int RunSpeakCommand(std::span<const std::string_view> args) {
    SpeakOptions options;
    if (auto failure = ReadSpeakOptions(args, &options)) return Report(*failure);
    LessonText text;
    uint32_t from = 0;
    if (options.from) {
        if (auto failure = FindVerseLesson(*options.from, &text, &from)) return Report(*failure);
    } else if (auto failure = FindDayLesson(options.date, &text)) {
        return Report(*failure);
    }
    std::vector<SpokenPiece> pieces =
        SpokenLesson(text.span(), TextLanguageCode(gReader.settings.text));
    // From the verse's first paragraph on, as the reader starts from the paragraph at the top; a
    // rule that stands before the verse is not waited through first.
    size_t first = FirstSpokenPiece(pieces, from);
    while (from > 0 && first < pieces.size() && pieces[first].kind == SpokenKind::Pause) ++first;
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(first));
    if (options.sentences) {
        PrintSentences(pieces);
        return std::fflush(stdout) == 0 && !std::ferror(stdout)
                   ? static_cast<int>(SpeakExit::Done)
                   : Report(
                         {SpeakExit::WriteFailed, Tr8("the sentences could not be written out")});
    }
    const std::optional<std::string> engine = FindEngine();
    if (!engine) {
        return Report(
            {SpeakExit::CannotStart,
             Fill8(Tr8("no speech engine: \"%1\" is not on PATH (Debian package espeak-ng)"),
                   {kEngine})});
    }
    SpeakFiles files;
    if (auto failure = OpenSpeakFiles(options, SpokenLessonSsml(pieces), &files)) {
        return Report(*failure);
    }
    StartedEngine started;
    if (auto failure = StartEngine(*engine, EngineArguments(options, files), &files, &started)) {
        CloseSpeakFiles(&files);
        return Report(*failure);
    }
    const int allowed = SecondsAllowed(pieces, options.rate.value_or(kDefaultRate));
    const EngineRun run = WaitForEngine(started.child, started.errors, allowed);
    std::optional<SpeakFailure> failure = JudgeEngineRun(run, allowed, options.wav.has_value());
    if (!failure && options.wav) failure = CopyOutSound(&files);
    CloseSpeakFiles(&files);
    return failure ? Report(*failure) : static_cast<int>(SpeakExit::Done);
}
