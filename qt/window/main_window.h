// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The main window: the process-wide window record, the window itself (a widget whose drawing
// surface is an image, with the bar of the "Go" menu and the seven buttons, and the vertical
// scroll bar), what it does with each event, and the start-up and shutdown of the program.
#pragma once
#ifndef DAYLEAF_SEES_QT_WINDOW
#error "qt/window/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "notes/notes.h"
#include "platform/window_host.h"
#include "qt/platform/qt_surface.h"
#include "settings/theme.h"
#include "shell/commands.h"
#include "shell/zoom.h"
#include "state/reader_state.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QScrollBar;
class QTimer;
class QToolBar;
class InstanceServer;
class SyncWatch;
class MediaPlayer;
enum class InstanceRequest : uint8_t;
class PortalLook;
class DayleafWindow;

class DayleafWindow final : public QWidget, public WindowHost, public DesktopWindow {
    Q_OBJECT
public:
    DayleafWindow();
    ~DayleafWindow() override;

    // WindowHost
    ClientSize GetClientSize() const override;
    Surface* GetSurface() override;
    Surface* BeginPaint() override;
    void EndPaint() override;
    void Invalidate(Background background) override;
    void UpdateNow() override;
    void ShowScrollBar(bool show) override;
    bool ScrollBarShown() const override;
    int32_t SetScrollInfo(const ScrollBarInfo& info, bool redraw) override;
    ScrollBarInfo GetScrollInfo() const override;
    void RequestDestroy() override;

    // Runs the command's row of the window's table: true when the id has one.
    bool HandleCommand(uint16_t id);
    // Whether the table has a row for the id.
    static bool AnswersCommand(uint16_t id);
    // The key table and the shortcut combinations: true when the key was handled.
    bool HandleKey(int vk, bool ctrl, bool alt, bool shift);
    // A request of the vertical scroll bar.
    void HandleScroll(ScrollCode code, int32_t thumb);
    // Sets the check mark of "&Bookmark" for the current lesson.
    void UpdateBookmarkCheck();
    // Sets the check mark of "&Mark as Read" for the current day and redraws the date bar.
    void ShowReadMarks();
    // Runs the read rule on what the window shows now.
    void WatchReading();
    // "&Read Aloud": checked while reading, disabled with the reason as its tooltip when nothing
    // can be read aloud.
    void UpdateReadAloudItem();
    // Only the check mark, without asking the engine (after every move to a day).
    void UpdateReadAloudCheck();
    // The speech engine has said a piece (said false: it failed, which is shown).
    void OnSpeechDone(bool said);
    // Shows what a merge with the sync folder brought: the marks, the date bar, the bookmark
    // check, the highlights and note marks.
    void ShowSyncedState();
    SyncWatch* Sync() const { return sync_; }
    // Another start's request: today when the main window is active, nothing while one of its
    // dialogs is, else the window comes to the front.
    void HandleInstanceRequest(InstanceRequest request);

    // Follows the clock from now on: the day is checked at each change of date, when the window
    // is activated and after the machine wakes.
    void WatchTheClock();

    // Colours the window, its bar and the dialogs in the chosen theme and repaints them all.
    // "System" takes the desktop's colour scheme and contrast as they are now.
    void ShowTheme();
    // What the desktop asks for now: the portal's word, else its palette.
    DesktopLook LookOfDesktop() const;
    const QPalette& DesktopPalette() const;

    // Decodes the icon's pictures once, at the loop's next turn (called after the first frame),
    // and then starts listening for the machine's wake on the system bus.
    void ScheduleIcon();

    // Gives back the surface, removes the bar and saves the settings; later calls do nothing. The
    // widget itself stays until it is deleted.
    void Destroy();
    bool Destroyed() const { return destroyed_; }

