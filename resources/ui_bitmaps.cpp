// The node marks of the section tree (9 x 9, one bit per pixel) and the marks loaded from them.
#include "resources/ui_bitmaps.h"

#include <array>
#include <optional>

namespace {

// Header {width, height} (16 bits each, little-endian), then 9 rows of 2 bytes.
constexpr uint8_t kTreeClosed[] = {
    9, 0, 9, 0,
    0xFF, 0x80,  // #########
    0x80, 0x80,  // #.......#
    0x88, 0x80,  // #...#...#
    0x88, 0x80,  // #...#...#
    0xBE, 0x80,  // #.#####.#
    0x88, 0x80,  // #...#...#
    0x88, 0x80,  // #...#...#
    0x80, 0x80,  // #.......#
    0xFF, 0x80,  // #########
};

// Nine pixels need two bytes per row: the first byte holds the left eight, the high bit of the
// second the ninth. So 0xBE, 0x80 reads #.#####.#.
constexpr uint8_t kTreeOpen[] = {
    9, 0, 9, 0,
    0xFF, 0x80,  // #########
    0x80, 0x80,  // #.......#
    0x80, 0x80,  // #.......#
    0x80, 0x80,  // #.......#
    0xBE, 0x80,  // #.#####.#
    0x80, 0x80,  // #.......#
    0x80, 0x80,  // #.......#
    0x80, 0x80,  // #.......#
    0xFF, 0x80,  // #########
};

constexpr uint8_t kTreeLesson[] = {
    9, 0, 9, 0,
    0xFC, 0x00,  // ######...
    0x86, 0x00,  // #....##..
    0x85, 0x00,  // #....#.#.
    0x87, 0x80,  // #....####
    0xBC, 0x80,  // #.####..#
    0x80, 0x80,  // #.......#
    0xBE, 0x80,  // #.#####.#
    0x80, 0x80,  // #.......#
    0xFF, 0x80,  // #########
};

constexpr ResourceEntry kUiResources[] = {
    {ResourceType::Bitmap, kBitmapTreeClosed, kTreeClosed, sizeof kTreeClosed},
    {ResourceType::Bitmap, kBitmapTreeOpen, kTreeOpen, sizeof kTreeOpen},
    {ResourceType::Bitmap, kBitmapTreeLesson, kTreeLesson, sizeof kTreeLesson},
};

// The id at position i belongs to slot i of gTreeMarks, so the two arrays must keep the same order
// and length.
constexpr uint16_t kTreeMarkIds[3] = {kBitmapTreeClosed, kBitmapTreeOpen, kBitmapTreeLesson};
std::array<std::optional<MonoBitmap>, 3> gTreeMarks;

}  // namespace

bool DecodeMonoBitmap(const ResourceBlock& block, MonoBitmap* out) {
    if (!block.bytes || block.size < 4) return false;
    const int32_t width = block.bytes[0] | block.bytes[1] << 8;
    const int32_t height = block.bytes[2] | block.bytes[3] << 8;
    // Rounds up to whole bytes: a width of 9 gives (9 + 7) / 8 = 2, so nine rows take 18 bytes
    // after the header.
    const int32_t stride = (width + 7) / 8;
    if (width == 0 || height == 0) return false;
    // The first check made sure of 4 bytes, so the subtraction cannot go below zero. Bytes left
    // over after the rows are accepted.
    if (static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > block.size - 4) {
        return false;
    }
    *out = MonoBitmap{width, height, stride, block.bytes + 4};
    return true;
}

void AddUiResources() {
    for (const ResourceEntry& e : kUiResources) {
        ResourceBlock found;
        // Comparing the address of the bytes tells this table's own entry from another resource
        // with the same number. One match is enough, since the entries are added together.
        if (FindResource(e.type, e.number, &found) && found.bytes == e.bytes) return;
    }
    AddResourceTable(kUiResources);
}

void LoadTreeBitmaps() {
    for (size_t i = 0; i < gTreeMarks.size(); ++i) {
        ResourceBlock block;
        MonoBitmap bitmap;
        if (FindResource(ResourceType::Bitmap, kTreeMarkIds[i], &block) &&
            DecodeMonoBitmap(block, &bitmap)) {
            gTreeMarks[i] = bitmap;
        } else {
            // Empties the slot, so that loading again cannot leave a mark from an earlier load.
            gTreeMarks[i].reset();
        }
    }
}

void ReleaseTreeBitmaps() {
    for (std::optional<MonoBitmap>& mark : gTreeMarks) mark.reset();
}

const MonoBitmap* TreeMarkBitmap(uint16_t id) {
    for (size_t i = 0; i < gTreeMarks.size(); ++i) {
        // The pointer leads into gTreeMarks, so it must not be used after ReleaseTreeBitmaps or
        // across another load.
        if (kTreeMarkIds[i] == id && gTreeMarks[i]) return &*gTreeMarks[i];
    }
    return nullptr;
}
