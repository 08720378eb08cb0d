// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-convert: reads the Hebrew Scriptures from the SWORD module through diatheke and writes
// the edition sources (one file per month and the table of contents) for dayleaf-pack.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/convert/edition_plan.h"
#include "tools/convert/sword_text.h"

namespace {

constexpr const char* kUsage =
    "usage: dayleaf-convert --out DIR [--input FILE | --diatheke PATH] [--module NAME]\n"
    "                       [--leap | --leap-out DIR]\n"
    "  Reads the Hebrew Scriptures (Genesis to Malachi) from the SWORD module (default\n"
    "  engWEB2015eb, Debian package sword-text-web) with diatheke, or from FILE holding\n"
    "  diatheke's \"-f internal -o h\" output, and writes edition sources into DIR.\n"
    "  --leap also writes the lessons of leap cycles (ids with bit 12, leap-*.txt) and their\n"
    "  table of contents (leap-index.txt) into DIR; --leap-out writes them into a DIR of their\n"
    "  own, so that the two sets pack into separate tables.\n";

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// Runs diatheke over the whole range; false when it cannot be run.
bool RunDiatheke(const std::string& diatheke, const std::string& module, std::string* out,
                 int* status) {
    const std::string command = "'" + diatheke + "' -b '" + module +
                                "' -f internal -o h -k 'Genesis 1:1-Malachi 4:6' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
    *status = pclose(pipe);
    return true;
}

bool WriteIfChanged(const std::filesystem::path& path, const std::string& text) {
    std::string old;
    if (ReadFile(path.string(), &old) && old == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir, leapDir, input, diatheke = "diatheke", module = "engWEB2015eb";
    bool leap = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--leap") {
            leap = true;
        } else if ((arg == "--out" || arg == "--input" || arg == "--diatheke" ||
                    arg == "--module" || arg == "--leap-out") &&
                   i + 1 < argc) {
            std::string& target = arg == "--out"        ? outDir
                                  : arg == "--input"    ? input
                                  : arg == "--diatheke" ? diatheke
                                  : arg == "--leap-out" ? leapDir
                                                        : module;
            target = argv[++i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (outDir.empty() || (leap && !leapDir.empty())) {
        std::cerr << kUsage;
        return 2;
    }
    std::string text;
    if (!input.empty()) {
        if (!ReadFile(input, &text)) {
            std::cerr << "dayleaf-convert: cannot read " << input << "\n";
            return 1;
        }
    } else {
        int status = 0;
        if (!RunDiatheke(diatheke, module, &text, &status) ||
            (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
            std::cerr << "dayleaf-convert: cannot run " << diatheke
                      << ": install the Debian packages diatheke and sword-text-web "
                         "(scripts/setup installs them)\n";
            return 1;
        }
    }
    TextStats stats;
    const std::vector<Verse> verses = ReadSwordText(text, &stats);
    if (verses.empty()) {
        std::cerr << "dayleaf-convert: no verses read from the SWORD module " << module
                  << ": install the Debian package sword-text-web (scripts/setup installs it)\n";
        return 1;
    }
    EditionPlan plan;
    std::string error;
    if (!PlanEdition(verses, CommonCycleSchedule(), SplitOptions{}, &plan, &error)) {
        std::cerr << "dayleaf-convert: " << error << "\n";
        return 1;
    }
    // The leap set: its own split of the same text, and its own table of contents, since its
    // sections begin on other days.
    EditionSource leapSet;
    if (leap || !leapDir.empty()) {
        EditionPlan leapPlan;
        if (!PlanEdition(verses, LeapCycleSchedule(), SplitOptions{}, &leapPlan, &error)) {
            std::cerr << "dayleaf-convert: leap cycle: " << error << "\n";
            return 1;
        }
        for (const std::string& w : leapPlan.warnings)
            std::cerr << "dayleaf-convert: warning: leap cycle: " << w << "\n";
        leapSet.lessons = std::move(leapPlan.edition.lessons);
        leapSet.hasLeapIndex = true;
        leapSet.leapIndex = std::move(leapPlan.edition.index);
    }
    if (leap) {
        for (SourceLesson& l : leapSet.lessons) plan.edition.lessons.push_back(std::move(l));
        plan.edition.hasLeapIndex = true;
        plan.edition.leapIndex = std::move(leapSet.leapIndex);
    }
    for (const std::string& w : plan.warnings)
        std::cerr << "dayleaf-convert: warning: " << w << "\n";
    if (stats.dropped > 0) {
        std::cerr << "dayleaf-convert: " << stats.dropped
                  << " characters without a Windows-1252 byte were left out\n";
    }
    struct Output {
        const std::string& dir;
        const EditionSource& edition;
    };
    for (const Output& o : {Output{outDir, plan.edition}, Output{leapDir, leapSet}}) {
        if (o.dir.empty()) continue;
        std::error_code ec;
        std::filesystem::create_directories(o.dir, ec);
        for (const SourceFile& f : FormatEditionSources(o.edition)) {
            if (!WriteIfChanged(std::filesystem::path(o.dir) / f.name, f.text)) {
                std::cerr << "dayleaf-convert: cannot write " << o.dir << "/" << f.name << "\n";
                return 1;
            }
        }
        size_t largest = 0;
        for (const SourceLesson& l : o.edition.lessons) largest = std::max(largest, l.bytes.size());
        std::cout << "dayleaf-convert: " << verses.size() << " verses, " << o.edition.lessons.size()
                  << " lessons (largest " << largest << " bytes) in " << o.dir << "\n";
    }
    return 0;
}
