// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli speak: the lesson through espeak-ng into a WAV file, over a small edition built in
// memory, and the refusals that come before any engine runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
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

// The dates follow one another, and so do the lesson ids TextFor answers for them: the high byte
// is the month and the low byte the day, so 19 Kislev is 0x0913 and 23 Kislev is 0x0917. A date
// changed here needs its case there changed too.
constexpr char kShortDay[] = "2027-12-19";     // 19 Kislev: one verse
constexpr char kLongDay[] = "2027-12-20";      // 20 Kislev: ten verses
constexpr char kPlainDay[] = "2027-12-21";     // 21 Kislev: two verses
constexpr char kRuledDay[] = "2027-12-22";     // 22 Kislev: the same two with a rule between
constexpr char kSentenceDay[] = "2027-12-23";  // 23 Kislev: a heading, verses of sentences, a rule

// The lesson text is in Windows-1252, where 0x92 is the apostrophe. The escape ends before the s
// because s is no hex digit; a letter from a to f in its place would be read as part of the
// number.
const char kVerse[] =
    "Joseph\x92s brothers went down to buy grain from Egypt, and they bowed themselves down.";

// The fixture edition is built with this function and takes a lesson's bytes from it by id. The
// tests below compare lengths and sentences of these texts, so a changed word here can change what
// they must expect.
std::vector<uint8_t> TextFor(LessonId id) {
    switch (id) {
        // The verse number is a label and is not spoken, which leaves one word: the short end of
        // the length comparison.
        case 0x0913: return LessonBytes({{0x81, 64, "1 Amen."}});
        case 0x0914: {
            std::vector<FixtureParagraph> paras = {{0xCC, 0, "Genesis 42"}};
            for (int v = 1; v <= 10; ++v)
                paras.push_back({0x81, 64, std::to_string(v) + " " + kVerse});
            return LessonBytes(paras);
        }
        case 0x0915: return LessonBytes({{0x81, 0, "First words."}, {0x81, 0, "Last words."}});
        // The same two paragraphs as 0x0915, word for word, so that a difference in spoken length
        // can come from the rule alone.
        case 0x0916:
            return LessonBytes(
                {{0x81, 0, "First words."}, {0xC7, 197, ""}, {0x81, 0, "Last words."}});
        case 0x0917:
            // Gathers what splitting into sentences can get wrong: a label, an abbreviation with a
            // full stop, quotation marks, a rule, and verse 2 running over two paragraphs, the
            // first without the 0x80 bit. The literal is broken after \x93 because the B of Behold
            // is a hex digit and would be taken into the escape.
            return LessonBytes({{0xCC, 0, "Genesis 42"},
                                {0x81, 64,
                                 "1 Now Jacob saw. He said, \x93"
                                 "Behold!\x94 Mr. Lot came."},
                                {0xC7, 197, ""},
                                {0x01, 64, "2 The first line."},
                                {0x81, 64, " The second? Yes."}});
        case 0x0918:  // 24 Kislev: a chapter no other lesson holds, a rule inside it
            // FromAVerseOn starts at several places in here. From verse 2 on it must get that
            // verse, an empty line for the rule, and both paragraphs of verse 3, the second of
            // which has no label of its own.
            return LessonBytes({{0xCC, 0, "Genesis 50"},
                                {0x81, 64, "1 Joseph wept. He kissed him."},
                                {0x81, 64, "2 Joseph commanded."},
                                {0xC7, 197, ""},
                                {0x01, 64, "3 Forty days passed."},
                                {0x81, 64, " The Egyptians wept."}});
        default: return PlainLesson(id);
    }
}

// Each byte goes through uint8_t first because char may be signed: 0x90 would otherwise widen to
// 0xFFFFFF90 and set the bits of its neighbours. The bytes 22 56 00 00 give 0x5622, or 22050. The
// caller must know that four bytes are there, since b[at] checks nothing.
uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
// The two bytes are joined as int and then narrowed; the largest result, 0xFFFF, still fits, so
// the cast loses nothing.
uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

