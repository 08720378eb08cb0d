// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli speak: the lesson through espeak-ng into a WAV file, over a small edition built in
// memory, and the refusals that come before any engine runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "resources/texts.h"
#include "state/reader_state.h"
#include "tests/cli_run.h"
#include "tests/edition_fixture.h"
#include "tools/cli/commands.h"

namespace {

// The four days follow one another and lead to the ids 0x0913 to 0x0916 in TextFor, whose low byte
// is the day: 0x13 is 19 and 0x16 is 22.
constexpr char kShortDay[] = "2027-12-19";  // 19 Kislev: one verse
constexpr char kLongDay[] = "2027-12-20";   // 20 Kislev: ten verses
constexpr char kPlainDay[] = "2027-12-21";  // 21 Kislev: two verses
constexpr char kRuledDay[] = "2027-12-22";  // 22 Kislev: the same two with a rule between

// Fourteen words, or fifteen with the verse number put before them. The byte 0x92 is the
// Windows-1252 apostrophe; the escape ends there because the "s" after it is no hexadecimal digit.
const char kVerse[] =
    "Joseph\x92s brothers went down to buy grain from Egypt, and they bowed themselves down.";

std::vector<uint8_t> TextFor(LessonId id) {
    switch (id) {
        case 0x0913: return LessonBytes({{0x81, 64, "1 Amen."}});
        case 0x0914: {
            std::vector<FixtureParagraph> paras = {{0xCC, 0, "Genesis 42"}};
            for (int v = 1; v <= 10; ++v)
                paras.push_back({0x81, 64, std::to_string(v) + " " + kVerse});
            return LessonBytes(paras);
        }
        // This lesson and the next differ only in the rule between the paragraphs, so a difference
        // in their spoken length comes from the rule.
        case 0x0915: return LessonBytes({{0x81, 0, "First words."}, {0x81, 0, "Last words."}});
        case 0x0916:
            return LessonBytes(
                {{0x81, 0, "First words."}, {0xC7, 197, ""}, {0x81, 0, "Last words."}});
        default: return PlainLesson(id);
    }
}

// Reads four bytes, lowest first: 44 AC 00 00 gives 0xAC44, or 44100. Each char goes through
// uint8_t first, because a signed char of 0x80 or more would otherwise fill the upper bits with
// ones. The caller makes sure that at + 3 lies inside the string.
uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

// Seconds of sound in a WAV file, after checking its header: RIFF/WAVE, a PCM format chunk,
// sizes that agree with the file, whole frames. None (and a failure) when anything is off.
std::optional<double> WavSeconds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The parentheses around the first iterator keep the line from being parsed as a function
    // declaration. A file that cannot be opened gives an empty string and so fails the size check
    // below.
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 44 bytes are the smallest usual PCM file: 12 for the RIFF header, 24 for the format chunk
    // and 8 for the head of the data chunk.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << file << ": no RIFF/WAVE header (" << b.size() << " bytes)";
        return std::nullopt;
    }
    // The RIFF size does not count its own field or the tag before it, so a file of 44 bytes
    // states 36.
    EXPECT_EQ(Le32(b, 4), b.size() - 8) << file << ": RIFF size";
    uint32_t rate = 0, byteRate = 0;
    uint16_t channels = 0, align = 0, bits = 0;
    // Walks the chunks that follow the 12-byte RIFF header. The condition keeps a chunk's 4-byte
    // name and 4-byte size inside the file before they are read.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = Le32(b, at + 4);
        if (id == "fmt ") {
            EXPECT_EQ(Le16(b, at + 8), 1) << file << ": not PCM";
            channels = Le16(b, at + 10);
            rate = Le32(b, at + 12);
            byteRate = Le32(b, at + 16);
            align = Le16(b, at + 20);
            bits = Le16(b, at + 22);
        } else if (id == "data") {
            // The checks and the division below use the format's numbers, so a data chunk that
            // comes first cannot be measured.
            if (rate == 0 || channels == 0 || bits == 0) {
                ADD_FAILURE() << file << ": data before a format chunk";
                return std::nullopt;
            }
            // A frame is one sample for each channel: 16-bit mono gives 1 * 16 / 8 = 2 bytes, and
            // at 22050 frames a second the byte rate is 44100.
            EXPECT_EQ(align, channels * bits / 8) << file;
            EXPECT_EQ(byteRate, rate * align) << file;
            // The data must reach exactly to the end of the file, so a size left unfilled by the
            // writer fails here, and so does another chunk after the sound.
            EXPECT_EQ(at + 8 + size, b.size()) << file << ": data size";
            EXPECT_EQ(size % align, 0u) << file << ": a part frame";
            // Bytes divided by bytes per second: 88200 bytes at 44100 a second are 2.0 seconds.
            return static_cast<double>(size) / byteRate;
        }
        // RIFF chunks start at even offsets, and the padding byte is not part of the stated size:
        // a chunk of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << file << ": no data chunk";
    return std::nullopt;
}

