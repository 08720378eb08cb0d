// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// ResetReaderState against a fresh start: each piece of process-wide state is changed on its
// own, the reader reset, and everything compared with what the process held before main.
#include "state/reader_state.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/app_loop.h"
#include "platform/checked_alloc.h"
#include "platform/clock.h"
#include "platform/headless/memory_registry.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "resources/texts.h"
#include "resources/ui_bitmaps.h"
#include "settings/theme.h"

namespace {

// Compares snapshots of the reader's process-wide state. Look copies what can be seen of that
// state into a Seen, kFresh is such a copy made at static initialisation, and the table test
// changes one piece, resets, and expects a new copy equal to kFresh. The fixtures here are there
// to be installed as one of those changes. Since the state is global, a row resets before its
// change as well as after it. The last test covers what a reset must leave alone.
constexpr uint8_t kFixtureBytes[] = {1, 2, 3};
constexpr ResourceEntry kFixtureTable[] = {
    {ResourceType::RcData, 4321, kFixtureBytes, sizeof kFixtureBytes}};
// One empty entry is enough: Seen compares the address and the length of the installed texts, not
// what they say.
const TextEntry kFixtureTexts[1] = {};

// What can be seen of the state ResetReaderState is to put back.
struct Seen {
    Palette palette;
    const TextEntry* texts = nullptr;
    size_t textCount = 0;
    // Whether a lookup of RcData 4321 succeeds, the id in kFixtureTable, so it tells whether that
    // table is registered.
    bool fixtureTable = false;
    bool treeMark = false;
    SettingsLoadState loadState = SettingsLoadState::NotLoaded;
    std::array<int32_t, kMaxSettingRows> asLoaded{};
    std::u16string faceAsLoaded, voiceAsLoaded;
    std::string searchAsLoaded;
    bool askingAfterFailedSave = false;
    // Whether the local clock supplies a Unix time. The two clock rows of the test show through
    // this flag alone, so both setters have to turn it off.
    bool clockFromSystem = false;
    PlatformHooks hooks;
    PlatformServices services;
    EditionKind edition = EditionKind::Regular;
    bool quitRequested = false;
    // A running count, not memory held: the row that changes it frees its block at once, and the
    // count still differs.
    int allocCalls = 0;

