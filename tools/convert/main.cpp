// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-convert: reads the Hebrew Scriptures from the SWORD modules through diatheke and writes
// the edition sources (one file per month and the table of contents) for dayleaf-pack: the day
// portions planned from one text, and every further text cut at the same verses.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/convert/edition_plan.h"
#include "tools/convert/sword_text.h"
#include "tools/pack/source_file.h"

// Passed to posix_spawnp below, so that diatheke runs with this process's own environment
// variables.
extern char** environ;

namespace {

constexpr const char* kUsage =
    "usage: dayleaf-convert --out DIR [--input FILE | --diatheke PATH] [--module NAME]\n"
    "                       [--leap | --leap-out DIR]\n"
    "       dayleaf-convert --help | --version\n"
    "  Reads the Hebrew Scriptures (Genesis to Malachi) from the SWORD module (default\n"
    "  engWEB2015eb, Debian package sword-text-web) with diatheke, or from FILE holding\n"
    "  diatheke's \"-f internal -o h\" output, and writes edition sources into DIR.\n"
    "  --leap also writes the lessons of leap cycles (ids with bit 12, leap-*.txt) and their\n"
    "  table of contents (leap-index.txt) into DIR; --leap-out writes them into a DIR of their\n"
    "  own, so that the two sets pack into separate tables.\n"
    "  --also MODULE LANGUAGE DIR LEAPDIR (repeatable) reads one more module and cuts it at the\n"
    "  verses planned for the first, labelled in LANGUAGE (en or es); needs --leap-out.\n";

// The Debian package that installs a module, for the message when it is missing.
std::string PackageOf(const std::string& module) {
    // The default module and its package; the same name is set as the default in Convert and
    // printed in kUsage, so a change here touches all three.
    if (module == "engWEB2015eb") return "sword-text-web";
    if (module == "engKJV2006eb") return "sword-text-kjv";
    if (module == "spaRV1909eb") return "sword-text-sparv";
    // Not a package name but the end of a sentence: VersesOf prints it straight after "install the
    // Debian package".
    return "that installs the SWORD module " + module;
}

// The four values of one --also option, in command-line order. Convert refuses a null `words`
// before it stores an entry, so the later code dereferences it without a check.
struct AlsoText {
    std::string module;
    const TextLanguage* words = nullptr;
    std::string dir;
    std::string leapDir;
};

// Drops the reason for a failure: for WriteIfChanged a file that does not exist yet is an ordinary
// case, not an error to report.
bool ReadFile(const std::string& path, std::string* out) {
    std::string error;
    return ReadInputFile(path, out, &error);
}

// Runs diatheke over the whole range, its arguments as they are (no shell); false when it
// cannot be run.
bool RunDiatheke(const std::string& diatheke, const std::string& module, std::string* out,
                 int* status) {
    *status = 0;
    // The verse range holds spaces but stays one argument, since no shell splits it.
    std::vector<std::string> args = {
        diatheke, "-b", module, "-f", "internal", "-o", "h", "-k", "Genesis 1:1-Malachi 4:6"};
    // These pointers lead into the strings of `args`, which must therefore stay alive and
    // unchanged until the spawn; the list has to end in a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    // Several threads may run this function at once. Without close-on-exec another thread's child
    // could inherit this write end, and the read loop would then wait for that child as well. The
    // copy made by adddup2 does not carry the flag, so the child's own stdout stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // Looks the program up in PATH when the name has no slash. Failure is the returned error
    // number, not -1 with errno.
    const int spawned =
        posix_spawnp(&child, diatheke.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    // Reads to the end before waiting for the child: one that fills the pipe would block in its
    // write and never exit. The end is seen only when no write end is left open, which is why the
    // parent closed its own after the spawn.
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out->append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    // Collects the child so that it does not remain a zombie; a signal that interrupts the wait
    // only repeats it.
    while (::waitpid(child, status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // True says that the child was started and collected, not that it succeeded; how it ended is
    // in *status, in the form the WIFEXITED macros take apart.
    return true;
}

// The module's text through diatheke; an empty string with a message when it cannot be had.
std::string ReadModule(const std::string& diatheke, const std::string& module) {
    std::string text;
    int status = 0;
    // A program that cannot be executed may show up only after the spawn has returned success, as
    // a child that exits with 127, so both forms lead to the same message.
    if (!RunDiatheke(diatheke, module, &text, &status) ||
        (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
        std::cerr << "dayleaf-convert: cannot run " << diatheke
                  << ": install the Debian packages diatheke and " << PackageOf(module)
                  << " (scripts/setup installs them)\n";
        return {};
    }
    return text;
}

bool WriteIfChanged(const std::filesystem::path& path, const std::string& text) {
    std::string old;
    // A file that already holds this text is not opened for writing and keeps its modification
    // time.
    if (ReadFile(path.string(), &old) && old == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Writes an edition's sources into dir (nothing for an empty dir); false with a message on failure.
bool WriteSources(const std::string& dir, const EditionSource& edition, size_t verseCount) {
    if (dir.empty()) return true;
    std::error_code ec;
    // The error code overload does not throw, and `ec` is not looked at: when the directory is
    // missing, the first file written below fails and gives the message.
    std::filesystem::create_directories(dir, ec);
    for (const SourceFile& f : FormatEditionSources(edition)) {
        if (!WriteIfChanged(std::filesystem::path(dir) / f.name, f.text)) {
            std::cerr << "dayleaf-convert: cannot write " << dir << "/" << f.name << "\n";
            return false;
        }
    }
    size_t largest = 0;
    for (const SourceLesson& l : edition.lessons) largest = std::max(largest, l.bytes.size());
    std::cout << "dayleaf-convert: " << verseCount << " verses, " << edition.lessons.size()
              << " lessons (largest " << largest << " bytes) in " << dir << "\n";
    return true;
}

// The verses of one module's text; empty (with a message) when none could be read.
std::vector<Verse> VersesOf(const std::string& text, const std::string& module) {
    TextStats stats;
    std::vector<Verse> verses = ReadSwordText(text, &stats);
    if (verses.empty()) {
        std::cerr << "dayleaf-convert: no verses read from the SWORD module " << module
                  << ": install the Debian package " << PackageOf(module)
                  << " (scripts/setup installs it)\n";
    } else if (stats.dropped > 0) {
        // Only a warning: the verses are still used without those characters.
        std::cerr << "dayleaf-convert: " << module << ": " << stats.dropped
                  << " characters without a Windows-1252 byte were left out\n";
    }
    return verses;
}

}  // namespace

// Checks the whole command line, starts the reads, plans and writes the first text, then cuts each
// further text at the planned portions. Returns 0 when done, 1 when reading, planning or writing
// fails, and 2 for a wrong command line.
int Convert(int argc, char** argv) {
    std::string outDir, leapDir, input, diatheke = "diatheke", module = "engWEB2015eb";
    std::vector<AlsoText> also;
    bool leap = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "dayleaf-convert " DAYLEAF_VERSION "\n";
            return 0;
        }
        if (arg == "--leap") {
            // All four values must exist: with --also at index 1, argc must be at least 6. With
            // fewer, the option falls through to the "four values" message further down.
            leap = true;
        } else if (arg == "--also" && i + 4 < argc) {
            AlsoText t{argv[i + 1], FindLanguage(argv[i + 2]), argv[i + 3], argv[i + 4]};
            i += 4;
            if (!t.words) {
                // `i` already stands on the last of the four values, so i - 2 is the language: for
                // --also at 1, i is 5 and argv[3] is shown.
                std::cerr << "dayleaf-convert: --also takes the language en or es, not \""
                          << argv[i - 2] << "\" (try --help)\n";
                return 2;
            }
            also.push_back(std::move(t));
        } else if ((arg == "--out" || arg == "--input" || arg == "--diatheke" ||
                    arg == "--module" || arg == "--leap-out") &&
                   i + 1 < argc) {
            // The condition above lets in just five names, so the last arm can only be --module.
            // An option given twice keeps its later value.
            std::string& target = arg == "--out"        ? outDir
                                  : arg == "--input"    ? input
                                  : arg == "--diatheke" ? diatheke
                                  : arg == "--leap-out" ? leapDir
                                                        : module;
            target = argv[++i];
        } else if (arg == "--also" || arg == "--out" || arg == "--input" || arg == "--diatheke" ||
                   arg == "--module" || arg == "--leap-out") {
            std::cerr << "dayleaf-convert: "
                      << (arg == "--also" ? "four values are needed after the option '"
                                          : "a value is needed after the option '")
                      << arg << "' (try --help)\n";
            return 2;
        } else {
            std::cerr << "dayleaf-convert: unknown "
                      << (arg.starts_with("-") ? "option '" : "argument '") << arg
                      << "' (try --help)\n";
            return 2;
        }
    }
    // --leap and --leap-out exclude each other, and --also needs --leap-out because every further
    // text is cut for the leap cycle too, from the portions in leapPlan.
    if (outDir.empty() || (leap && !leapDir.empty()) || (!also.empty() && leapDir.empty())) {
        std::cerr << kUsage;
        return 2;
    }
    // diatheke takes seconds per module: every module is read at once.
    std::vector<std::future<std::string>> reads;
    // reads[k] belongs to also[k]. Each task gets its own copies of the names. The destructor of
    // such a future waits for its task, so an early return below still lasts until the running
    // reads have ended.
    for (const AlsoText& t : also) {
        reads.push_back(std::async(std::launch::async, ReadModule, diatheke, t.module));
    }
    std::string text;
    if (!input.empty()) {
        std::string error;
        // --input replaces the first text only; the --also modules still come from diatheke. The
        // module name then serves just for messages.
        if (!ReadInputFile(input, &text, &error)) {
            std::cerr << "dayleaf-convert: cannot read " << input << ": " << error << "\n";
            return 1;
        }
    } else {
        text = ReadModule(diatheke, module);
        if (text.empty()) return 1;
    }
    const std::vector<Verse> verses = VersesOf(text, module);
    if (verses.empty()) return 1;
    EditionPlan plan;
    std::string error;
    if (!PlanEdition(verses, CommonCycleSchedule(), SplitOptions{}, &plan, &error)) {
        std::cerr << "dayleaf-convert: " << error << "\n";
        return 1;
    }
    // The leap set: its own split of the same text, and its own table of contents, since its
    // sections begin on other days.
    EditionSource leapSet;
    // Declared outside the block because the further texts need its portions; the --leap-out they
    // require ensures that it has been filled by then.
    EditionPlan leapPlan;
    if (leap || !leapDir.empty()) {
        if (!PlanEdition(verses, LeapCycleSchedule(), SplitOptions{}, &leapPlan, &error)) {
            std::cerr << "dayleaf-convert: leap cycle: " << error << "\n";
            return 1;
        }
        for (const std::string& w : leapPlan.warnings)
            std::cerr << "dayleaf-convert: warning: leap cycle: " << w << "\n";
        // PlanEdition puts the table of contents in `index` for either cycle; it goes into
        // leapIndex here so that it is written as leap-index.txt.
        leapSet.lessons = leapPlan.edition.lessons;
        leapSet.hasLeapIndex = true;
        leapSet.leapIndex = leapPlan.edition.index;
    }
    if (leap) {
        // The leap-cycle bit keeps these ids apart from the common ones in the same list. leapSet
        // is left emptied, which does no harm: with --leap, leapDir is empty and WriteSources
        // skips it.
        for (SourceLesson& l : leapSet.lessons) plan.edition.lessons.push_back(std::move(l));
        plan.edition.hasLeapIndex = true;
        plan.edition.leapIndex = std::move(leapSet.leapIndex);
    }
    for (const std::string& w : plan.warnings)
        std::cerr << "dayleaf-convert: warning: " << w << "\n";
    if (!WriteSources(outDir, plan.edition, verses.size()) ||
        !WriteSources(leapDir, leapSet, verses.size())) {
        return 1;
    }
    // Every further text at the same verses: its day portions are the same ranges of keys.
    for (size_t k = 0; k < also.size(); ++k) {
        const AlsoText& t = also[k];
        // Waits for this module's read to finish; get() may be called only once per future.
        const std::string alsoText = reads[k].get();
        if (alsoText.empty()) return 1;
        std::vector<Verse> own = VersesOf(alsoText, t.module);
        if (own.empty()) return 1;
        AlignStats align;
        // The result has one verse per key of `verses`, in the same order, so a portion such as
        // [10, 25) covers the same keys in both texts. Without this step the portions' indexes
        // would point at other verses.
        const std::vector<Verse> aligned = AlignVerses(verses, std::move(own), &align);
        if (align.empty > 0 || align.moved > 0) {
            std::cerr << "dayleaf-convert: " << t.module << ": " << align.empty
                      << " verses without words of their own (kept, numbered), " << align.moved
                      << " verses added to the verse before them\n";
        }
        EditionSource common, leapCut;
        if (!RenderEdition(aligned, CommonCycleSchedule(), plan.portions, *t.words, SplitOptions{},
                           &common, &error) ||
            !RenderEdition(aligned, LeapCycleSchedule(), leapPlan.portions, *t.words,
                           SplitOptions{}, &leapCut, &error)) {
            std::cerr << "dayleaf-convert: " << t.module << ": " << error << "\n";
            return 1;
        }
        leapCut.hasLeapIndex = true;
        leapCut.leapIndex = std::move(leapCut.index);
        // The index bytes have just been moved away; with the flag still set, FormatEditionSources
        // would also write an index.txt from what is left.
        leapCut.hasIndex = false;
        if (!WriteSources(t.dir, common, aligned.size()) ||
            !WriteSources(t.leapDir, leapCut, aligned.size())) {
            return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    int status = 1;
    // A file system fault no check foresaw (a name too long) is reported, not an abort.
    try {
        // An exception thrown in a reading thread arrives here too, since get() throws it again.
        status = Convert(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dayleaf-convert: " << e.what() << "\n";
        return 1;
    }
    // Output is buffered, so a failed write, on a full disk for instance, may show only at the
    // flush. Status 4 then replaces whatever Convert returned.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "dayleaf-convert: cannot write the output: " << std::strerror(errno) << "\n";
        return 4;
    }
    return status;
}
