// dayleaf-cli: the terminal companion on the same core as the reader.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/about_logic.h"
#include "resources/edition.h"
#include "shell/settings.h"
#include "tools/cli/commands.h"

namespace {

constexpr CliCommand kCommands[] = {
    {"date", "date [YYYY-MM-DD ...]   Hebrew date, lesson id and day number (today when none)",
     RunDateCommand},
    {"lesson", "lesson [YYYY-MM-DD]     the day's lesson as plain text (today when none)",
     RunLessonCommand},
    {"search", "search [--match-case] TEXT  every lesson holding TEXT, with its next day",
     RunSearchCommand},
    {"index", "index                   the table of contents with each section's day",
     RunIndexCommand},
    {"bookmarks", "bookmarks               the stored bookmarks with their days and index labels",
     RunBookmarksCommand},
    {"settings", "settings                the stored settings as the reader would load them",
     RunSettingsCommand},
    {"speak",
     "speak [--wav FILE] [--voice V] [--rate WPM] [YYYY-MM-DD]  the day's lesson aloud (espeak-ng)",
     RunSpeakCommand},
};

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "Usage: dayleaf-cli COMMAND [ARGS] | --version\n"
                 "The lesson of the day from the built-in edition, on the terminal.\n\n"
                 "Commands:\n");
    for (const CliCommand& c : kCommands) {
        std::fprintf(out, "  %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
    }
    std::fprintf(out,
                 "\nDAYLEAF_TODAY=YYYY-MM-DD in the environment makes that date today;\n"
                 "DAYLEAF_TODAY=YYYY-MM-DDTHH:MM[:SS] starts the clock at that local time.\n");
}

}  // namespace

int main(int argc, char** argv) {
    InstallOutOfMemoryHandler(&OutOfMemoryStop);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        // The edition's name, as the reader's About box shows it.
        std::string version;
        for (const char16_t* p = kProgramVersion; *p; ++p) version.push_back(static_cast<char>(*p));
        std::printf("dayleaf-cli %s (%s)\n", version.c_str(),
                    EditionNameAscii(BuiltEditionKind()).data());
        return 0;
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    for (const CliCommand& c : kCommands) {
        if (c.name == args[0]) {
            InstallEditionResources();
            return c.run(std::span<const std::string_view>(args).subspan(1));
        }
    }
    std::fprintf(stderr, "dayleaf-cli: unknown command \"%.*s\" (try --help)\n",
                 static_cast<int>(args[0].size()), args[0].data());
    return 2;
}
