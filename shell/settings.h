// The settings kept between runs: the font choice, the last search text, the option word and
// the read-only device options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

struct FontChoice {
    char16_t fontName[32] = {};  // at most 31 characters, terminated; empty: default face
    int32_t fontSize = 0;        // font height; 0: the layout's default
    int32_t fontAsciiBase = 97;  // first sample character of the font dialog
};

// Bits and fields of the option word "Flags"; bits not named here are kept as they are.
inline constexpr uint32_t FlagChosenDay = 0x00000004;
inline constexpr uint32_t FlagMatchCase = 0x00000020;
inline constexpr uint32_t FlagScrollBar = 0x000000C0;   // either bit
inline constexpr uint32_t PageStepModeMask = 0x00700000;
inline constexpr int PageStepModeShift = 20;
inline constexpr uint32_t TapStepModeMask = 0x07000000;
inline constexpr int TapStepModeShift = 24;
inline constexpr uint32_t FlagTapVertical = 0x10000000;
inline constexpr uint32_t FlagTapScroll = 0x80000000;
inline constexpr uint32_t kDefaultFlags = 0xD1140040;

inline constexpr int kSearchStringBytes = 34;  // up to 33 bytes and a terminating 0

struct Settings {
    FontChoice font;
    uint8_t searchString[kSearchStringBytes] = {};
    uint32_t flags = kDefaultFlags;
};

// The ranges stored numbers are brought into where they are read: a font height of up to 200
// pixels either way (negative: the height of the letters rather than of the line; its large
// style, 5/4 of it, still fits an ordinary window's page), 26 sample letters that stay 16-bit
// units, a margin in pixels that leaves a text area in a 240 by 268 window.
inline constexpr int32_t kMaxFontSize = 200;
inline constexpr int32_t kMaxFontAsciiBase = 0xFFFF - 25;
inline constexpr int32_t kMaxSurroundingGutter = 48;

// Read once at start-up, never written.
struct DeviceOptions {
    int32_t ignoreActivate = 0;
    int32_t fullScreen = 0;
    int32_t allowSipInHebrewSearch = 1;
    int32_t menuBarOnBottom = 0;
    int32_t surroundingGutter = 0;  // pixels of empty margin around the text area
};

extern Settings gSettings;
extern DeviceOptions gDeviceOptions;

// The keys under the current user.
inline constexpr std::string_view SettingsKey = "Quillmark\\Dayleaf-English";
inline constexpr std::string_view DeviceKey = "software\\Quillmark";

// --- Typed access to the registry. Each call opens and closes its key. A missing key, a missing
// value or a failed read gives the default; nothing is reported.

// A REG_DWORD of 4 bytes as it is (a REG_DWORD of another size cannot be read); a value of any
// other type as the digits it holds in UTF-16 units (each unit adds unit - 48 to ten times the
// value, up to the first 0 unit or the end of the data; nothing is checked).
int32_t ReadSettingNumber(std::string_view name, int32_t fallback);
int32_t ReadDeviceOption(std::string_view name, int32_t fallback);

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using CheckedPtr = std::unique_ptr<T[], FreeBlock>;  // a block from CheckedAlloc

// Text and bytes are read whatever the stored type: a value's bytes are its UTF-16 units or its
// bytes as they are (a REG_DWORD's 4 bytes little-endian).

// A terminated copy of the units (it ends at its first 0 unit or where the data ends), or null.
CheckedPtr<char16_t> ReadSettingText(std::string_view name);

struct SettingBytes {
    CheckedPtr<uint8_t> bytes;
    uint32_t size = 0;
    explicit operator bool() const { return bytes != nullptr; }
};
// The value's bytes, or no bytes.
SettingBytes ReadSettingBytes(std::string_view name);
// The value's bytes with their count in *length; else `fallback` and *length untouched.
CheckedPtr<uint8_t> ReadSettingBlob(std::string_view name, CheckedPtr<uint8_t> fallback,
                                    uint32_t* length);

// Each creates SettingsKey when missing and gives true when the value was set.
bool WriteSettingNumber(std::string_view name, int32_t value);           // REG_DWORD
bool WriteSettingText(std::string_view name, std::u16string_view text);  // REG_SZ, terminated
bool WriteSettingBytes(std::string_view name, const uint8_t* text);  // REG_BINARY, 0 included
bool WriteSettingBlob(std::string_view name, const uint8_t* bytes, uint32_t length);

// The five device options, read in their order into gDeviceOptions (the margin within its
// range). Never written.
void LoadDeviceOptions();

// Start-up: writes "Program Path", then fills gSettings, gCurrentDay (day, Hebrew date, title,
// lesson, start line), the tree bitmaps and the bookmarks. Numbers are brought into their
// ranges; a stored day outside the calendar's days reads as no day.
void LoadSettings();
// Shutdown: writes the settings and the bookmarks, releases the view, the tree bitmaps and the
// bookmarks, and posts the quit request (0). Nothing is written unless LoadSettings ran to its
// end without running out of memory, so defaults never replace stored values; nor is a value
// the load found but could not take as stored (unreadable, out of range) while the run keeps
// what the load gave in its place. When the store cannot keep the writes, a box (caption
// "Dayleaf") names the file and the reason and asks whether to try again; the file stays as it
// was. Safe to run twice.
void SaveSettings();

// Whether LoadSettings has finished without an out-of-memory stop during it.
bool SettingsLoaded();
// Forgets the load (tests and the terminal companion start again from nothing).
void ResetSettingsState();

// Allocates with malloc (release with std::free or FreeBlock). When that fails: the box "There
// is not enough memory, aborting" (caption "Error", stop icon, no owner), then SaveSettings;
// gives null, and the posted quit request ends the program.
void* CheckedAlloc(size_t size);
template <class T>
CheckedPtr<T> CheckedAllocArray(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) count = SIZE_MAX / sizeof(T);
    return CheckedPtr<T>(static_cast<T*>(CheckedAlloc(count * sizeof(T))));
}

// Tests: the n-th CheckedAlloc from now fails (1: the next one); 0 fails none.
void FailCheckedAllocAt(int n);
// Calls of CheckedAlloc since the start (tests count the calls of an operation).
int CheckedAllocCalls();
