// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as section index records through the tree: layout at a size and metrics taken
// from the input, then drawing, taps, toggles, reveal, scrolling, and a save, resize and restore.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dialogs/section_tree.h"
#include "header_reader.h"
#include "platform/headless/recording_surface.h"

namespace {

constexpr size_t kHeader = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeaderReader in{data, size < kHeader ? size : kHeader};
    const int32_t width = in.Byte() * 2 - 4;  // some not positive
    const int32_t height = in.Byte() * 2;
    const int32_t charWidth = in.Byte() % 24;  // 0 included
    const int32_t charHeight = in.Byte() % 40;
    FontChoice choice;
    choice.fontSize = in.Byte() % 48;
    const LessonId reveal = in.U16();
    const uint16_t tapX = in.U16() % 600;
    const uint16_t tapY = in.U16() % 600;
    const int32_t newWidth = in.Byte();

    RecordingSurface surface([&](const FakeFontRequest& request) {
        FakeFontMetrics m =
            FakeFontMetrics::Uniform(charHeight + request.pixelHeight % 7, charWidth);
        m.otherWidth = charWidth;
        return m;
    });
    auto tree = CreateTree(&surface, {0, 0, width, height}, choice, in.Byte() % 3);
    const size_t body = size - in.pos;
    LessonText records;
    records.size = static_cast<uint32_t>(body);
    records.bytes = std::make_unique<uint8_t[]>(body ? body : 1);
    if (body) std::memcpy(records.bytes.get(), data + in.pos, body);

    LayoutTree(tree.get(), &records);
    RevealLesson(tree.get(), reveal);
    DrawTree(tree.get(), true);
    HitTestTree(tree.get(), tapX, tapY);
    for (uint32_t i = 0; i < tree->lineCount && i < 64; i += 3) ToggleBranch(tree.get(), i);
    ScrollTree(tree.get(), 5);
    HitTestTree(tree.get(), tapX / 2, tapY / 2);
    const std::vector<OpenNode> saved = SaveOpenNodes(tree.get());
    SetTreeSize(tree.get(), newWidth, height);
    RestoreOpenNodes(tree.get(), saved);
    ScrollTree(tree.get(), -3);
    DrawTree(tree.get(), true);
    DestroyTree(tree);
    return 0;
}
