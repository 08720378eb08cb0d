// dayleaf-cli date: the Hebrew date, lesson id and day number of civil dates.
#include "tools/cli/commands.h"

int RunDateCommand(std::span<const std::string_view>) { return 1; }
