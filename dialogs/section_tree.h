// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The drawn tree of the section index: section records laid out into wrapped lines, drawn with a
// mark before each node, scrolled by shown lines, hit-tested, opened and closed.
#pragma once
#ifndef DAYLEAF_SEES_DIALOGS
#error "dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <memory>
#include <vector>

#include "content/lesson_store.h"
#include "platform/surface.h"
#include "settings/settings_model.h"
#include "textview/lesson_view.h"

// Value bits of a section record.
inline constexpr uint16_t kNodeBranch = 0x8000;
inline constexpr uint16_t kNodeLesson = 0x4000;
inline constexpr uint16_t kNodeIdMask = 0x3FFF;
// Style bits that change at run time.
inline constexpr uint8_t kNodeShown = 0x80;
inline constexpr uint8_t kNodeOpen = 0x40;

inline constexpr int32_t kTreeIndentStep = 13;  // pixels per level; the mark sits in the step
inline constexpr int32_t kTreeMarkSize = 9;
inline constexpr uint16_t kTreeLineStep = 128;

// Status values.
inline constexpr int kTreeOk = 0;
inline constexpr int kTreeNoRecords = 2;
inline constexpr int kTreeNoTree = -1;
inline constexpr int kTreeNoMemory = -2;
inline constexpr int kTreeRefused = -4;

// HitTestTree: the point lies below the last line that fits.
inline constexpr int32_t NoHit = INT32_MIN;

// One laid-out line; a table ends with an all-zero entry (flags 0).
struct TreeLine {
    uint16_t start;   // offset of the first character in the record buffer
    uint16_t length;  // characters on the line
    uint16_t x;       // text's left edge: area left + indentation
    uint16_t width;   // measured width of the text
    uint16_t height;  // character height of the line's font
    uint16_t node;    // the record's value, the same on all lines of one record
    uint8_t flags;    // the record's style; kNodeShown and kNodeOpen change at run time
};

// The three node marks (9 x 9, one bit per pixel); a missing one is not drawn.
struct TreeMarks {
    const MonoBitmap* closed = nullptr;  // 201
    const MonoBitmap* open = nullptr;    // 202
    const MonoBitmap* lesson = nullptr;  // 203
};

struct SectionTree {
    std::unique_ptr<TreeLine[]> lines;  // capacity + 1 entries
    Surface* surface = nullptr;         // not owned: the dialog's surface
    LessonText records;                 // owned from the first layout on
    int32_t drawnLines = 0;             // lines drawn last: the page size
    FontChoice font;
    FontCache fontCache;
    ViewArea area;
    uint16_t topLine = 0;  // shown lines above the first line drawn
    uint16_t shownLines = 0;
    uint16_t lineCount = 0;
    uint16_t capacity = 0;
    uint16_t maxTopLine = 0;  // the largest top line that still fills the area
    TreeMarks marks;
    // The highlighted node by its record's place in tree order (stable across layouts), -1 for
    // none.
    int32_t highlight = -1;
};

// One {node, open bit} pair of SaveOpenNodes.
struct OpenNode {
    uint16_t node;
    uint16_t open;  // 0 or kNodeOpen
};

// Null without a surface. rect is left, top, right, bottom; n > 0 makes a line table of n + 1
// entries. The marks come from the program's bitmaps 201-203.
std::unique_ptr<SectionTree> CreateTree(Surface* surface, const Rect& rect,
                                        const FontChoice& choice, int32_t n);

// Lays out *records (pass &tree->records to lay out the tree's own records again). The tree
// adopts the records unless the result is kTreeNoRecords or kTreeRefused (empty list, a first
// record with style 0 or an empty label, or more than 65535 bytes); those leave them with the
// caller. kTreeNoMemory when the line table cannot grow.
int LayoutTree(SectionTree* tree, LessonText* records);

// New area size, then a new layout of the tree's records: shown and open bits start again from
// the record styles.
int SetTreeSize(SectionTree* tree, int32_t width, int32_t height);

// Releases the records, the table, the cached fonts and the tree (tree becomes null).
void DestroyTree(std::unique_ptr<SectionTree>& tree);

// Grows the table by kTreeLineStep lines; on failure entry i is zeroed and kTreeNoMemory
// returned.
int GrowTreeLines(SectionTree* tree, uint32_t i);

void ComputeTreeMaxTop(SectionTree* tree);

// Draws the shown lines from the top line down as far as whole lines fit.
void DrawTree(SectionTree* tree, bool erase);
void DrawNodeMark(SectionTree* tree, const TreeLine& line, int32_t y);

// A lesson node's LessonId (> 0), 0 for nothing, the result of ToggleBranch (< 0) for a branch,
// or NoHit below the last line that fits.
int32_t HitTestTree(SectionTree* tree, int32_t x, int32_t y);

// Opens or closes the node of line `line` (its first line or a continuation line): opening shows
// the direct children, closing hides the whole subtree. Redraws. Returns -(node & kNodeIdMask).
int32_t ToggleBranch(SectionTree* tree, uint32_t line);

// From `line`, in the direction of step (+1 or -1), shows the lines of that line's node; a
// branch whose line was hidden is shown closed.
void ShowNodeLines(SectionTree* tree, uint32_t line, int32_t step);

// Shows the first node of lesson id (not already shown), the node after it and its ancestors.
void RevealLesson(SectionTree* tree, LessonId id);

// Moves the top line by delta within 0 .. maxTopLine and redraws when it moved.
void ScrollTree(SectionTree* tree, int32_t delta);

// The shown nodes in line order with their open bits; empty when nothing is shown.
std::vector<OpenNode> SaveOpenNodes(const SectionTree* tree);
// Shows and opens the listed nodes again (never hides or closes).
void RestoreOpenNodes(SectionTree* tree, const std::vector<OpenNode>& saved);

// The first line of the node at place `place` in tree order, -1 when there is none.
int32_t NodeLineOfPlace(const SectionTree& tree, int32_t place);
// The place in tree order of the node that line i belongs to.
int32_t NodePlace(const SectionTree& tree, uint32_t line);
// The first line of the highlighted node, -1 for none.
int32_t HighlightLine(const SectionTree* tree);
// Highlights the node of line `line` and scrolls so that it is shown whole; no drawing.
void HighlightNode(SectionTree* tree, uint32_t line);
// Moves the top line, if needed, so that every line of the highlighted node is drawn.
void KeepHighlightShown(SectionTree* tree);
// Moves the highlight to the next (step +1) or previous (-1) shown node, scrolls it into view and
// redraws; false when there is none in that direction.
bool MoveHighlight(SectionTree* tree, int32_t step);
// Opens (open) or closes the highlighted branch when it is not so already; false otherwise.
bool OpenHighlight(SectionTree* tree, bool open);
// The highlighted node taken as a tap on it: a lesson's LessonId (> 0), the result of
// ToggleBranch for a branch, 0 for nothing.
int32_t ActivateHighlight(SectionTree* tree);

// Index of the first line of the node that line i belongs to.
uint32_t NodeFirstLine(const SectionTree& tree, uint32_t i);