    // A field added to Seen has to be added here as well, or a change to it passes unseen. Hooks
    // and services are compared member by member, so the same goes for a new hook or service.
    friend bool operator==(const Seen& a, const Seen& b) {
        return a.palette == b.palette && a.texts == b.texts && a.textCount == b.textCount &&
               a.fixtureTable == b.fixtureTable && a.treeMark == b.treeMark &&
               a.loadState == b.loadState && a.asLoaded == b.asLoaded &&
               a.faceAsLoaded == b.faceAsLoaded && a.voiceAsLoaded == b.voiceAsLoaded &&
               a.searchAsLoaded == b.searchAsLoaded &&
               a.askingAfterFailedSave == b.askingAfterFailedSave &&
               a.clockFromSystem == b.clockFromSystem && a.hooks.quit == b.hooks.quit &&
               a.hooks.outOfMemory == b.hooks.outOfMemory &&
               a.hooks.speechDone == b.hooks.speechDone &&
               a.hooks.readMarksChanged == b.hooks.readMarksChanged &&
               a.services.registry == b.services.registry &&
               a.services.messageBoxes == b.services.messageBoxes &&
               a.services.clipboard == b.services.clipboard &&
               a.services.shellOpen == b.services.shellOpen &&
               a.services.speech == b.services.speech && a.edition == b.edition &&
               a.quitRequested == b.quitRequested && a.allocCalls == b.allocCalls;
    }
};

Seen Look() {
    Seen s;
    s.palette = gPalette;
    s.texts = InstalledTexts().data();
    s.textCount = InstalledTexts().size();
    // Filled by the lookup and then dropped; the snapshot needs only the answer whether the entry
    // was found.
    ResourceBlock block;
    s.fixtureTable = FindResource(ResourceType::RcData, 4321, &block);
    s.treeMark = TreeMarkBitmap(kBitmapTreeClosed) != nullptr;
    s.loadState = gReader.load.state;
    s.asLoaded = gReader.load.numbers;
    s.faceAsLoaded = gReader.load.face;
    s.voiceAsLoaded = gReader.load.voice;
    s.searchAsLoaded = gReader.load.search;
    s.askingAfterFailedSave = gReader.load.askingAfterFailedSave;
    s.clockFromSystem = ReadLocalClock().unixMs.has_value();
    s.hooks = gPlatform.hooks;
    s.services = gPlatform.services;
    s.edition = gReader.edition;
    s.quitRequested = QuitRequested();
    s.allocCalls = CheckedAllocCalls();
    return s;
}

// Taken during static initialisation, before any test has touched anything.
const Seen kFresh = Look();

// These handlers do nothing because they are not meant to be called: the snapshot compares their
// addresses.
void QuitHook(int) {}
void OutOfMemoryHook() {}
void SpeechDoneHook(bool) {}
void ReadMarksHook() {}

TEST(ReaderStateReset, EachPieceChangedComesBackAsAtAFreshStart) {
    // With the variable set, the fresh snapshot would already lack a system clock, and the rows
    // for a fixed date and a running test clock could not be told from a fresh start.
    ASSERT_TRUE(kFresh.clockFromSystem) << "DAYLEAF_TODAY must be unset for this test";
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the palette", [] { ApplyTheme(Theme::Dark, false); }},
        {"the installed texts", [] { InstallTexts(kFixtureTexts); }},
        {"a resource table", [] { AddResourceTable(kFixtureTable); }},
        {"the tree marks",
         [] {
             AddUiResources();
             LoadTreeBitmaps();
         }},
        {"a number as loaded", [] { gReader.load.numbers[3] = 17; }},
        {"the face as loaded", [] { gReader.load.face = u"Serif"; }},
        {"the voice as loaded", [] { gReader.load.voice = u"slt"; }},
        {"the search as loaded", [] { gReader.load.search = "light"; }},
        {"a failed save's box up", [] { gReader.load.askingAfterFailedSave = true; }},
        {"a fixed date",
         [] {
             SetFixedLocalDate(GregorianDate{12, 18, 2026});
         }},
        {"a running test clock",
         [] {
             SetLocalClockStart(LocalTime{GregorianDate{3, 1, 2027}, 3'600'000});
         }},
        {"the quit handler", [] { InstallQuitHandler(&QuitHook); }},
        {"the out-of-memory handler", [] { InstallOutOfMemoryHandler(&OutOfMemoryHook); }},
        {"the speech-done handler", [] { SetSpeechDoneHandler(&SpeechDoneHook); }},
        {"the read-marks hook", [] { gPlatform.hooks.readMarksChanged = &ReadMarksHook; }},
        {"the edition's kind", [] { gReader.edition = EditionKind::Complete; }},
        {"a quit request", [] { PostQuitRequest(2); }},
        {"an allocation counted", [] { std::free(CheckedAlloc(4)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps a row from inheriting what an earlier row, or another test in the same process,
        // has left behind.
        ResetReaderState();
        c.change();
        // Checks the row itself. A change that Seen does not capture would let the comparison
        // after the reset pass without proving anything.
        ASSERT_FALSE(Look() == kFresh) << "the change shows nowhere";
        ResetReaderState();
        EXPECT_TRUE(Look() == kFresh);
    }
}

// The installed services are the program's, not the reader's: a reset leaves them.
TEST(ReaderStateReset, TheInstalledServicesStay) {
    // Put in place before the reset, so that there is an installed service which the reset could
    // wrongly take out.
    ScopedService<MemoryRegistry> registry;
    const PlatformServices before = gPlatform.services;
    ResetReaderState();
    EXPECT_EQ(gPlatform.services.registry, before.registry);
    // Compared with the object too, since the check against the earlier pointer would also hold if
    // nothing had been installed.
    EXPECT_EQ(InstalledRegistry(), &registry.service);
}

}  // namespace