// Seconds of sound in a WAV file, after checking its header: RIFF/WAVE, a PCM format chunk,
// sizes that agree with the file, whole frames. None (and a failure) when anything is off.
std::optional<double> WavSeconds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The parentheses round the first iterator keep this from being parsed as the declaration of a
    // function. A file that is missing reads as an empty string and is reported below with 0
    // bytes.
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 44 bytes are the RIFF head of 12, a format chunk of 8 + 16 and the head of the data chunk,
    // 8. Nothing shorter can hold them all, and the size test comes first so that the reads after
    // it stay inside the string.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        // ASSERT macros return without a value and so cannot be used in a function that returns
        // one. The failure is recorded by hand, and the empty result tells the caller not to go
        // on.
        ADD_FAILURE() << file << ": no RIFF/WAVE header (" << b.size() << " bytes)";
        return std::nullopt;
    }
    // The RIFF size leaves out its own tag and the size field, 8 bytes: the 244 bytes of
    // FixtureWav carry 236.
    EXPECT_EQ(Le32(b, 4), b.size() - 8) << file << ": RIFF size";
    uint32_t rate = 0, byteRate = 0;
    uint16_t channels = 0, align = 0, bits = 0;
    // Walks from chunk to chunk, starting behind the 12 bytes of RIFF, size and WAVE. The loop
    // needs 8 more bytes for a chunk's tag and size, and chunks of other kinds are stepped over,
    // so the data need not begin at byte 44.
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
            // These are still 0 if the walk met no format chunk before the data. The checks below
            // compare with them and the result is divided by the byte rate, so there is no going
            // on without them.
            if (rate == 0 || channels == 0 || bits == 0) {
                ADD_FAILURE() << file << ": data before a format chunk";
                return std::nullopt;
            }
            // A frame is one sample for each channel: one channel of 16 bits makes 2 bytes, and
            // 22050 frames a second then make 44100 bytes a second.
            EXPECT_EQ(align, channels * bits / 8) << file;
            EXPECT_EQ(byteRate, rate * align) << file;
            // The data must end where the file ends, so a chunk behind the sound counts as a
            // failure as well as a file cut short. In FixtureWav the chunk starts at 36, and 36 +
            // 8 + 200 is 244.
            EXPECT_EQ(at + 8 + size, b.size()) << file << ": data size";
            EXPECT_EQ(size % align, 0u) << file << ": a part frame";
            return static_cast<double>(size) / byteRate;
        }
        // RIFF chunks start at even offsets, and the fill byte is not counted in the size: a chunk
        // of 5 bytes moves the walk on by 8 + 5 + 1.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << file << ": no data chunk";
    return std::nullopt;
}

bool HaveEngine() { return std::system("command -v espeak-ng >/dev/null 2>&1") == 0; }