// The shell's "command -v" exits with 0 only if it finds the name, so a test that needs real
// speech can skip itself on a machine without the engine.
bool HaveEngine() { return std::system("command -v espeak-ng >/dev/null 2>&1") == 0; }

class CliSpeak : public ::testing::Test {
protected:
    CliSpeak() : edition_(TextFor) {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal. Every test gets a directory of its own.
        char dir[] = "/tmp/dayleaf-speak-test-XXXXXX";
        dir_ = ::mkdtemp(dir);
        SetFixedLocalDate(GregorianDate{12, 19, 2027});
    }
    ~CliSpeak() override {
        SetFixedLocalDate(std::nullopt);
        std::filesystem::remove_all(dir_);
    }
    // Seconds of the lesson of `day` spoken into a WAV file, with further arguments before it.
    std::optional<double> Spoken(const char* day, std::vector<std::string_view> extra = {}) {
        // The arguments are views, so this string has to live until the command has returned.
        const std::string wav = (dir_ / (std::string(day) + ".wav")).string();
        std::vector<std::string_view> args = {"--wav", wav};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(day);
        const CommandRun run = RunCommand(RunSpeakCommand, args);
        // A failed run does not stop here: WavSeconds then reports the file as well and returns
        // nothing, which the caller's check catches.
        EXPECT_EQ(run.status, 0) << day << ": " << run.err;
        return WavSeconds(wav);
    }

    FixtureEdition edition_;
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(CliSpeak, WavGrowsWithTheLessonAndARuleIsAPause) {
    if (!HaveEngine()) GTEST_SKIP() << "espeak-ng is not installed (scripts/setup installs it)";
    const std::optional<double> shortLesson = Spoken(kShortDay);
    const std::optional<double> longLesson = Spoken(kLongDay);
    // The optionals are dereferenced below, so a missing one must end the test here.
    ASSERT_TRUE(shortLesson && longLesson);
    // Rules out a file with next to no sound, against which the ratio below would prove nothing.
    EXPECT_GT(*shortLesson, 0.2);
    // Ten verses of fifteen words each: many times the one word.
    EXPECT_GT(*longLesson, 8 * *shortLesson) << *shortLesson << " s, " << *longLesson << " s";
    EXPECT_GT(*longLesson, 20.0);

    const std::optional<double> plain = Spoken(kPlainDay);
    const std::optional<double> ruled = Spoken(kRuledDay);
    ASSERT_TRUE(plain && ruled);
    // The rule's pause stands in for the paragraph's shorter break.
    EXPECT_GT(*ruled - *plain, 0.5) << *plain << " s without the rule, " << *ruled << " s with it";
}

TEST_F(CliSpeak, RateAndVoicePassThrough) {
    if (!HaveEngine()) GTEST_SKIP() << "espeak-ng is not installed (scripts/setup installs it)";
    const std::optional<double> slow = Spoken(kLongDay, {"--rate", "90"});
    const std::optional<double> fast = Spoken(kLongDay, {"--rate", "400"});
    ASSERT_TRUE(slow && fast);
    // The rates are 400 / 90, or about 4.4, times apart. The bound of 2.5 leaves room for pauses
    // that do not shrink with the rate.
    EXPECT_GT(*slow, 2.5 * *fast) << *slow << " s at 90, " << *fast << " s at 400";

    const std::string wav = (dir_ / "voice.wav").string();
    // "nosuch" has the form of a voice name, so it gets past the command's own check and the
    // engine is what fails. That gives status 1, where a malformed name in Refusals gives 2.
    const CommandRun unknown =
        RunCommand(RunSpeakCommand, {"--voice", "nosuch", "--wav", wav, kShortDay});
    EXPECT_EQ(unknown.status, 1) << unknown.err;
    EXPECT_NE(unknown.err.find("espeak-ng failed"), std::string::npos) << unknown.err;
    EXPECT_TRUE(Spoken(kShortDay, {"--voice", "en-us"}).has_value());
}

TEST_F(CliSpeak, Refusals) {
    const std::string wav = (dir_ / "refused.wav").string();
    // Nothing here needs an installed engine. Status 2 is a bad argument or no engine, status 3 a
    // real date without a lesson. The voice "-w/etc/x" would reach espeak-ng as its option -w, and
    // "9x" checks that a number is read to its end.
    struct Case {
        const char* name;
        std::vector<std::string_view> args;
        const char* path;  // PATH for the run, or null to keep it
        int status;
        const char* inMessage;
    } cases[] = {
        {"no engine on PATH",
         {"--wav", wav, kShortDay},
         "/nonexistent",
         2,
         "\"espeak-ng\" is not on PATH"},
        {"a voice that reads as an option",
         {"--voice", "-w/etc/x", kShortDay},
         nullptr,
         2,
         "not a voice name"},
        {"a voice with a space", {"--voice", "en us", kShortDay}, nullptr, 2, "not a voice name"},
        {"a rate beyond the engine's", {"--rate", "1000", kShortDay}, nullptr, 2, "80 to 450"},
        {"a rate that is no number", {"--rate", "9x", kShortDay}, nullptr, 2, "\"9x\""},
        {"an option without its value", {kShortDay, "--wav"}, nullptr, 2, "--wav needs a value"},
        {"an unknown option", {"--loud", kShortDay}, nullptr, 2, "\"--loud\""},
        {"two dates", {kShortDay, kLongDay}, nullptr, 2, "one date"},
        {"not a real date", {"2027-02-29"}, nullptr, 2, "\"2027-02-29\""},
        {"a day without a lesson",
         {"--wav", wav, "2027-12-18"},
         nullptr,
         3,
         "no lesson for 2027-12-18"},
    };
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Case& c : cases) {
        if (c.path) ::setenv("PATH", c.path, 1);
        const CommandRun run = RunCommand(RunSpeakCommand, c.args);
        ::setenv("PATH", oldPath.c_str(), 1);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.inMessage), std::string::npos) << c.name << ": " << run.err;
        // A refused run must not leave even an empty file behind.
        EXPECT_FALSE(std::filesystem::exists(wav)) << c.name;
    }
}

