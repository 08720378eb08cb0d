// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli texts: the built texts with their ids, names and licences; and the global --text.
#include <cstdio>
#include <string>

#include "platform/translation.h"
#include "resources/texts.h"
#include "state/reader_state.h"
#include "tools/cli/commands.h"

int RunTextsCommand(std::span<const std::string_view> args) {
    if (!args.empty()) {
        std::fprintf(stderr, TrC("dayleaf-cli texts: takes no arguments\n"));
        return 2;
    }
    for (const TextEntry& t : InstalledTexts()) {
        // The id and the name are the text's own; the rest is said in the reader's language.
        std::printf("%-7.*s %.*s (%s), %s; %s\n", static_cast<int>(t.id.size()), t.id.data(),
                    static_cast<int>(t.name.size()), t.name.data(), Tr8(t.language).c_str(),
                    Tr8(t.licence).c_str(), Tr8(t.source).c_str());
    }
    return 0;
}

bool SelectCliText(std::string_view id) {
    const int index = FindText(id);
    if (index < 0 || !ShowTextTables(index)) {
        std::fprintf(stderr, TrC("dayleaf-cli: no text \"%.*s\"; the texts are:"),
                     static_cast<int>(id.size()), id.data());
        for (const TextEntry& t : InstalledTexts()) {
            std::fprintf(stderr, " %.*s", static_cast<int>(t.id.size()), t.id.data());
        }
        std::fprintf(stderr, TrC(" (see dayleaf-cli texts)\n"));
        return false;
    }
    gReader.settings.text = index;
    return true;
}