// GoogleTest builds a new object for each test, so each has its own edition, an empty folder of
// its own and the same fixed date, and cannot see files another test wrote.
class CliSpeak : public ::testing::Test {
protected:
    CliSpeak() : edition_(TextFor) {
        // An array and not a pointer to a literal, because mkdtemp writes the name it made over
        // the X characters.
        char dir[] = "/tmp/dayleaf-speak-test-XXXXXX";
        dir_ = ::mkdtemp(dir);
        // Month, day, year. Today becomes the date of kShortDay; the tests with --from look for
        // the verse in the study cycle of today and would otherwise depend on when they are run.
        SetFixedLocalDate(GregorianDate{12, 19, 2027});
    }
    ~CliSpeak() override {
        // The date is held outside this object, so it has to be lifted here or the tests that
        // follow in the process would keep it.
        SetFixedLocalDate(std::nullopt);
        std::filesystem::remove_all(dir_);
    }
    // Seconds of the lesson of `day` spoken into a WAV file, with further arguments before it.
    std::optional<double> Spoken(const char* day, std::vector<std::string_view> extra = {}) {
        // The arguments are views, so this string must stay alive until the command has returned;
        // a temporary in the list below would leave a view to freed memory.
        const std::string wav = (dir_ / (std::string(day) + ".wav")).string();
        std::vector<std::string_view> args = {"--wav", wav};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(day);
        const CommandRun run = RunCommand(RunSpeakCommand, args);
        // A failed run does not end the helper: WavSeconds then reports the file it did not find,
        // and the caller gets an empty result.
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
    // The values are read through the optionals below, which is undefined when they are empty, so
    // the test has to stop here and not merely note a failure.
    ASSERT_TRUE(shortLesson && longLesson);
    EXPECT_GT(*shortLesson, 0.2);
    // Ten verses of fifteen words each: many times the one word.
    EXPECT_GT(*longLesson, 8 * *shortLesson) << *shortLesson << " s, " << *longLesson << " s";
    // A bound that does not hang on the short lesson: some 140 words in 20 seconds would be about
    // 420 a minute, faster than ordinary reading.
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
    // The rates stand at 400 to 90, about 4.4 to 1. Asking for 2.5 shows that the option reached
    // the engine without demanding that the sound shrink exactly in step.
    EXPECT_GT(*slow, 2.5 * *fast) << *slow << " s at 90, " << *fast << " s at 400";

    const std::string wav = (dir_ / "voice.wav").string();
    // The name has the form of a voice, so the command lets it through and the engine refuses it:
    // status 1, where a name turned down beforehand gives 2, as in Refusals.
    const CommandRun unknown =
        RunCommand(RunSpeakCommand, {"--voice", "nosuch", "--wav", wav, kShortDay});
    EXPECT_EQ(unknown.status, 1) << unknown.err;
    EXPECT_NE(unknown.err.find("espeak-ng failed"), std::string::npos) << unknown.err;
    // The counterpart: with a voice the engine has, the same option works, so the failure above
    // was due to the name.
    EXPECT_TRUE(Spoken(kShortDay, {"--voice", "en-us"}).has_value());
}

TEST_F(CliSpeak, Refusals) {
    // One output path for the whole table. No case may create it, so the check at the end of the
    // loop holds from the first row to the last.
    const std::string wav = (dir_ / "refused.wav").string();
    // Status 2 stands for arguments that cannot be used and for a missing engine, 3 for a day that
    // has no lesson. 2027 is no leap year, which makes its 29 February well formed and still not a
    // date.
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
        {"--sentences with a sound option",
         {"--sentences", "--wav", wav, kShortDay},
         nullptr,
         2,
         "takes no --wav"},
        {"--sentences with a value", {"--sentences=yes", kShortDay}, nullptr, 2, "--sentences"},
        {"a day without a lesson",
         {"--wav", wav, "2027-12-18"},
         nullptr,
         3,
         "no lesson for 2027-12-18"},
    };
    // Copied into a string because the pointer from getenv may not outlive a setenv. The test for
    // null comes first, as a string cannot be made from a null pointer.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Case& c : cases) {
        // The changed PATH lasts for the run alone and is put back before the checks, so a row
        // with null really sees the usual one.
        if (c.path) ::setenv("PATH", c.path, 1);
        const CommandRun run = RunCommand(RunSpeakCommand, c.args);
        ::setenv("PATH", oldPath.c_str(), 1);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.inMessage), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(wav)) << c.name;
    }
}

