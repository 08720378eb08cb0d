// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A writer process saving the settings is killed at random moments; after every kill the hive
// file must parse and hold one whole generation of values, never a mix and never an older one,
// with the parts that are not the program's exactly as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/hive_document.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUser[] = "HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English";

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

uint32_t Number(const HiveValue* v) {
    if (!v || v->type != kRegDword || v->data.size() != 4) return UINT32_MAX;
    return v->data[0] | v->data[1] << 8 | v->data[2] << 16 |
           static_cast<uint32_t>(v->data[3]) << 24;
}

std::string Utf16Text(const HiveValue* v) {
    std::string s;
    if (!v) return s;
    for (size_t i = 0; i + 1 < v->data.size() && v->data[i]; i += 2) s.push_back(v->data[i]);
    return s;
}

// The generation that every value of the file names, or -1 when they disagree.
long GenerationOf(const HiveDocument& doc) {
    const long g = Number(doc.FindValue(kUser, "FontSize"));
    if (Number(doc.FindValue(kUser, "Day")) != static_cast<uint32_t>(g)) return -1;
    if (Utf16Text(doc.FindValue(kUser, "FontName")) != "Face " + std::to_string(g)) return -1;
    const HiveValue* search = doc.FindValue(kUser, "SearchString");
    const std::string find = "find " + std::to_string(g);
    if (!search || std::string(search->data.begin(), search->data.end()) != find + '\0') return -1;
    const HiveValue* marks = doc.FindValue(kUser, "Bookmarks");
    const uint16_t a = static_cast<uint16_t>(g % 1000 + 1), b = static_cast<uint16_t>(a + 1000);
    const std::vector<uint8_t> expected = {static_cast<uint8_t>(a),
                                           static_cast<uint8_t>(a >> 8),
                                           static_cast<uint8_t>(b),
                                           static_cast<uint8_t>(b >> 8),
                                           0,
                                           0};
    if (!marks || marks->data != expected) return -1;
    return g;
}

}  // namespace

TEST(HiveKill, EveryKillLeavesOneWholeGeneration) {
    char pattern[] = "/tmp/dayleaf-kill-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const fs::path path = dir / "registry.reg";

    // Generation 0, the device options and a large key of someone else's, so that a save takes
    // long enough to be cut.
    std::string foreign =
        "[HKEY_CURRENT_USER\\software\\Quillmark]\n"
        "; by hand\n"
        "\"FullScreen\"=dword:00000001\n"
        "\n[HKEY_CURRENT_USER\\Padding]\n\"Blob\"=hex:";
    for (int i = 0; i < 20000; ++i) foreign += (i % 25 == 24) ? "ab,\\\n  " : "ab,";
    foreign += "00\n\n";
    {
        std::ofstream out(path, std::ios::binary);
        out << "Windows Registry Editor Version 5.00\n\n"
            << foreign << "[" << kUser << "]\n"
            << "\"FontName\"=\"Face 0\"\n\"SearchString\"=hex:66,69,6e,64,20,30,00\n"
            << "\"FontSize\"=dword:0\n\"Day\"=dword:0\n\"Bookmarks\"=hex:01,00,e9,03,00,00\n";
    }

    auto startWriter = [&](long first) {
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string from = std::to_string(first);
            execl(DAYLEAF_HIVE_WRITER, DAYLEAF_HIVE_WRITER, path.c_str(), from.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    };
    auto generationNow = [&] {
        HiveDocument doc;
        return ParseHive(ReadFile(path), &doc, nullptr) ? GenerationOf(doc) : -1;
    };

    // How long a writer takes to its first whole save here (sanitizers make it much slower):
    // the kills then fall anywhere from its start to well after that.
    long last = 0;
    const auto started = std::chrono::steady_clock::now();
    const pid_t probe = startWriter(last + 1);
    ASSERT_GT(probe, 0);
    while (generationNow() == last &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto firstSave = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    ::kill(probe, SIGKILL);
    waitpid(probe, nullptr, 0);
    last = generationNow();
    ASSERT_GT(last, 0) << "the writer never saved";

    std::mt19937 random(20261218);
    std::uniform_int_distribution<long> delayUs(0, firstSave.count() * 3 / 2);
    int advanced = 0, tornTemporaries = 0;
    constexpr int kKills = 100;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t pid = startWriter(last + 1);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

        const std::string text = ReadFile(path);
        HiveDocument doc;
        HiveParseError error;
        ASSERT_TRUE(ParseHive(text, &doc, &error))
            << "kill " << kill << ", line " << error.line << ": " << error.message;
        const long g = GenerationOf(doc);
        ASSERT_GE(g, last) << "kill " << kill << ": a mixed or older generation";
        ASSERT_NE(text.find(foreign), std::string::npos) << "kill " << kill;

        // A kill between creating the temporary file and renaming it leaves the temporary
        // behind; the hive itself is never touched by that. A writer that got to save removed
        // those of the writers before it, so at most its own is left.
        int temporaries = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            temporaries += e.path().filename() != "registry.reg";
        }
        if (g > last) {
            ASSERT_LE(temporaries, 1) << "kill " << kill << ": leftovers of earlier writers";
        }
        tornTemporaries = std::max(tornTemporaries, temporaries);
        advanced += g > last;
        last = g;
    }
    EXPECT_GT(advanced, kKills / 10) << "the writer rarely got to save";
    std::printf(
        "%d kills within %ld us of the start: %d advanced the file (last generation %ld), "
        "temporary files left at once: at most %d\n",
        kKills, static_cast<long>(firstSave.count() * 3 / 2), advanced, last, tornTemporaries);
    fs::remove_all(dir);
}