    QMenu* GoMenu() const { return menu_; }
    QMenu* ViewMenu() const { return viewMenu_; }
    // The item of the command in the Go or the View menu (a theme or text radio item too).
    QAction* CommandAction(uint16_t id) const;
    // Whether F11 put the window full screen for reading (not the stored device option).
    bool ReadingFullScreen() const { return readingFullScreen_; }
    // The View menu's checks and radio marks as the settings and the window stand.
    void UpdateViewItems();
    QScrollBar* ScrollBar() const { return scroll_; }
    QToolBar* Bar() const { return bar_; }  // carries the menu and the buttons
    QtSurface& Picture() { return surface_; }
    // The reading's player on the session bus, once offered (after the first frame); null
    // without a bus.
    MediaPlayer* Media() const { return media_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void OnPrepareForSleep(bool sleeping);

private:
    // One row of the command table; the handler runs with the window that got the command.
    // A row may answer a run of ids from its own on (the radio items); the handler finds the
    // one sent, less the row's, in commandOffset_.
    struct CommandRow {
        uint16_t id;
        void (*run)(DayleafWindow& window);
        uint16_t span = 1;
    };
    static std::span<const CommandRow> Commands();
    // The font dialog; a chosen font is laid out at once.
    void ChooseFont();
    // Zooms unless the window gave its surface back.
    void Zoom(ZoomStep step);
    // The Preferences dialog, applying each change as it is made.
    void ChoosePreferences();

    void CreateBar();
    // Shows the theme anew at the loop's next turn, once however many changes came.
    void FollowDesktop();
    // The View menu, put into the menu bar after Go.
    void CreateViewMenu(QMenuBar& bar, bool bottom);
    void ChooseTheme(int index);
    void ChooseText(int index);
    // offset 0: no text beside the main one; else the built text offset - 1.
    void ChooseParallel(int offset);
    // The Parallel Text radios, and why two columns are not shown when they are not.
    void UpdateParallelItems();
    // F11: full screen for reading, with the menu and bar hidden after a moment without the
    // pointer, or back to the window as it was; the line at the top stays at the top.
    void ToggleFullScreen();
    // Shows the bar over the top of the page (while reading full screen) and hides it again
    // once the pointer has rested a moment.
    void RevealBar();
    void HideBarWhenIdle();
    // Starts or stops reading aloud; a start that cannot be is told in a message.
    void ToggleReadAloud();
    // The normal client area and the maximised state as they are.
    WindowPlacement PlacementNow() const;
    // Sets the day timer to the next change of date (none while the date is fixed).
    void ScheduleDayChange();
    // Goes to the new day when the clock has moved on, then sets the timer again.
    void CheckTheDay();
    // Asks logind for its wake signal; connecting to the system bus waits on it, so this comes
    // after the first frame.
    void WatchForWake();
    void PlaceChildren();
    // Draws the view with its selection, scrolled to show the end last extended when `follow`.
    void ShowSelection(bool follow);
    // True on the text area (its margins too), not on the date bar.
    bool OnText(QPoint p) const;

public:
    // Notes and highlights on verses of the shown lesson, each saved at once.
    void AddNoteOn(const VerseRange& verses);
    void HighlightVerses(const VerseRange& verses, HighlightColour colour);
    // Opens the note (or, of several, the one picked) on the verse at text offset `offset`;
    // false when the verse has none.
    bool OpenNoteAt(uint32_t offset, QPoint at);
    void OpenNote(const std::string& id);
    // Goes to the lesson of the note's first verse, with that verse at the top and selected.
    void GoToNote(const std::string& id);

private:
    // The Highlight submenu of the text menu: the four colours and Clear.
    void AddHighlightMenu(QMenu& menu, bool haveVerses, const VerseRange& verses);
    // Redraws after the notes changed.
    void ShowNotesChanged();
    QRect ClientRect() const;

    QtSurface surface_;
    QScrollBar* scroll_ = nullptr;
    QToolBar* bar_ = nullptr;
    QMenu* menu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QActionGroup* themes_ = nullptr;
    QActionGroup* texts_ = nullptr;
    QActionGroup* parallels_ = nullptr;
    QAction* parallelMenu_ = nullptr;  // the Parallel Text submenu's item
    QAction* fullScreen_ = nullptr;
    int commandOffset_ = 0;
    bool readingFullScreen_ = false;
    bool maximizedBeforeFullScreen_ = false;
    QTimer* barTimer_ = nullptr;  // hides the bar while reading full screen
    // Resizes until then keep the line at the top (the change to or from full screen).
    qint64 keepPlaceUntil_ = 0;
    QAction* bookmark_ = nullptr;
    QAction* readAloud_ = nullptr;
    QAction* pauseReading_ = nullptr;
    std::vector<QAction*> readingItems_;  // shown only while reading
    bool awaitingSpeech_ = false;         // a check for the engine's answer is due
    QTimer* dayTimer_ = nullptr;
    QAction* markRead_ = nullptr;
    QTimer* readTimer_ = nullptr;  // the read rule's next look
    PortalLook* look_ = nullptr;
    SyncWatch* sync_ = nullptr;
    MediaPlayer* media_ = nullptr;
    bool themePending_ = false;
    mutable QPalette desktop_;  // the desktop's own palette, when desktopRead_
    mutable bool desktopRead_ = false;
    bool barImagesLight_ = false;      // the bar's pictures are the light ones
    std::vector<QIcon> barImages_[2];  // the dark pictures and the light, once made
    bool needsPaint_ = true;  // the picture must be painted again (first show, resize, invalidate)
    bool surfaceGone_ = false;
    bool destroyed_ = false;
    bool created_ = false;
    bool iconScheduled_ = false;
    bool afterFirstFrame_ = false;  // the turn after the first frame (or its fallback) has come
    bool wakeWatched_ = false;
    ClientSize lastSize_;
    // The pointer's press on the text: a click pages at its release, a drag selects.
    bool pressed_ = false;
    bool noteTipShown_ = false;
    bool dragging_ = false;
    QPoint pressAt_;
    int32_t dragAnchor_ = -1;
    // A double-click's first click has paged already: the page it left, to go back to.
    bool clickPaged_ = false;
    uint16_t pagedFrom_ = 0;
    uint64_t pagedAt_ = 0;    // the click's event time
    WindowPlacement placed_;  // where the start put the window
};

// Start-up up to the first painted window (args: the command line after the program name).
// Returns -1 when the window is up and the loop should run, else the exit code (0 when another
// instance took over or the window could not be made).
int StartDayleaf(const std::u16string& commandLine);
// Start-up, the loop, and what follows it; returns the exit code.
int RunDayleaf(const std::u16string& commandLine);

// The reader's main window, or null before it is made and after it goes.
inline DayleafWindow* TheDayleafWindow() {
    return static_cast<DayleafWindow*>(gReader.mainWindow.window);
}
// Ends what StartDayleaf began when no loop ran (tests): destroys the window if it is still up.
void FinishDayleaf();

// The arguments after the program name joined by single blanks.
std::u16string JoinCommandLine(int argc, char** argv);
