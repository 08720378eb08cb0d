// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The bookmark list: the bookmarked lessons in the order added, kept in the registry value
// "Bookmarks" (16-bit little-endian lesson ids and a 0 entry), and its branch in the section index.
#pragma once
#ifndef DAYLEAF_SEES_BOOKMARKS
#error "bookmarks/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <vector>

#include "content/lesson_store.h"
#include "platform/checked_alloc.h"
#include "platform/types.h"

struct BookmarkList {
    CheckedPtr<uint8_t> entries;  // count lesson ids (16-bit LE), then a 0 entry; or none
    uint16_t count = 0;
    bool dontAskAgain = false;    // Cancel was answered: removals are no longer confirmed
    bool released = false;        // FreeBookmarks ran: a further SaveBookmarks writes nothing
    std::vector<LessonId> saved;  // the list as read or last saved, to tell this run's changes
};

extern BookmarkList gBookmarks;

inline constexpr char16_t kRemoveBookmarkText[] = u"Remove Bookmark?\n\nCancel - Don't ask again";
inline constexpr char16_t kBookmarkCaption[] = u"Bookmark";

// The entry at i < count.
LessonId BookmarkAt(const BookmarkList& list, uint16_t i);

// Replaces the list with the stored one. The stored value is read no further than its length:
// the list ends at its first 0 entry or where the value ends (an odd last byte is dropped).
void LoadBookmarks();
// Adds to and removes from "Bookmarks", as the value stands when the store saves, the lessons
// this run bookmarked or unbookmarked since the load (added ones at its end); every other entry
// stays as that value holds it. Writes nothing when the run changed nothing, nor after
// FreeBookmarks, so a second save cannot empty the stored list. True when it wrote.
bool SaveBookmarks();
void FreeBookmarks();

// Appends id unless it is 0 or already in the list; without memory nothing changes.
void AddBookmark(LessonId id);
// Drops every entry equal to id; the block keeps its size.
void RemoveBookmark(LessonId id);
// For the current lesson: adds it when not bookmarked; otherwise asks "Remove Bookmark?" (Yes
// removes, No keeps, Cancel removes and stops asking for the rest of the run).
void ToggleBookmark(bool bookmarked);
bool IsCurrentLessonBookmarked();

// The section index records with the "Bookmarks" branch in front: one lesson node for each
// bookmark that has a lesson node of its own in the records, labelled as that node. Gives
// `records` back unchanged when there are no bookmarks or no memory; gives the branch alone
// when there are no records. The records are read only as far as they are whole.
LessonText AddBookmarkBranch(LessonText records);
