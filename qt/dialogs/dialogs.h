// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The program's modal dialogs: calendar, section index, font choice, search, About, and the
// update check. Each Show* call runs its own loop and returns when the dialog has closed.
#pragma once
#ifndef DAYLEAF_SEES_QT_DIALOGS
#error "qt/dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <functional>
#include <string_view>

#include "platform/types.h"

class QString;
class QWidget;
class QDialog;
class QScrollArea;
struct FontChoice;
struct CycleVerses;
struct VerseRange;

// The Hebrew calendar. initialDay 0 means today. Returns the tapped day, or 0 after OK or
// Cancel (the caller then changes nothing).
FixedDay ShowCalendar(QWidget* owner, FixedDay initialDay);

// "Catch Up": the days behind of today's cycle, each to read or skip, and the day the chosen pace
// catches up on. Returns the day of the row chosen with Return or a double click, or 0.
FixedDay ShowCatchUp(QWidget* owner);

// "Year at a Glance": today's study cycle as a grid of days coloured by how each stands, with
// the cycle's figures, its streaks and each month's days read.
void ShowYearView(QWidget* owner);

// "Choose Section". Returns the tapped lesson's id, `current` after OK, or 0 after Cancel.
// The tree is drawn in the faces of *choice (read only).
LessonId ShowSectionIndex(QWidget* owner, LessonId current, const FontChoice* choice);

// How a dialog was closed.
enum class DialogEnd { Ok, Cancel };

// "Choose Font". After Ok *choice may have changed; after Cancel it is unchanged, except a base
// of 0, which becomes 97 as the dialog opens.
DialogEnd ShowFontDialog(QWidget* owner, FontChoice* choice);

// The search dialog: edits the search text and the match-case choice in gReader.settings and
// runs the search from there.
DialogEnd ShowSearchDialog(QWidget* owner);

// "Preferences": the theme, the reading column and the text of gReader.settings. Each change is
// made at once and then reported to apply; Cancel (or Escape) puts the values back and reports
// again. When the day begins and its place are stored with OK only. The study progress group
// (the automatic read rule, "Remind me at HH:MM") is taken at OK, the reminder's timer written
// or removed then (a failure is shown). Returns 1 after OK, 2 after Cancel.
int ShowPreferences(QWidget* owner, const std::function<void()>& apply);

enum class NoteDialogResult { Cancelled, Saved, Deleted };
// The editor of a note on the verses `reference` ("Genesis 1:1–3"): several lines of *text,
// OK and Cancel, and Delete for a note that exists. *text holds what was typed after Saved.
NoteDialogResult ShowNoteDialog(QWidget* owner, const QString& reference, QString* text,
                                bool existing);

// "Go to Verse": a reference field. Returns true with *chosen set after OK on a reference that
// a lesson of `cycle` holds; what cannot be read is said under the field, which stays open.
bool ShowGoToVerse(QWidget* owner, const CycleVerses& cycle, VerseRange* chosen);

// The About box.
void ShowAbout(QWidget* owner);

// Opens the maker's update page for this build in the desktop's browser. Shows nothing itself.
void CheckForUpdates(QWidget* owner);

// Hands an address to the desktop shell; nothing is reported either way.
void OpenUrl(QWidget* owner, std::u16string_view address);

// The common set-up of the full-screen dialogs: sized to the main window (the dialog's
// parent), or to the whole screen when the device option "FullScreen" is set.
void PrepareDialog(QDialog* dialog);

// Keeps a dialog inside the available area of the screen it opens on: no larger than that area
// (its contents scroll where they must) and placed with its frame on it.
void FitToScreen(QDialog* dialog);
// Fits every dialog, message boxes too, as it shows (an application-wide filter; once).
void KeepDialogsOnScreen();
// A frameless scroll area holding a dialog's contents: as large as they are where the screen
// has room, down to a few lines where it has not. The buttons stay outside it, always seen.
QScrollArea* ScrollingContents(QWidget* parent, QWidget* contents);