// Without --voice, a Spanish text is read with espeak-ng's Spanish voice, not the engine's
// English one; a voice asked for wins. A stand-in engine on PATH records what it was given.
TEST_F(CliSpeak, TheShownTextsLanguageChoosesTheVoice) {
    const std::filesystem::path engine = dir_ / "espeak-ng";
    const std::filesystem::path seen = dir_ / "args";
    {
        std::ofstream script(engine);
        // The arguments are written on one line, then standard input is read to its end: a script
        // that left early could break the pipe while the lesson is still being written. The inner
        // block closes the file before it is run, since Linux refuses to execute a file open for
        // writing.
        script << "#!/bin/sh\necho \"$@\" > '" << seen.string() << "'\ncat >/dev/null\n";
    }
    std::filesystem::permissions(engine, std::filesystem::perms::owner_all);
    const std::span<const TextEntry> before = InstalledTexts();  // long-lived entries, or none
    // The cases name a text by its place here, 0 for English and 1 for Spanish, so the order
    // matters. The array is local, which is why the earlier entries are installed again before the
    // test returns.
    const TextEntry texts[] = {
        {"web", "World English Bible", "English", "Public domain", "", {}, {}},
        {"rv1909", "Reina-Valera 1909", "Spanish", "Public domain", "", {}, {}}};
    InstallTexts(texts);
    struct Case {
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
        // EXPECT and not ASSERT, here and below: an early return would skip the lines after the
        // loop that restore PATH, the setting and the texts.
        EXPECT_EQ(run.status, 0) << run.err;
        // The script's > empties the file at each run, so the line read is that of this case and
        // not of an earlier one.
        std::ifstream in(seen);
        const std::string line((std::istreambuf_iterator<char>(in)), {});
        if (c.voiceArgs) {
            EXPECT_NE(line.find(c.voiceArgs), std::string::npos) << line;
        } else {
            // The blank after -v is part of what is looked for, so a longer word that merely
            // starts with -v does not count.
            EXPECT_EQ(line.find("-v "), std::string::npos) << line;
        }
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    gReader.settings.text = 0;
    InstallTexts(before.empty() ? std::span<const TextEntry>()
                                : std::span<const TextEntry>(before));
}

namespace {

// A small WAV file as the engine writes one: RIFF/WAVE, a PCM format chunk, 200 bytes of sound.
std::string FixtureWav() {
    // The shift binds tighter than the mask, so v >> 8 & 0xFF is the second byte. 200 becomes C8
    // 00 00 00. The braces make a string of these four characters, zeros included.
    const auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
                           static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 24)};
    };
    const auto le16 = [](uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    // Parentheses, because braces would make a string of two characters. At 2 bytes a frame this
    // is 100 frames.
    const std::string sound(200, '\x10');
    // In the order of the format chunk: PCM, one channel, frames a second, bytes a second, bytes a
    // frame, bits a sample. Together 16 bytes, the size written before them.
    std::string fmt = le16(1) + le16(1) + le32(22050) + le32(44100) + le16(2) + le16(16);
    // 12 bytes up to the format fields, 16 of fields, 8 for the data head and 200 of sound make
    // 236; with the 8 in front the file has 244, the number the messages in
    // WhatWasWrittenIsChecked quote.
    std::string body = "WAVEfmt " + le32(16) + fmt + "data" + le32(200) + sound;
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// A stand-in for espeak-ng: a shell script first on PATH, with $out the file after -w.
class StandInEngine {
public:
    // The folder may be there from an earlier row, which create_directories accepts, and the
    // script is then overwritten. The script walks its arguments to find the one after -w and
    // drains standard input before the body runs, so the body decides the exit status. The old
    // PATH stays behind the folder because the bodies need cat and head.
    StandInEngine(const std::filesystem::path& dir, const std::string& body) : dir_(dir / "bin") {
        std::filesystem::create_directories(dir_);
        {
            std::ofstream script(dir_ / "espeak-ng");
            script << "#!/bin/sh\nout=\nwhile [ $# -gt 0 ]; do [ \"$1\" = -w ] && out=$2; shift; "
                      "done\ncat >/dev/null\n"
                   << body << "\n";
        }
        std::filesystem::permissions(dir_ / "espeak-ng", std::filesystem::perms::owner_all);
        old_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (dir_.string() + ":" + old_).c_str(), 1);
    }
    ~StandInEngine() { ::setenv("PATH", old_.c_str(), 1); }
    // A copy would set PATH back when it is destroyed, while the first object still needs its
    // folder in front.
    StandInEngine(const StandInEngine&) = delete;
    StandInEngine& operator=(const StandInEngine&) = delete;

private:
    std::filesystem::path dir_;
    std::string old_;
};

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// What the engine made is checked, and where it goes: a WAV that is not whole is the engine's
// failure (1), an output that cannot be written or a sound that cannot be played is 4, and a
// failed run leaves the file that was there.
TEST_F(CliSpeak, WhatWasWrittenIsChecked) {
    const std::filesystem::path fixture = dir_ / "fixture.wav";
    {
        std::ofstream out(fixture, std::ios::binary);
        out << FixtureWav();
    }
    const std::string kept = (dir_ / "kept.wav").string();
    const std::string copies = "cat '" + fixture.string() + "' > \"$out\"";
    struct Case {
        const char* name;
        std::string engine;  // the stand-in's script; empty: the real espeak-ng
        std::vector<std::string> args;
        int status;
        const char* inMessage;
        // The default lets the rows that need no variables leave this out.
        std::vector<std::string_view> env = {};  // NAME=VALUE for the run
    } cases[] = {
        {"a whole WAV", copies, {"--wav", kept}, 0, ""},
        {"a folder that is not there",
         copies,
         {"--wav", "/nonexistent-dir/x.wav"},
         4,
         "cannot write /nonexistent-dir/x.wav: No such file or directory"},
        {"a full device", copies, {"--wav", "/dev/full"}, 4, "No space left on device"},
        {"a folder", copies, {"--wav", dir_.string()}, 4, "is a folder"},
        {"the engine cannot write its file",
         "echo \"Can't write to: '$out'\" >&2; rm -f \"$out\"",
         {"--wav", kept},
         1,
         "wrote no whole WAV file"},
        {"a WAV cut short",
         "head -c 100 '" + fixture.string() + "' > \"$out\"",
         {"--wav", kept},
         1,
         "the header gives 244 bytes, the file has 100"},
        {"a header without sound",
         "head -c 44 '" + fixture.string() + "' > \"$out\"",
         {"--wav", kept},
         1,
         "the header gives 244 bytes"},
        {"an engine that fails", "exit 3", {"--wav", kept}, 1, "espeak-ng failed with exit 3"},
        {"no sound device",
         "echo 'error: No such file or directory' >&2",
         {},
         4,
         "could not play the sound"},
        {"the real engine into a full device",
         "",
         {"--wav", "/dev/full"},
         4,
         "No space left on device"},
        {"the real engine without a sound device",
         "",
         {},
         4,
         "could not play the sound",
         {"PULSE_SERVER=unix:/nonexistent", "ALSA_CONFIG_PATH=/dev/null"}},
    };
    for (const Case& c : cases) {
        if (c.engine.empty() && !HaveEngine()) continue;
        std::optional<StandInEngine> engine;
        if (!c.engine.empty()) engine.emplace(dir_, c.engine);
        // An empty optional means that the variable was not set, which is not the same as set to
        // nothing; the loop after the run unsets those and gives the others their old value.
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        for (std::string_view e : c.env) {
            const std::string name(e.substr(0, e.find('=')));
            const char* old = std::getenv(name.c_str());
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), std::string(e.substr(e.find('=') + 1)).c_str(), 1);
        }
        {
            // Written anew for each row, because the successful one replaces it.
            std::ofstream out(kept, std::ios::binary);
            out << "what was there";
        }
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        args.push_back(kShortDay);
        const CommandRun run = RunCommand(RunSpeakCommand, args);
        for (const auto& [name, old] : saved) {
            if (old) {
                ::setenv(name.c_str(), old->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        // The row that succeeds has an empty text here, which find reports at position 0, so for
        // it this check always passes.
        EXPECT_NE(run.err.find(c.inMessage), std::string::npos) << c.name << ": " << run.err;
        // Also holds for rows that write elsewhere or play the sound: they must not touch this
        // file either.
        EXPECT_EQ(FileText(kept), c.status == 0 ? FixtureWav() : "what was there") << c.name;
        // No file of the run's own is left beside the output.
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << c.name << ": " << entry.path();
        }
    }
}

