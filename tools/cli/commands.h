// The sub-commands of dayleaf-cli. Each returns the process exit code: 0 success, 2 bad
// arguments or dates, 3 a day without a lesson.
#pragma once

#include <span>
#include <string_view>

struct CliCommand {
    std::string_view name;
    std::string_view usage;  // one line for --help
    int (*run)(std::span<const std::string_view> args);
};

int RunDateCommand(std::span<const std::string_view> args);
int RunLessonCommand(std::span<const std::string_view> args);
int RunSearchCommand(std::span<const std::string_view> args);  // 1: found nowhere
int RunIndexCommand(std::span<const std::string_view> args);   // 1: no table of contents
int RunBookmarksCommand(std::span<const std::string_view> args);
int RunSettingsCommand(std::span<const std::string_view> args);
int RunSpeakCommand(std::span<const std::string_view> args);  // 1: the engine failed; 2: none
