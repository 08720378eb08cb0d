// dayleaf-cli: the terminal companion on the same core as the reader.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/about_logic.h"
#include "platform/hive_file.h"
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
    {"sun", "sun [YYYY-MM-DD]        the place, sunset and nightfall, and today under each rule",
     RunSunCommand},
    {"progress", "progress [--json] [DATE]  days read and missed of the cycle holding DATE",
     RunProgressCommand},
    {"mark", "mark [--unread] DATE...  marks days read (or unread)", RunMarkCommand},
    {"remind", "remind                  a desktop notification when today's lesson is unread",
     RunRemindCommand},
    {"texts", "texts                   the built texts: id, name, language, licence, source",
     RunTextsCommand},
};

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "Usage: dayleaf-cli [--text ID] COMMAND [ARGS] | --version\n"
                 "The lesson of the day from the built-in edition, on the terminal.\n\n"
                 "Commands:\n");
    for (const CliCommand& c : kCommands) {
        std::fprintf(out, "  %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
    }
    std::fprintf(out,
                 "\n--text ID reads another built text (web, the default; see texts).\n"
                 "DAYLEAF_TODAY=YYYY-MM-DD in the environment makes that date today;\n"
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
    // The one global option: the text, before the command.
    std::string_view text;
    if (!args.empty() && (args[0] == "--text" || args[0].starts_with("--text="))) {
        if (args[0] == "--text" && args.size() < 2) {
            std::fprintf(stderr, "dayleaf-cli: --text needs an id (see dayleaf-cli texts)\n");
            return 2;
        }
        text = args[0] == "--text" ? args[1] : args[0].substr(7);
        args.erase(args.begin(), args.begin() + (args[0] == "--text" ? 2 : 1));
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    for (const CliCommand& c : kCommands) {
        if (c.name == args[0]) {
            InstallEditionResources();
            // Today follows the reader's day rule in every command. Read quietly: the commands
            // that read the settings tell what is wrong with the file themselves.
            HiveFileRegistry hive(DefaultRegistryPath(), HiveFileMode::ReadOnly, nullptr);
            InstallRegistry(&hive);
            LoadDayRule();
            InstallRegistry(nullptr);
            if (!text.empty() && !SelectCliText(text)) return 2;
            return c.run(std::span<const std::string_view>(args).subspan(1));
        }
    }
    std::fprintf(stderr, "dayleaf-cli: unknown command \"%.*s\" (try --help)\n",
                 static_cast<int>(args[0].size()), args[0].data());
    return 2;
}