// An engine that does not finish is stopped after a time that grows with the lesson: eight
// seconds are too long for one word, and well within the time for ten verses.
TEST_F(CliSpeak, AnEngineThatHangsIsStopped) {
    using Clock = std::chrono::steady_clock;
    // With exec the sleep takes the place of the shell, so stopping the process that was started
    // stops the sleep too and leaves no child behind.
    StandInEngine engine(dir_, "exec sleep 8");
    const Clock::time_point start = Clock::now();
    const CommandRun shortRun = RunCommand(RunSpeakCommand, {kShortDay});
    // Less than the sleep itself, so the run was cut off and did not simply wait for the engine to
    // end.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(shortRun.status, 1) << shortRun.err;
    EXPECT_NE(shortRun.err.find("espeak-ng did not finish within"), std::string::npos)
        << shortRun.err;
    // Here the sleep ends by itself with status 0. The test therefore takes at least these eight
    // seconds.
    const CommandRun longRun = RunCommand(RunSpeakCommand, {kLongDay});
    EXPECT_EQ(longRun.status, 0) << longRun.err;
}

// --sentences prints what the reader would say, a sentence a line and an empty line for a rule,
// with no engine needed.
TEST_F(CliSpeak, SentencesPrintsWhatTheReaderSays) {
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);
    const CommandRun run = RunCommand(RunSpeakCommand, {"--sentences", kSentenceDay});
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared byte for byte: labels are gone, the quotation marks have turned from Windows-1252
    // into UTF-8, Mr. ends no sentence, and the verse in two paragraphs gives its sentences
    // without a gap.
    EXPECT_EQ(run.out,
              "Genesis 42\n"
              "Now Jacob saw.\n"
              "He said, \xE2\x80\x9C"
              "Behold!\xE2\x80\x9D\n"
              "Mr. Lot came.\n"
              "\n"
              "The first line.\n"
              "The second?\n"
              "Yes.\n");
    EXPECT_EQ(run.err, "");
}