// Without --voice, a Spanish text is read with espeak-ng's Spanish voice, not the engine's
// English one; a voice asked for wins. A stand-in engine on PATH records what it was given.
TEST_F(CliSpeak, TheShownTextsLanguageChoosesTheVoice) {
    // The file has the engine's name and its directory goes to the front of PATH below, so it is
    // found before an installed espeak-ng and the test runs without one.
    const std::filesystem::path engine = dir_ / "espeak-ng";
    const std::filesystem::path seen = dir_ / "args";
    {
        // The inner block closes the stream before the script is run; until then the text may
        // still sit in the buffer, and Linux refuses to execute a file that is open for writing.
        std::ofstream script(engine);
        // Each run overwrites the record, so it holds the latest arguments only. The cat reads
        // standard input to its end, so that whoever pipes text in does not write to a closed
        // pipe.
        script << "#!/bin/sh\necho \"$@\" > '" << seen.string() << "'\ncat >/dev/null\n";
    }
    std::filesystem::permissions(engine, std::filesystem::perms::owner_all);
    const std::span<const TextEntry> before = InstalledTexts();  // long-lived entries, or none
    // The array lives only as long as this test, so the earlier texts are installed again at the
    // end.
    const TextEntry texts[] = {
        {"web", "World English Bible", "English", "Public domain", "", {}, {}},
        {"rv1909", "Reina-Valera 1909", "Spanish", "Public domain", "", {}, {}}};
    InstallTexts(texts);
    struct Case {
        // An index into texts: 0 is the English one, for which no voice is passed, and 1 the
        // Spanish one.
        int text;
        std::vector<std::string_view> extra;
        const char* voiceArgs;  // what follows -v, or null for no -v at all
    } cases[] = {
        {0, {}, nullptr},
        {1, {}, "-v es"},
        {1, {"--voice", "en-us"}, "-v en-us"},
    };
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_.string() + ":" + oldPath).c_str(), 1);
    for (const Case& c : cases) {
        gReader.settings.text = c.text;
        std::vector<std::string_view> args = c.extra;
        args.push_back(kShortDay);
        const CommandRun run = RunCommand(RunSpeakCommand, args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::ifstream in(seen);
        const std::string line((std::istreambuf_iterator<char>(in)), {});
        if (c.voiceArgs) {
            EXPECT_NE(line.find(c.voiceArgs), std::string::npos) << line;
        } else {
            EXPECT_EQ(line.find("-v "), std::string::npos) << line;
        }
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    // The chosen text is global state; left at 1 it would point later tests at an entry that is no
    // longer installed.
    gReader.settings.text = 0;
    InstallTexts(before.empty() ? std::span<const TextEntry>()
                                : std::span<const TextEntry>(before));
}