// --from starts at a verse, read as Go to Verse reads references: the lesson that holds it is
// found in today's study cycle, and what comes before the verse is left out.
TEST_F(CliSpeak, FromAVerseOn) {
    struct Case {
        const char* name;
        std::vector<std::string_view> args;
        int status;
        const char* out;  // the sentences printed, or a part of the message
    } cases[] = {
        {"a verse",
         {"--sentences", "--from", "Genesis 50:2"},
         0,
         "Joseph commanded.\n\nForty days passed.\nThe Egyptians wept.\n"},
        {"an abbreviation, with =",
         {"--sentences", "--from=gen 50:3"},
         0,
         "Forty days passed.\nThe Egyptians wept.\n"},
        {"a whole chapter: from its heading",
         {"--sentences", "--from", "Genesis 50"},
         0,
         "Genesis 50\nJoseph wept.\nHe kissed him.\nJoseph commanded.\n\nForty days "
         "passed.\nThe Egyptians wept.\n"},
        {"the first verse",
         {"--sentences", "--from", "Genesis 50:1"},
         0,
         "Joseph wept.\nHe kissed him.\nJoseph commanded.\n\nForty days passed.\nThe "
         "Egyptians wept.\n"},
        {"a verse past the chapter's end", {"--sentences", "--from", "Genesis 50:9"}, 2, "50"},
        {"no book of that name", {"--sentences", "--from", "Hezekiah 1:1"}, 2, "Hezekiah"},
        {"an empty reference", {"--sentences", "--from="}, 2, "--from needs a verse"},
        {"a reference and a date",
         {"--sentences", "--from", "Genesis 50:2", kShortDay},
         2,
         "takes no date"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(RunSpeakCommand, c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        // For a success the column is the whole output and the error stream must be empty; for a
        // refusal it is a part of the message, and nothing may have been printed as a sentence.
        if (c.status == 0) {
            EXPECT_EQ(run.out, c.out) << c.name;
            EXPECT_EQ(run.err, "") << c.name;
        } else {
            EXPECT_NE(run.err.find(c.out), std::string::npos) << c.name << ": " << run.err;
            EXPECT_EQ(run.out, "") << c.name;
        }
    }
}

// Spoken, the engine is handed the same part of the lesson, and nothing before it.
TEST_F(CliSpeak, FromAVerseTheEngineReadsFromThere) {
    const std::filesystem::path bin = dir_ / "reads";
    const std::filesystem::path text = dir_ / "text";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin / "espeak-ng");
        // Keeps what arrives on standard input, the text the engine is told to say, and leaves the
        // arguments alone.
        script << "#!/bin/sh\ncat > '" << text.string() << "'\n";
    }
    std::filesystem::permissions(bin / "espeak-ng", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    const CommandRun run = RunCommand(RunSpeakCommand, {"--from", "Genesis 50:2"});
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string said = FileText(text);
    // Looks for sentences instead of comparing the whole text, so what stands between them is left
    // open. Verse 1 and the heading must be missing, though they belong to the same lesson.
    EXPECT_NE(said.find("Joseph commanded."), std::string::npos) << said;
    EXPECT_NE(said.find("The Egyptians wept."), std::string::npos) << said;
    EXPECT_EQ(said.find("Joseph wept."), std::string::npos) << said;
    EXPECT_EQ(said.find("Genesis 50"), std::string::npos) << said;
}
