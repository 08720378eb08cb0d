// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The main window and the program's start-up, event handling and shutdown on Qt.
#include "qt/window/main_window.h"

#include <unistd.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDBusConnection>
#include <QDateTime>
#include <QDialog>
#include <QFontInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "calendar/day_rule.h"
#include "clipboard/clipboard_copy.h"
#include "dialogs/about_logic.h"
#include "platform/app_loop.h"
#include "platform/clock.h"
#include "platform/hive_file.h"
#include "platform/message_box.h"
#include "qt/dialogs/dialogs.h"
#include "qt/platform/desktop_look.h"
#include "qt/platform/qt_images.h"
#include "qt/platform/qt_services.h"
#include "qt/platform/qt_signals.h"
#ifdef DAYLEAF_HAVE_SPEECH
#include "qt/platform/qt_speech.h"
#endif
#include "calendar/hebrew_calendar.h"
#include "platform/speech.h"
#include "qt/platform/qt_text.h"
#include "qt/window/accessible_menu.h"
#include "qt/window/accessible_text.h"
#include "qt/window/media_player.h"
#include "qt/window/single_instance.h"
#include "qt/window/sync_watch.h"
#include "resources/texts.h"
#include "settings/theme.h"
#include "shell/read_aloud.h"
#include "shell/reading_progress.h"
#include "shell/settings.h"
#include "shell/window_placement.h"
#include "shell/zoom.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/navigation.h"
#include "textview/parallel.h"
#include "textview/search.h"
#include "textview/selection.h"
#include "textview/text_window.h"
#include "textview/verse_lookup.h"
#include "textview/verses.h"
#include "textview/view_draw.h"

namespace {

// A menu item's keys as the table spells them; in another language, with the key names Qt's
// translation gives them ("Ctrl+Inicio").
QString ShortcutText(std::u16string_view keys) {
    if (MessageLanguage().empty()) return ToQString(keys);
    // Qt reads the keys' signs, not their English names.
    QString spelled = ToQString(keys);
    spelled.replace(QStringLiteral("Plus"), QStringLiteral("+"));
    spelled.replace(QStringLiteral("Minus"), QStringLiteral("-"));
    const QKeySequence sequence(spelled);
    return sequence.isEmpty() ? ToQString(keys) : sequence.toString(QKeySequence::NativeText);
}

constexpr char kWindowTitle[] = "Dayleaf";
constexpr int kInstanceTimeoutMs = 10000;
constexpr int kWheelLines = 3;
constexpr int kIconFallbackMs = 500;
constexpr int kSignalGraceMs = 900;  // a signal ends the program within a second
// After the date's change, so that the clock read when the timer fires is on the new day.
constexpr int64_t kDayChangeSlackMs = 50;

FixedDay CalendarHook(FixedDay initialDay) { return ShowCalendar(TheDayleafWindow(), initialDay); }

void AddNoteHook(const VerseRange& verses) {
    if (TheDayleafWindow()) TheDayleafWindow()->AddNoteOn(verses);
}

// The language references are written in: the shown text's.
RefLanguage ShownLanguage() { return TextLanguageOf(gReader.settings.text); }

QString ReferenceText(const NoteRange& range) {
    return QString::fromStdString(FormatReference(VerseRangeOf(range), ShownLanguage()));
}

// The places of the verses of `verses` that the shown lesson holds, in text order.
std::vector<VersePlace> ShownVerses(const VerseRange& verses) {
    std::vector<VersePlace> places;
    const LessonView* view = gReader.view.get();
    if (!view || !view->text) return places;
    for (const VerseSpan& span : MapLessonVerses(view->text.span()).spans) {
        if (span.ref.verse == 0 || span.ref < verses.first || verses.last < span.ref) continue;
        const VersePlace place = PlaceOfVerse(span.ref);
        if (IsVersePlace(place) && (places.empty() || places.back() != place)) {
            places.push_back(place);
        }
    }
    return places;
}

// "Genesis 1:1–3: In the beginning…": a note as a tooltip, a menu row or a screen reader hears it.
QString NoteSummary(const Note& note, int words) {
    QString text = QString::fromStdString(note.text).simplified();
    const QStringList all = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words > 0 && all.size() > words) text = all.mid(0, words).join(QLatin1Char(' ')) + u'…';
    return ReferenceText(note.range) + QStringLiteral(": ") + text;
}

void BookmarkCheckHook() {
    if (!TheDayleafWindow()) return;
    TheDayleafWindow()->UpdateBookmarkCheck();
    // Called after every move to a day: a reading of another day's lesson ends here.
    ReadAloudAfterDayShown(*TheDayleafWindow());
    TheDayleafWindow()->UpdateReadAloudCheck();
}

// The bar's one menu: it stands on the bar's ground like the buttons beside it, and opens by its
// letter, not by a lone Alt, which would leave it holding the arrow keys the lesson answers to.
class BarMenuStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenuBar) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuBarEmptyArea) return;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

void SpeechDoneHook(bool said) {
    if (TheDayleafWindow()) TheDayleafWindow()->OnSpeechDone(said);
}

void ReadMarksHook() {
    if (!TheDayleafWindow()) return;
    TheDayleafWindow()->ShowReadMarks();
    if (SyncWatch* sync = TheDayleafWindow()->Sync()) sync->LocalChange();
}

// Ends the running loops. Without one there is nothing to end, and Qt would refuse every later
// loop (message boxes) if told to quit now.
void QuitHandler(int exitCode) {
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode);
}

// How long the bar stays while reading full screen once the pointer rests.
constexpr int kBarIdleMs = 2000;
// How long after the change to or from full screen its resizes keep the reading place.
constexpr qint64 kKeepPlaceMs = 1500;

// Qt's key to the virtual-key code the key table speaks; 0 for keys it does not know.
int VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return VkReturn;
        case Qt::Key_Escape: return VkEscape;
        case Qt::Key_PageUp: return VkPageUp;
        case Qt::Key_PageDown: return VkPageDown;
        case Qt::Key_End: return VkEnd;
        case Qt::Key_Home: return VkHome;
        case Qt::Key_Left: return VkLeft;
        case Qt::Key_Up: return VkUp;
        case Qt::Key_Right: return VkRight;
        case Qt::Key_Down: return VkDown;
        case Qt::Key_F3: return VkF3;
        case Qt::Key_F11: return VkF11;
        case Qt::Key_0: return VkDigit0;
        case Qt::Key_Plus:
        case Qt::Key_Equal: return VkPlus;
        case Qt::Key_Minus: return VkMinus;
        case Qt::Key_Comma: return VkComma;
        default: break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    return 0;
}

bool HaveSearchText() { return gReader.settings.searchString[0] != 0; }

ViewRows RowsOf(const LessonView* view) {
    if (!view) return {};
    return {view->topRow, view->maxTopRow, view->drawnRows};
}

PlaceRect ToPlace(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The lesson font's em in pixels, as the surface makes it for the body text.
int LessonEmPixels(QtSurface& surface) {
    const FontChoice& choice = gReader.settings.font;
    const std::u16string_view face(choice.fontName);
    const FontHandle font = surface.CreateFont(face, choice.fontSize, kWeightNormal);
    const int em = QFontInfo(surface.FontOf(font)).pixelSize();
    surface.ReleaseFont(font);
    return em;
}

bool SamePlace(const WindowPlacement& a, const WindowPlacement& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
           a.maximized == b.maximized;
}

// The start's client rectangle from the screens there are, the pointer and the stored place.
QRect StartPlace(int em, int extraWidth) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<PlaceRect> areas;
    size_t pointer = 0;
    const QScreen* under = QGuiApplication::screenAt(QCursor::pos());
    if (!under) under = QGuiApplication::primaryScreen();
    for (const QScreen* screen : screens) {
        if (screen == under) pointer = areas.size();
        areas.push_back(ToPlace(screen->availableGeometry()));
    }
    const WindowPlacement& kept = gReader.settings.window;
    const PlaceRect stored{kept.left, kept.top, kept.width, kept.height};
    const PlaceRect r = PlaceWindow(areas, pointer, &stored, em, extraWidth);
    return QRect(r.left, r.top, r.width, r.height);
}

std::unique_ptr<InstanceServer> gInstanceServer;
std::string gInstancePath;
bool gWindowUp = false;  // shown: another start's request is carried out at once
std::optional<InstanceRequest> gInstanceRequestWaiting;  // one came before that

}  // namespace

std::u16string JoinCommandLine(int argc, char** argv) {
    QString line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += QLatin1Char(' ');
        line += QString::fromLocal8Bit(argv[i]);
    }
    return line.toStdU16String();
}

DayleafWindow::DayleafWindow() : surface_(this, QtSurface::FirstFont::Later) {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setObjectName(QString::fromLatin1(kInstanceName));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // a note's mark shows the note under the resting pointer
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setRange(0, 0);
    scroll_->setVisible((gReader.settings.flags & FlagScrollBar) != 0);
    connect(scroll_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        ScrollCode code = ScrollCode::EndScroll;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; break;
            case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; break;
            case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; break;
            case QAbstractSlider::SliderToMinimum: code = ScrollCode::Top; break;
            case QAbstractSlider::SliderToMaximum: code = ScrollCode::Bottom; break;
            case QAbstractSlider::SliderMove: code = ScrollCode::ThumbTrack; break;
            default: break;
        }
        HandleScroll(code, scroll_->sliderPosition());
    });
    connect(scroll_, &QAbstractSlider::sliderReleased, this,
            [this] { HandleScroll(ScrollCode::ThumbPosition, scroll_->sliderPosition()); });

    // Main window and owner of message boxes before anything is built, so that a message shown
    // while the view is built has its owner. Then the bar's widgets and menus, which need no
    // font: they are made while the font database is still filling on its warm-up thread. Then
    // the first font, the place, the bar's height, and the view and the bookmark mark of the
    // current day, which the caller has set.
    gReader.mainWindow.window = this;
    QtMessageBoxService().SetOwner(this);
    CreateBar();
    surface_.MakeFirstFont();
    const int extra = (scroll_->isHidden() ? 0 : scroll_->sizeHint().width()) +
                      2 * gReader.device.surroundingGutter;
    setGeometry(StartPlace(LessonEmPixels(surface_), extra));
    placed_ = PlacementNow();
    placed_.maximized = gReader.settings.window.maximized;
    surface_.Resize(ClientRect().size(), devicePixelRatioF());
    gReader.mainWindow.barHeight = bar_->sizeHint().height();
    gReader.textWindow.barHeight = gReader.mainWindow.barHeight;
    bar_->show();
    InstallAccessibility(this);
    look_ = new PortalLook(this);
    connect(look_, &PortalLook::Changed, this, [this] {
        if (!destroyed_ && gReader.settings.theme == Theme::System) ShowTheme();
    });
    ShowTheme();
    PlaceChildren();
    BuildView(*this);
    UpdateBookmarkCheck();
    readTimer_ = new QTimer(this);
    readTimer_->setSingleShot(true);
    connect(readTimer_, &QTimer::timeout, this, [this] { WatchReading(); });
    InstallReadMarksHook(&ReadMarksHook);
    sync_ = new SyncWatch(this);
    created_ = true;
    lastSize_ = GetClientSize();
    ResizeView(*this, lastSize_.width, lastSize_.height);
}

DayleafWindow::~DayleafWindow() {
    Destroy();
    if (TheDayleafWindow() == this) gReader.mainWindow.window = nullptr;
}

const QPalette& DayleafWindow::DesktopPalette() const {
    // The application's palette is ours once a theme is shown: an empty one puts back the
    // desktop's, as it is now, to read. That is a palette change of every widget, so it is done
    // once, and again only when the desktop says its look changed.
    if (!desktopRead_) {
        QApplication::setPalette(QPalette());
        desktop_ = QGuiApplication::palette();
        desktopRead_ = true;
    }
    return desktop_;
}

DesktopLook DayleafWindow::LookOfDesktop() const {
    DesktopLook look;
    look.dark = DesktopPalette().color(QPalette::Window).lightness() < 128;
    if (look_) {
        if (look_->Scheme() != PortalScheme::NoPreference) {
            look.dark = look_->Scheme() == PortalScheme::Dark;
        }
        look.highContrast = look_->HighContrast();
    }
    return look;
}

void DayleafWindow::FollowDesktop() {
    if (themePending_) return;
    themePending_ = true;
    QTimer::singleShot(0, this, [this] {
        themePending_ = false;
        desktopRead_ = false;
        if (!destroyed_) ShowTheme();
    });
}

void DayleafWindow::ShowTheme() {
    const DesktopLook look = LookOfDesktop();
    const QPalette desktop = DesktopPalette();
    ApplyTheme(gReader.settings.theme, look);
    if (gPalette.systemFace) {
        QApplication::setPalette(desktop);
    } else {
        const auto c = [](Colour k) { return QColor(k.red, k.green, k.blue); };
        QPalette p = desktop;
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) {
            p.setColor(role, c(gPalette.face));
        }
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase}) {
            p.setColor(role, c(gPalette.paper));
        }
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::ToolTipText}) {
            p.setColor(role, c(gPalette.ink));
        }
        p.setColor(QPalette::ToolTipBase, c(gPalette.paper));
        p.setColor(QPalette::Highlight, c(gPalette.titleBar));
        p.setColor(QPalette::HighlightedText, c(gPalette.titleText));
        // A control that is off must look off: the roles above set every group alike.
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            p.setColor(QPalette::Disabled, role, c(DisabledInk(gPalette)));
        }
        p.setColor(QPalette::Disabled, QPalette::Base, c(gPalette.face));
        // The style etches text that is off with this colour; the desktop's white shines on Dark.
        p.setColor(QPalette::Disabled, QPalette::Light, c(gPalette.face));
        QApplication::setPalette(p);
    }
    if (bar_) {
        // The bar stands on the window's picture; a theme of its own gives it its own ground.
        bar_->setAutoFillBackground(!gPalette.systemFace);
    }
    if (bar_ && barImagesLight_ != gPalette.dark) {
        // Light pictures on a dark ground, each set made once.
        barImagesLight_ = gPalette.dark;
        std::vector<QIcon>& images = barImages_[gPalette.dark ? 1 : 0];
        if (images.empty()) images = ButtonImages(gPalette.dark);
        for (const BarButton& b : BarButtons()) {
            const QString name = QStringLiteral("Button%1").arg(b.image + 1);
            for (QAction* action : bar_->actions()) {
                if (action->objectName() == name) {
                    action->setIcon(images.at(static_cast<size_t>(b.image)));
                }
            }
        }
    }
    Invalidate(Background::Erase);
    // The open dialogs draw with the theme too.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != this && widget->isVisible()) widget->update();
    }
}

void DayleafWindow::CreateBar() {
    // Only the stored option places the bar; the desktop has no rule of its own for it.
    const bool bottom = gReader.device.menuBarOnBottom != 0;
    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("BarWindow"));
    bar_->setMovable(false);
    bar_->setFloatable(false);
    bar_->setIconSize(QSize(16, 16));
    bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar_->setFocusPolicy(Qt::NoFocus);

    menu_ = new QMenu(TrQ(kMenuTitle), this);
    menu_->setObjectName(QStringLiteral("GoMenu"));
    for (const MenuItem& item : GoMenuItems()) {
        if (item.id == 0) {
            menu_->addSeparator();
            continue;
        }
        QString text = TrQ(item.text);
        if (!item.shortcut.empty()) text += QLatin1Char('\t') + ShortcutText(item.shortcut);
        QAction* action = menu_->addAction(text);
        action->setData(item.id);
        action->setObjectName(QString::fromLatin1(CommandName(item.id)));
        if (item.id == CmdBookmark) {
            action->setCheckable(true);
            bookmark_ = action;
        }
        if (item.id == CmdMarkRead) {
            action->setCheckable(true);
            markRead_ = action;
        }
        // A build without the maker's address has nowhere to look for updates.
        if (item.id == CmdCheckUpdates) action->setEnabled(UpdateCheckOffered());
        if (item.id == CmdReadAloud) {
            action->setCheckable(true);
            readAloud_ = action;
        }
        if (IsReadingCommand(item.id)) {
            action->setVisible(false);
            readingItems_.push_back(action);
        }
        if (item.id == CmdPauseReading) pauseReading_ = action;
        const uint16_t id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { HandleCommand(id); });
    }

    // The disabled Read Aloud item tells why in its tooltip.
    menu_->setToolTipsVisible(true);
    connect(menu_, &QMenu::aboutToShow, this, [this] { UpdateReadAloudItem(); });
    MakeMenuAccessible(menu_);

    // A menu bar of one menu, so that assistive technology finds the menu and its items under
    // "Go", as in any menu bar, and the keyboard opens it on its first item.
    auto* go = new QMenuBar(bar_);
    go->setObjectName(QString::fromLatin1(CommandName(CmdMenu)));
    go->setNativeMenuBar(false);
    auto* goStyle = new BarMenuStyle;
    goStyle->setParent(go);
    go->setStyle(goStyle);
    go->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    menu_->setTitle(TrQ(bottom ? kMenuButtonText : kMenuTitle));
    go->addMenu(menu_);
    CreateViewMenu(*go, bottom);
    go->setFocusPolicy(Qt::NoFocus);
    // The bar holds no keyboard focus of its own: once the menu closes, keys go to the lesson.
    for (QMenu* m : {menu_, viewMenu_}) {
        connect(m, &QMenu::aboutToHide, this, [this, go] {
            QTimer::singleShot(0, this, [this, go] {
                if (!destroyed_ && go->hasFocus()) setFocus(Qt::OtherFocusReason);
            });
        });
    }
    bar_->addWidget(go);

    const std::vector<QIcon> images = ButtonImages();
    for (const BarButton& b : BarButtons()) {
        QAction* action = bar_->addAction(images.at(static_cast<size_t>(b.image)), QString());
        action->setToolTip(TrQ(b.tooltip));
        action->setObjectName(QStringLiteral("Button%1").arg(b.image + 1));
        action->setData(b.command);
        const uint16_t id = b.command;
        connect(action, &QAction::triggered, this, [this, id] { HandleCommand(id); });
        if (QWidget* w = bar_->widgetForAction(action)) {
            w->setFocusPolicy(Qt::NoFocus);
            // A picture alone names nothing: a screen reader says the tooltip.
            w->setAccessibleName(action->toolTip());
        }
    }
    if (gReader.device.fullScreen && !bottom) {
        // Full screen leaves no title bar, so a bar at the top carries the close button itself.
        QAction* close =
            bar_->addAction(style()->standardIcon(QStyle::SP_TitleBarCloseButton), QString());
        close->setToolTip(TrQ("Close"));
        close->setObjectName(QStringLiteral("CloseButton"));
        connect(close, &QAction::triggered, this, [this] { RequestDestroy(); });
    }
}

void DayleafWindow::CreateViewMenu(QMenuBar& bar, bool bottom) {
    viewMenu_ = new QMenu(TrQ(bottom ? kViewMenuButtonText : kViewMenuTitle), this);
    viewMenu_->setObjectName(QStringLiteral("ViewMenu"));
    const auto connectTo = [this](QAction* action, uint16_t id) {
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { HandleCommand(id); });
    };
    // A submenu of radio items, one per row of its table, lettered in table order.
    const auto addChoices = [&](const MenuItem& item, const std::vector<std::u16string>& labels) {
        QMenu* sub = viewMenu_->addMenu(TrQ(item.text));
        sub->setObjectName(QString::fromLatin1(CommandName(item.id)) + QStringLiteral("Menu"));
        auto* group = new QActionGroup(sub);
        group->setExclusive(true);
        std::u16string taken;
        for (size_t i = 0; i < labels.size() && i < kChoiceSlots; ++i) {
            const auto id = static_cast<uint16_t>(item.id + i);
            QAction* action = sub->addAction(ToQString(WithMnemonic(labels[i], taken)));
            action->setCheckable(true);
            action->setObjectName(QString::fromLatin1(CommandName(item.id)) + QString::number(i));
            group->addAction(action);
            connectTo(action, id);
        }
        MakeMenuAccessible(sub);
        return group;
    };
    for (const MenuItem& item : ViewMenuItems()) {
        if (item.id == 0) {
            viewMenu_->addSeparator();
        } else if (item.id == CmdThemeFirst) {
            std::vector<std::u16string> labels;
            for (int i = 0; i < kThemeCount; ++i) {
                const std::string_view label = ThemeLabel(static_cast<Theme>(i));
                labels.push_back(Tr(std::u16string(label.begin(), label.end())));
            }
            themes_ = addChoices(item, labels);
        } else if (item.id == CmdTextFirst) {
            std::vector<std::u16string> labels;
            for (const TextEntry& t : InstalledTexts()) {
                labels.emplace_back(t.name.begin(), t.name.end());
            }
            texts_ = addChoices(item, labels);
        } else if (item.id == CmdParallelFirst) {
            std::vector<std::u16string> labels{Tr(u"None")};
            for (const TextEntry& t : InstalledTexts()) {
                labels.emplace_back(t.name.begin(), t.name.end());
            }
            parallels_ = addChoices(item, labels);
            parallelMenu_ = viewMenu_->actions().back();
        } else {
            QString text = TrQ(item.text);
            if (!item.shortcut.empty()) text += QLatin1Char('\t') + ShortcutText(item.shortcut);
            QAction* action = viewMenu_->addAction(text);
            action->setObjectName(QString::fromLatin1(CommandName(item.id)));
            connectTo(action, item.id);
            if (item.id == CmdFullScreen) {
                action->setCheckable(true);
                fullScreen_ = action;
            }
        }
    }
    viewMenu_->setToolTipsVisible(true);
    connect(viewMenu_, &QMenu::aboutToShow, this, [this] { UpdateViewItems(); });
    MakeMenuAccessible(viewMenu_);
    bar.addMenu(viewMenu_);
    UpdateViewItems();
}

void DayleafWindow::UpdateViewItems() {
    if (!viewMenu_) return;
    const auto mark = [](QActionGroup* group, int chosen) {
        if (!group) return;
        const QList<QAction*> actions = group->actions();
        for (int i = 0; i < actions.size(); ++i) actions[i]->setChecked(i == chosen);
    };
    mark(themes_, static_cast<int>(gReader.settings.theme));
    mark(texts_, gReader.settings.text);
    UpdateParallelItems();
    if (fullScreen_) {
        fullScreen_->setChecked(isFullScreen());
        // The device option keeps the window full screen from start to end.
        const bool kept = gReader.device.fullScreen != 0;
        fullScreen_->setEnabled(!kept);
        fullScreen_->setToolTip(kept ? TrQ("The FullScreen device option keeps the "
                                           "window full screen.")
                                     : QString());
    }
}

void DayleafWindow::UpdateParallelItems() {
    if (!parallels_ || !parallelMenu_) return;
    const QList<QAction*> actions = parallels_->actions();
    // The stored choice stays while it is the shown text itself; None is what shows then.
    const int chosen = ParallelTextWanted() < 0 ? 0 : gReader.settings.parallelText + 1;
    for (int i = 0; i < actions.size(); ++i) {
        actions[i]->setChecked(i == chosen);
        // The shown text is not offered beside itself.
        actions[i]->setVisible(i == 0 || i - 1 != gReader.settings.text);
    }
    const LessonView* view = gReader.view.get();
    const ParallelShown shown = view ? view->parallelShown : ParallelShown::Off;
    QString why;
    if (shown == ParallelShown::TooNarrow) {
        why = TrQ("The window is too narrow for two columns of %1 em each.").arg(kParallelColumnEm);
    } else if (shown == ParallelShown::Unavailable) {
        why = TrQ("The lesson of the day could not be loaded in that text.");
    }
    for (const MenuItem& item : ViewMenuItems()) {
        if (item.id != CmdParallelFirst) continue;
        parallelMenu_->setText(
            TrQ(shown == ParallelShown::TooNarrow ? kParallelTooNarrowText : item.text));
    }
    parallelMenu_->setToolTip(why);
    parallelMenu_->setStatusTip(why);
}

void DayleafWindow::ChooseParallel(int offset) {
    const int index = offset - 1;
    if (index >= static_cast<int>(InstalledTexts().size())) return;
    gReader.settings.parallelText = index < 0 ? -1 : index;
    if (!surfaceGone_) ApplyFontKeepingPlace(*this);
    UpdateViewItems();
}

void DayleafWindow::ChooseTheme(int index) {
    if (index < 0 || index >= kThemeCount) return;
    gReader.settings.theme = static_cast<Theme>(index);
    ShowTheme();
    UpdateViewItems();
}

void DayleafWindow::ChooseText(int index) {
    // The switch makes the text the settings' one, or shows why it could not.
    if (!surfaceGone_ && index != gReader.settings.text) SwitchText(*this, index);
    UpdateViewItems();
}

void DayleafWindow::ToggleFullScreen() {
    if (gReader.device.fullScreen || destroyed_) return;
    keepPlaceUntil_ = QDateTime::currentMSecsSinceEpoch() + kKeepPlaceMs;
    if (!readingFullScreen_) {
        readingFullScreen_ = true;
        gReader.settings.fullScreenReading = 1;
        maximizedBeforeFullScreen_ = isMaximized();
        showFullScreen();
        if (!barTimer_) {
            barTimer_ = new QTimer(this);
            barTimer_->setSingleShot(true);
            connect(barTimer_, &QTimer::timeout, this, [this] { HideBarWhenIdle(); });
        }
        barTimer_->start(kBarIdleMs);
    } else {
        readingFullScreen_ = false;
        gReader.settings.fullScreenReading = 0;
        if (barTimer_) barTimer_->stop();
        if (bar_) bar_->show();
        if (maximizedBeforeFullScreen_) {
            showMaximized();
        } else {
            showNormal();
        }
    }
    UpdateViewItems();
}

void DayleafWindow::RevealBar() {
    if (!readingFullScreen_ || !bar_) return;
    bar_->show();
    bar_->raise();
    barTimer_->start(kBarIdleMs);
}

void DayleafWindow::HideBarWhenIdle() {
    if (!readingFullScreen_ || !bar_) return;
    // Not while the pointer is on the bar or one of its menus is open.
    const bool onBar = bar_->rect().contains(bar_->mapFromGlobal(QCursor::pos()));
    if (onBar || QApplication::activePopupWidget()) {
        barTimer_->start(kBarIdleMs);
        return;
    }
    bar_->hide();
}

QRect DayleafWindow::ClientRect() const {
    const int sb = (scroll_ && !scroll_->isHidden()) ? scroll_->sizeHint().width() : 0;
    return QRect(0, 0, std::max(1, width() - sb), std::max(1, height()));
}

void DayleafWindow::PlaceChildren() {
    const QRect client = ClientRect();
    if (scroll_ && !scroll_->isHidden()) {
        scroll_->setGeometry(client.width(), 0, width() - client.width(), height());
    }
    if (bar_) {
        const int top =
            gReader.device.menuBarOnBottom ? client.height() - gReader.mainWindow.barHeight : 0;
        bar_->setGeometry(0, top, client.width(), gReader.mainWindow.barHeight);
    }
}

ClientSize DayleafWindow::GetClientSize() const {
    const QRect r = ClientRect();
    return {r.width(), r.height()};
}

Surface* DayleafWindow::GetSurface() { return surfaceGone_ ? nullptr : &surface_; }

Surface* DayleafWindow::BeginPaint() {
    surface_.SetPainting(true);
    return GetSurface();
}

void DayleafWindow::EndPaint() {
    surface_.SetPainting(false);
    needsPaint_ = false;
}

void DayleafWindow::Invalidate(Background) {
    needsPaint_ = true;
    update();
}

void DayleafWindow::UpdateNow() {
    if (isVisible()) repaint();
}

void DayleafWindow::ShowScrollBar(bool show) {
    if (!scroll_ || scroll_->isHidden() == !show) return;
    scroll_->setVisible(show);
    PlaceChildren();
}

bool DayleafWindow::ScrollBarShown() const { return scroll_ && !scroll_->isHidden(); }

int32_t DayleafWindow::SetScrollInfo(const ScrollBarInfo& info, bool redraw) {
    const QSignalBlocker block(scroll_);
    const int32_t page = static_cast<int32_t>(info.page);
    if (info.mask & kScrollRange) {
        scroll_->setRange(info.min, std::max(info.min, info.max - std::max(page - 1, 0)));
    }
    // The thumb is as long as a screenful of rows.
    const int32_t rows = gReader.view ? gReader.view->drawnRows : 0;
    scroll_->setPageStep(std::max(1, (info.mask & kScrollPage) && page > 0 ? page : rows));
    if (info.mask & kScrollPos) scroll_->setSliderPosition(info.pos);
    scroll_->setEnabled(scroll_->maximum() > scroll_->minimum());
    if (redraw) scroll_->update();
    return scroll_->value();
}

ScrollBarInfo DayleafWindow::GetScrollInfo() const {
    ScrollBarInfo info;
    info.min = scroll_->minimum();
    info.max = scroll_->maximum();
    info.pos = scroll_->value();
    info.trackPos = scroll_->sliderPosition();
    return info;
}

void DayleafWindow::RequestDestroy() { close(); }

QAction* DayleafWindow::CommandAction(uint16_t id) const {
    for (QMenu* m : {menu_, viewMenu_}) {
        if (!m) continue;
        for (QAction* a : m->actions()) {
            if (a->data().toInt() == id) return a;
            if (QMenu* sub = a->menu()) {
                for (QAction* b : sub->actions()) {
                    if (b->data().toInt() == id) return b;
                }
            }
        }
    }
    return nullptr;
}

void DayleafWindow::UpdateBookmarkCheck() {
    if (bookmark_) bookmark_->setChecked(IsCurrentLessonBookmarked());
}

void DayleafWindow::ShowSyncedState() {
    if (destroyed_) return;
    UpdateBookmarkCheck();
    ShowReadMarks();
    if (LessonView* view = gReader.view.get(); view && !surfaceGone_) {
        DrawView(view, Background::Erase);
        UpdateScrollBar(this);
    }
    update();
}

void DayleafWindow::ShowReadMarks() {
    if (markRead_) markRead_->setChecked(IsDayRead(gReader.progress, gReader.day.fixedDay));
    Invalidate(Background::Keep);
}

void DayleafWindow::WatchReading() {
    if (destroyed_ || !readTimer_) return;
    if (markRead_) markRead_->setChecked(IsDayRead(gReader.progress, gReader.day.fixedDay));
    const bool shown = isVisible() && !isMinimized();
    const ReadObservation seen = WatchShownLesson(gReader, shown, MonotonicMs());
    if (seen.checkInMs > 0) {
        readTimer_->start(static_cast<int>(std::min<int64_t>(seen.checkInMs, kReadDwellMs)));
    } else {
        readTimer_->stop();
    }
}

void DayleafWindow::UpdateReadAloudCheck() {
    if (readAloud_) readAloud_->setChecked(ReadingAloud());
    const bool reading = ReadingAloud();
    for (QAction* item : readingItems_) item->setVisible(reading);
    if (pauseReading_) {
        const std::u16string_view text =
            ReadingPaused() ? kResumeReadingText : std::u16string_view();
        for (const MenuItem& item : GoMenuItems()) {
            if (item.id != CmdPauseReading) continue;
            pauseReading_->setText(TrQ(text.empty() ? item.text : text) + QLatin1Char('\t') +
                                   ShortcutText(item.shortcut));
        }
    }
    if (media_) media_->Refresh();
}

void DayleafWindow::UpdateReadAloudItem() {
    if (!readAloud_) return;
    UpdateReadAloudCheck();
    const bool reading = ReadingAloud();
    // The engine is asked once, off this thread; until it answers the item waits, and the open
    // menu shows the answer when it comes.
    const bool asked = reading || !InstalledSpeechService() || AskSpeechService().known;
    const QString why = reading ? QString() : TrQ(ReadAloudUnavailable());
    readAloud_->setEnabled(why.isEmpty());
    readAloud_->setToolTip(why.isEmpty() ? TrQ("Read the lesson aloud from the top of the page")
                           : asked       ? why
                                   : TrQ("Asking the speech engine whether it can read aloud…"));
    if (!asked && !awaitingSpeech_) {
        awaitingSpeech_ = true;
        QTimer::singleShot(100, this, [this] {
            awaitingSpeech_ = false;
            if (!destroyed_) UpdateReadAloudItem();
        });
    }
}

void DayleafWindow::ToggleReadAloud() {
    if (ReadingAloud()) {
        StopReadingAloud();
    } else if (!StartReadingAloud(*this)) {
        const std::u16string why = ReadAloudUnavailable();
        if (!why.empty()) {
            ShowMessageBox(MbOwner::MainWindow,
                           Fill(Tr(u"The lesson cannot be read aloud.\n\n%1"), {Tr(why)}),
                           u"Dayleaf", MbIcon::Exclamation, MbButtons::Ok);
        }
    }
    UpdateReadAloudItem();
}

void DayleafWindow::OnSpeechDone(bool said) {
    if (destroyed_) return;
    const std::u16string failure = ContinueReadingAloud(*this, said);
    UpdateReadAloudCheck();
    if (!failure.empty()) {
        ShowMessageBox(MbOwner::MainWindow,
                       Fill(Tr(u"Reading aloud stopped.\n\n%1"), {Tr(failure)}), u"Dayleaf",
                       MbIcon::Exclamation, MbButtons::Ok);
    }
}

std::span<const DayleafWindow::CommandRow> DayleafWindow::Commands() {
    using W = DayleafWindow;
    static constexpr CommandRow kRows[] = {
        {CmdCalendar,
         [](W& w) {
             const FixedDay day = ShowCalendar(&w, gReader.day.fixedDay);
             w.Invalidate(Background::Erase);
             if (!w.destroyed_ && day != 0 && day != gReader.day.fixedDay) GoToDay(w, day);
         }},
        {CmdGoToVerse,
         [](W& w) {
             const GregorianDate civil = ReadDeviceDate();
             const CycleVerses cycle =
                 ReadCycleVerses(GregorianToFixed(civil.month, civil.day, civil.year));
             VerseRange range;
             const bool chosen = ShowGoToVerse(&w, cycle, &range);
             w.Invalidate(Background::Erase);
             if (!w.destroyed_ && chosen) GoToVerse(w, cycle, range);
         }},
        {CmdToday, [](W& w) { GoToDay(w, 0); }},
        {CmdNextDay, [](W& w) { GoToDay(w, gReader.day.fixedDay + 1); }},
        {CmdPrevDay, [](W& w) { GoToDay(w, gReader.day.fixedDay - 1); }},
        {CmdSearch,
         [](W& w) {
             ShowSearchDialog(&w);
             w.Invalidate(Background::Erase);
         }},
        {CmdSearchAgain, [](W& w) { SearchNext(&w); }},
        {CmdIndex,
         [](W& w) {
             const LessonId current = gReader.day.lessonId;
             const LessonId chosen = ShowSectionIndex(&w, current, &gReader.settings.font);
             w.Invalidate(Background::Erase);
             if (!w.destroyed_ && (chosen & kNoteNodeBit) != 0) {
                 const size_t index = chosen & (kNoteNodeBit - 1);
                 if (index < gReader.notes.notes.size()) w.GoToNote(gReader.notes.notes[index].id);
                 return;
             }
             if (!w.destroyed_ && chosen != 0 && chosen != current) GoToLesson(w, chosen);
         }},
        {CmdBookmark,
         [](W& w) {
             ToggleBookmark(IsCurrentLessonBookmarked());
             w.UpdateBookmarkCheck();
             if (w.sync_) w.sync_->LocalChange();
         }},
        {CmdMarkRead,
         [](W& w) {
             ToggleLessonRead(gReader);
             w.ShowReadMarks();
         }},
        {CmdNextUnread,
         [](W& w) {
             const FixedDay day = NextUnreadTarget(gReader, TodayFixedDay());
             if (day == 0) {
                 ShowMessageBox(MbOwner::MainWindow, kNothingUnreadText, kProgressCaption,
                                MbIcon::Information, MbButtons::Ok);
             } else if (day != gReader.day.fixedDay) {
                 GoToDay(w, day);
             }
         }},
        {CmdCatchUp,
         [](W& w) {
             const FixedDay day = ShowCatchUp(&w);
             w.ShowReadMarks();
             w.Invalidate(Background::Erase);
             if (!w.destroyed_ && day != 0 && day != gReader.day.fixedDay) GoToDay(w, day);
         }},
        {CmdYear,
         [](W& w) {
             ShowYearView(&w);
             w.Invalidate(Background::Erase);
         }},
        {CmdCheckUpdates, [](W& w) { CheckForUpdates(&w); }},
        {CmdAbout,
         [](W& w) {
             ShowAbout(&w);
             w.Invalidate(Background::Erase);
         }},
        {CmdExit, [](W& w) { w.RequestDestroy(); }},
        {CmdFont, [](W& w) { w.ChooseFont(); }},
        {CmdZoomIn, [](W& w) { w.Zoom(ZoomStep::In); }},
        {CmdZoomOut, [](W& w) { w.Zoom(ZoomStep::Out); }},
        {CmdZoomDefault, [](W& w) { w.Zoom(ZoomStep::Default); }},
        {CmdPreferences, [](W& w) { w.ChoosePreferences(); }},
        {CmdReadAloud, [](W& w) { w.ToggleReadAloud(); }},
        {CmdFullScreen, [](W& w) { w.ToggleFullScreen(); }},
        {CmdThemeFirst, [](W& w) { w.ChooseTheme(w.commandOffset_); }, kChoiceSlots},
        {CmdTextFirst, [](W& w) { w.ChooseText(w.commandOffset_); }, kChoiceSlots},
        {CmdParallelFirst, [](W& w) { w.ChooseParallel(w.commandOffset_); }, kChoiceSlots},
        {CmdPauseReading,
         [](W& w) {
             PauseReadingAloud(w);
             w.UpdateReadAloudCheck();
         }},
        {CmdSentenceBack, [](W& w) { StepReadingAloud(w, ReadStep::PreviousSentence); }},
        {CmdSentenceNext, [](W& w) { StepReadingAloud(w, ReadStep::NextSentence); }},
        {CmdParagraphBack, [](W& w) { StepReadingAloud(w, ReadStep::PreviousParagraph); }},
        {CmdParagraphNext, [](W& w) { StepReadingAloud(w, ReadStep::NextParagraph); }},
        {CmdCopy, [](W&) { CopyShownText(gReader.view.get(), CopyMode::Replace); }},
        {CmdAppendClipboard, [](W&) { CopyShownText(gReader.view.get(), CopyMode::Append); }},
    };
    return kRows;
}

bool DayleafWindow::AnswersCommand(uint16_t id) {
    const std::span<const CommandRow> rows = Commands();
    return std::any_of(rows.begin(), rows.end(), [id](const CommandRow& row) {
        return id >= row.id && id < row.id + row.span;
    });
}

bool DayleafWindow::HandleCommand(uint16_t id) {
    if (destroyed_) return false;
    for (const CommandRow& row : Commands()) {
        if (id >= row.id && id < row.id + row.span) {
            commandOffset_ = id - row.id;
            row.run(*this);
            if (media_) media_->Refresh();
            return true;
        }
    }
    return false;
}

void DayleafWindow::ChooseFont() {
    const DialogEnd end = ShowFontDialog(this, &gReader.settings.font);
    Invalidate(Background::Erase);
    if (end == DialogEnd::Ok && !destroyed_ && !surfaceGone_) {
        CreateTitleFont(surface_);
        const BackgroundMode mode = surface_.SetBackgroundMode(BackgroundMode::Transparent);
        DrawTitle(surface_);
        surface_.SetBackgroundMode(mode);
        if (gReader.view) FitReadingColumn(*gReader.view, gReader.settings.font);
        ApplyFont(gReader.view.get(), &gReader.settings.font);
    }
}

void DayleafWindow::Zoom(ZoomStep step) {
    if (!surfaceGone_) ZoomLesson(*this, step);
}

void DayleafWindow::ChoosePreferences() {
    int32_t column = gReader.settings.readingColumn;
    int32_t text = gReader.settings.text;
    ShowPreferences(this, [this, &column, &text] {
        ShowTheme();
        if (destroyed_ || surfaceGone_) return;
        if (gReader.settings.text != text) {
            // The switch itself makes the text the settings' one, or leaves the old.
            const int32_t wanted = gReader.settings.text;
            gReader.settings.text = text;
            if (SwitchText(*this, wanted) == TextSwitch::Shown) text = wanted;
        }
        if (gReader.settings.readingColumn != column) {
            column = gReader.settings.readingColumn;
            ApplyFontKeepingPlace(*this);
        }
    });
    UpdateViewItems();
    if (sync_) sync_->Follow();
    // The day rule may have made another day today.
    if (dayTimer_) CheckTheDay();
    Invalidate(Background::Erase);
}

bool DayleafWindow::HandleKey(int vk, bool ctrl, bool alt, bool shift) {
    if (destroyed_) return false;
    if (const uint16_t id = ShortcutCommand(vk, ctrl, alt, shift)) return HandleCommand(id);
    LessonView* view = gReader.view.get();
    if (shift && !ctrl && !alt && (vk == VkDown || vk == VkUp)) {
        if (view && StepVerseSelection(*view, vk == VkDown ? 1 : -1)) ShowSelection(true);
        return true;
    }
    bool cleared = false;
    if (vk == VkEscape && view && HasSelection(*view)) {
        ClearSelection(*view);
        ShowSelection(false);
        cleared = true;
    }
    if (vk == VkEscape && ReadingAloud()) {
        StopReadingAloud();
        UpdateReadAloudCheck();
        return true;
    }
    if (cleared) return true;
    if (vk == VkEscape && readingFullScreen_ && !ctrl && !alt && !shift) {
        ToggleFullScreen();
        return true;
    }
    const KeyAction action = DecideKey(vk, RowsOf(view), gReader.settings.flags, HaveSearchText());
    switch (action.kind) {
        case KeyActionKind::None: return false;
        case KeyActionKind::Handled: return true;
        case KeyActionKind::SearchNext: SearchNext(this); return true;
        case KeyActionKind::Scroll:
            ScrollBy(view, action.amount);
            UpdateScrollBar(this);
            return true;
        case KeyActionKind::DayStep:
            GoToDay(*this, gReader.day.fixedDay + action.amount);
            return true;
    }
    return false;
}

void DayleafWindow::HandleScroll(ScrollCode code, int32_t thumb) {
    if (destroyed_) return;
    LessonView* view = gReader.view.get();
    const int32_t step = ScrollBarStep(code, thumb, RowsOf(view));
    if (step != 0) ScrollBy(view, step);
    // What the bar did by itself is overruled by the view's position.
    if (step != 0) UpdateScrollBar(this);
    if (view) {
        const QSignalBlocker block(scroll_);
        scroll_->setSliderPosition(std::min<int>(view->topRow, scroll_->maximum()));
    }
}

void DayleafWindow::HandleInstanceRequest(InstanceRequest request) {
    if (destroyed_) return;
    QWidget* active = QApplication::activeWindow();
    const bool mainActive = active == this;
    bool ownActive = false;
    for (QWidget* w = active; w && !mainActive; w = w->parentWidget()) {
        if (w == this) ownActive = true;
    }
    const bool modalOpen = QApplication::activeModalWidget() != nullptr;
    if (modalOpen && active) ownActive = true;
    const InstanceAction action = DecideInstanceAction(mainActive, ownActive, request, modalOpen);
    if (action == InstanceAction::BringToFront || action == InstanceAction::FrontOnToday) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        // An open dialog comes forward with it, and keeps the keyboard.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
            modal->raise();
            modal->activateWindow();
        }
    }
    if (action == InstanceAction::GoToToday || action == InstanceAction::FrontOnToday) {
        HandleCommand(CmdToday);
    }
}

void DayleafWindow::Destroy() {
    if (destroyed_) return;
    StopReadingAloud();
    delete media_;
    media_ = nullptr;
    destroyed_ = true;
    if (dayTimer_) dayTimer_->stop();
    if (readTimer_) readTimer_->stop();
    InstallReadMarksHook(nullptr);
    // Give back the view's surface; the fonts go with it.
    if (gReader.view) gReader.view->surface = nullptr;
    gReader.textWindow.titleFont = FontHandle::None;
    gReader.textWindow.titleFontSurface = nullptr;
    surfaceGone_ = true;
    if (bar_) {
        bar_->hide();
        bar_->deleteLater();
        bar_ = nullptr;
        bookmark_ = nullptr;
        markRead_ = nullptr;
        readAloud_ = nullptr;
        fullScreen_ = nullptr;
    }
    // The place is kept when the window was up in a window of its own and it moved, changed size
    // or state: a place the start made up (the first page, or one for a value it could not take)
    // does not replace what is stored.
    if (isVisible() && !isFullScreen() && !gReader.device.fullScreen) {
        WindowPlacement now = PlacementNow();
        if (!SamePlace(now, placed_)) {
            now.known = true;
            gReader.settings.window = now;
        }
    }
    // The merge saves the marks, bookmarks and notes and writes this device's file after them.
    if (sync_) sync_->Finish();
    SaveSettings();
}

WindowPlacement DayleafWindow::PlacementNow() const {
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    WindowPlacement place;
    place.left = normal.x();
    place.top = normal.y();
    place.width = normal.width();
    place.height = normal.height();
    place.maximized = isMaximized() ? 1 : 0;
    return place;
}

void DayleafWindow::paintEvent(QPaintEvent*) {
    if (needsPaint_ && !surfaceGone_) PaintWindow(nullptr, *this);
    // What was just painted may be the end of the lesson, or may have left it.
    WatchReading();
    QPainter painter(this);
    const QImage& picture = surface_.Image();
    painter.drawImage(QPoint(0, 0), picture);
    const QRect client = ClientRect();
    // Beyond the picture (while a resize is on its way) the window is the page's colour.
    const QColor page(gPalette.page.red, gPalette.page.green, gPalette.page.blue);
    const QSize shown = picture.deviceIndependentSize().toSize();
    if (shown.width() < client.width()) {
        painter.fillRect(QRect(shown.width(), 0, client.width() - shown.width(), height()), page);
    }
    if (shown.height() < client.height()) {
        painter.fillRect(QRect(0, shown.height(), client.width(), client.height() - shown.height()),
                         page);
    }
    ScheduleIcon();
}

void DayleafWindow::ScheduleIcon() {
    if (iconScheduled_) return;
    iconScheduled_ = true;
    // Decoding the pictures takes longer than the first page: it waits for the next turn.
    QTimer::singleShot(0, this, [this] {
        afterFirstFrame_ = true;
        setWindowIcon(AppIcon());
        WatchForWake();
        if (!media_ && !destroyed_) media_ = MediaPlayer::Offer(*this);
    });
}

void DayleafWindow::resizeEvent(QResizeEvent*) {
    PlaceChildren();
    surface_.Resize(ClientRect().size(), devicePixelRatioF());
    const ClientSize size = GetClientSize();
    if (created_ && !destroyed_ && size != lastSize_) {
        lastSize_ = size;
        if (QDateTime::currentMSecsSinceEpoch() < keepPlaceUntil_) {
            ResizeViewKeepingPlace(*this, size.width, size.height);
        } else {
            ResizeView(*this, size.width, size.height);
        }
    }
    needsPaint_ = true;
}

void DayleafWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal) {
        surface_.Resize(ClientRect().size(), devicePixelRatioF());
        needsPaint_ = true;
        update();
    } else if (event->type() == QEvent::WindowStateChange && readingFullScreen_ &&
               !(windowState() & Qt::WindowFullScreen)) {
        // The desktop took the window out of full screen: the bar comes back with it.
        readingFullScreen_ = false;
        gReader.settings.fullScreenReading = 0;
        if (barTimer_) barTimer_->stop();
        if (bar_) bar_->show();
        UpdateViewItems();
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (!gReader.device.ignoreActivate && gReader.device.fullScreen && !isFullScreen()) {
            showFullScreen();
        }
        if (dayTimer_) CheckTheDay();
    }
    QWidget::changeEvent(event);
}

void DayleafWindow::WatchTheClock() {
    if (dayTimer_ || destroyed_) return;
    dayTimer_ = new QTimer(this);
    dayTimer_->setSingleShot(true);
    dayTimer_->setTimerType(Qt::PreciseTimer);
    connect(dayTimer_, &QTimer::timeout, this, &DayleafWindow::CheckTheDay);
    ScheduleDayChange();
    if (afterFirstFrame_) WatchForWake();
}

void DayleafWindow::WatchForWake() {
    if (!dayTimer_ || destroyed_ || wakeWatched_) return;
    wakeWatched_ = true;
    // The timer counts on a clock that stops while the machine sleeps; logind says when it
    // wakes. Without a system bus the activation check still catches the new day.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        bus.connect(QStringLiteral("org.freedesktop.login1"),
                    QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"),
                    QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
    }
}

void DayleafWindow::ScheduleDayChange() {
    const std::optional<int64_t> ms = MillisecondsToNextToday();
    if (!ms) {
        dayTimer_->stop();
        return;
    }
    dayTimer_->start(static_cast<int>(
        std::min<int64_t>(*ms + kDayChangeSlackMs, std::numeric_limits<int>::max())));
}

void DayleafWindow::CheckTheDay() {
    if (destroyed_) return;
    // A dialog's or message's own loop runs; the activation after it closes checks again.
    if (!QApplication::activeModalWidget()) FollowTheClock(*this);
    ScheduleDayChange();
}

void DayleafWindow::OnPrepareForSleep(bool sleeping) {
    if (!sleeping && dayTimer_) CheckTheDay();
}

void DayleafWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HandleCommand(CmdAbout);  // the About box is the program's help
        return;
    }
    const Qt::KeyboardModifiers m = event->modifiers();
    const int vk = VirtualKey(*event);
    if (vk != 0 && HandleKey(vk, (m & Qt::ControlModifier) != 0, (m & Qt::AltModifier) != 0,
                             (m & Qt::ShiftModifier) != 0)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DayleafWindow::OnText(QPoint p) const {
    const LessonView* view = gReader.view.get();
    if (!view || !view->text) return false;
    const TitleBarRect& bar = gReader.textWindow.titleBar;
    if (p.y() >= bar.top && p.y() <= bar.top + bar.height) return false;
    const int32_t g = gReader.device.surroundingGutter;
    const int32_t left = std::min(view->area.left, gReader.textWindow.fullLeft);
    const int32_t right = std::max(view->area.left + view->area.width,
                                   gReader.textWindow.fullLeft + gReader.textWindow.fullWidth);
    return left - g <= p.x() && p.x() <= right + g && view->area.top - g <= p.y() &&
           p.y() <= view->area.top + view->area.height;
}

void DayleafWindow::ShowSelection(bool follow) {
    LessonView* view = gReader.view.get();
    if (!view || destroyed_ || surfaceGone_) return;
    if (follow) ScrollSelectionIntoView(*view);
    DrawView(view, Background::Erase);
    UpdateScrollBar(this);
}

void DayleafWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || destroyed_) return QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    LessonView* view = gReader.view.get();
    if (view && !(event->modifiers() & Qt::ShiftModifier)) {
        const int32_t mark = NoteMarkAt(*view, p.x(), p.y());
        if (mark >= 0 && OpenNoteAt(static_cast<uint32_t>(mark), p)) return;
    }
    if (!OnText(p)) {
        HandleTap(*this, p.x(), p.y());
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Extends the selection, or starts one at the first verse on screen.
        const int32_t at = OffsetAtPoint(*view, p.x(), p.y());
        if (at < 0) return;
        uint32_t anchor = view->selectAnchor;
        VerseSpan first;
        if (!HasSelection(*view)) {
            if (!FirstVerseOnScreen(*view, &first)) return;
            anchor = first.begin;
        }
        SetSelection(*view, anchor, static_cast<uint32_t>(at));
        ShowSelection(false);
        return;
    }
    // Whether this is a click or the start of a drag is known when it moves or ends.
    pressed_ = true;
    dragging_ = false;
    pressAt_ = p;
}

void DayleafWindow::mouseMoveEvent(QMouseEvent* event) {
    if (readingFullScreen_ && bar_) {
        const QPoint at = event->position().toPoint();
        if (at.y() <= 1 || bar_->geometry().contains(at)) {
            RevealBar();
        } else if (bar_->isVisible()) {
            barTimer_->start(kBarIdleMs);
        }
    }
    LessonView* view = gReader.view.get();
    if (!pressed_ && view && !destroyed_) {
        // A note shows while the pointer rests on its mark.
        const QPoint p = event->position().toPoint();
        const int32_t mark = NoteMarkAt(*view, p.x(), p.y());
        std::vector<const Note*> notes;
        if (mark >= 0) {
            notes = NotesAt(PlaceOfVerse(
                VerseAt(MapLessonVerses(view->text.span()), static_cast<uint32_t>(mark))));
        }
        if (notes.empty()) {
            if (noteTipShown_) QToolTip::hideText();
            noteTipShown_ = false;
            unsetCursor();
        } else {
            QStringList parts;
            for (const Note* note : notes) {
                parts << QStringLiteral("<b>%1</b><br>%2")
                             .arg(ReferenceText(note->range).toHtmlEscaped(),
                                  QString::fromStdString(note->text)
                                      .toHtmlEscaped()
                                      .replace(QLatin1Char('\n'), QStringLiteral("<br>")));
            }
            QToolTip::showText(event->globalPosition().toPoint(),
                               parts.join(QStringLiteral("<hr>")), this);
            noteTipShown_ = true;
            setCursor(Qt::PointingHandCursor);
        }
    }
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) || !view || destroyed_) {
        return QWidget::mouseMoveEvent(event);
    }
    const QPoint p = event->position().toPoint();
    if (!dragging_) {
        if ((p - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        dragAnchor_ = OffsetAtPoint(*view, pressAt_.x(), pressAt_.y());
    }
    // Past the text's top or bottom edge the text moves under the pointer.
    if (p.y() > view->area.top + view->area.height) {
        ScrollBy(view, 1);
    } else if (p.y() < view->area.top) {
        ScrollBy(view, -1);
    }
    const int32_t at = OffsetAtPoint(*view, p.x(), p.y());
    if (dragAnchor_ < 0 || at < 0) return;
    SetSelection(*view, static_cast<uint32_t>(dragAnchor_), static_cast<uint32_t>(at));
    ShowSelection(false);
}

void DayleafWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_ || destroyed_) {
        return QWidget::mouseReleaseEvent(event);
    }
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        return;
    }
    LessonView* view = gReader.view.get();
    if (view && HasSelection(*view)) {
        ClearSelection(*view);
        DrawView(view, Background::Erase);
    }
    pagedFrom_ = view ? view->topRow : 0;
    HandleTap(*this, pressAt_.x(), pressAt_.y());
    clickPaged_ = view && gReader.view.get() == view && view->topRow != pagedFrom_;
    pagedAt_ = event->timestamp();
}

void DayleafWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    LessonView* view = gReader.view.get();
    if (event->button() != Qt::LeftButton || destroyed_ || !OnText(p)) {
        return QWidget::mouseDoubleClickEvent(event);
    }
    pressed_ = false;
    // The verse is the one that was under the pointer before the first click paged.
    if (clickPaged_ && event->timestamp() - pagedAt_ <=
                           static_cast<uint64_t>(QApplication::doubleClickInterval())) {
        view->topRow = pagedFrom_;
    }
    clickPaged_ = false;
    const int32_t at = OffsetAtPoint(*view, p.x(), p.y());
    if (at >= 0 && !SelectVerseAt(*view, static_cast<uint32_t>(at))) ClearSelection(*view);
    ShowSelection(false);
}

void DayleafWindow::contextMenuEvent(QContextMenuEvent* event) {
    LessonView* view = gReader.view.get();
    if (destroyed_ || !view || !view->text) return;
    QPoint p = event->pos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        if (!OnText(p)) return;
        // A click outside the selection works on the verse under the pointer.
        const int32_t at = OffsetAtPoint(*view, p.x(), p.y());
        const TextRange selected = SelectionOf(*view);
        if (at >= 0 && (static_cast<uint32_t>(at) < selected.start ||
                        static_cast<uint32_t>(at) >= selected.end)) {
            if (!SelectVerseAt(*view, static_cast<uint32_t>(at))) ClearSelection(*view);
            ShowSelection(false);
        }
    } else {
        p = QPoint(view->area.left, view->area.top);
        // Under the selection's first character shown (a verse starts with its style bytes).
        const TextRange selected = SelectionOf(*view);
        Rect box;
        for (uint32_t at = selected.start; at < selected.end && at < selected.start + 8; ++at) {
            if (CharacterBox(*view, at, &box)) {
                p = QPoint(box.left, box.bottom);
                break;
            }
        }
    }
    VerseRange verses;
    const bool haveVerses = SelectedVerses(*view, &verses);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TextMenu"));
    menu.setToolTipsVisible(true);
    QAction* copy = menu.addAction(TrQ("&Copy"));
    copy->setObjectName(QStringLiteral("TextMenuCopy"));
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    copy->setToolTip(haveVerses ? TrQ("Copy the selected verses with their reference")
                                : TrQ("Copy the whole lesson"));
    connect(copy, &QAction::triggered, this, [this] { HandleCommand(CmdCopy); });
    const auto offer = [&](const QString& label, const char* name,
                           void (*hook)(const VerseRange&)) {
        QAction* action = menu.addAction(label);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(hook && haveVerses);
        action->setToolTip(!hook        ? TrQ("Notes and highlights are not in this "
                                                     "version of Dayleaf yet")
                           : haveVerses ? QString()
                                        : TrQ("Select a verse first"));
        if (hook) connect(action, &QAction::triggered, this, [hook, verses] { hook(verses); });
    };
    offer(TrQ("Add &Note…"), "TextMenuNote", gSelectionHooks.addNote);
    AddHighlightMenu(menu, haveVerses, verses);
    if (haveVerses) {
        // The notes on the verses, from the keyboard as well as by their mark.
        std::vector<std::string> ids;
        for (const VersePlace& place : ShownVerses(verses)) {
            for (const Note* note : NotesAt(place)) {
                if (std::find(ids.begin(), ids.end(), note->id) == ids.end())
                    ids.push_back(note->id);
            }
        }
        for (const std::string& id : ids) {
            QAction* open = menu.addAction(TrQ("Open Note: ") + NoteSummary(*FindNote(id), 5));
            open->setObjectName(QStringLiteral("TextMenuOpenNote"));
            connect(open, &QAction::triggered, this, [this, id] { OpenNote(id); });
        }
    }
    QAction* bookmark = menu.addAction(TrQ("&Bookmark"));
    bookmark->setObjectName(QStringLiteral("TextMenuBookmark"));
    bookmark->setCheckable(true);
    bookmark->setChecked(IsCurrentLessonBookmarked());
    bookmark->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    bookmark->setToolTip(TrQ("Bookmark the lesson"));
    connect(bookmark, &QAction::triggered, this, [this] { HandleCommand(CmdBookmark); });
    menu.exec(mapToGlobal(p));
    event->accept();
}

void DayleafWindow::AddHighlightMenu(QMenu& menu, bool haveVerses, const VerseRange& verses) {
    QMenu* colours = menu.addMenu(TrQ("&Highlight"));
    colours->setObjectName(QStringLiteral("TextMenuHighlight"));
    colours->setEnabled(haveVerses);
    colours->menuAction()->setObjectName(QStringLiteral("TextMenuHighlightAction"));
    if (!haveVerses) colours->menuAction()->setToolTip(TrQ("Select a verse first"));
    static const struct {
        const char* label;
        const char* name;
        HighlightColour colour;
    } kColours[] = {
        {"&Yellow", "HighlightYellow", HighlightColour::Yellow},
        {"&Green", "HighlightGreen", HighlightColour::Green},
        {"&Blue", "HighlightBlue", HighlightColour::Blue},
        {"&Pink", "HighlightPink", HighlightColour::Pink},
    };
    for (const auto& c : kColours) {
        QAction* action = colours->addAction(TrQ(c.label));
        action->setObjectName(QString::fromLatin1(c.name));
        // A swatch in the theme's own colour for it.
        const Colour shade = gPalette.highlight[static_cast<size_t>(c.colour) - 1];
        QPixmap swatch(16, 16);
        swatch.fill(QColor(shade.red, shade.green, shade.blue));
        action->setIcon(QIcon(swatch));
        const HighlightColour colour = c.colour;
        connect(action, &QAction::triggered, this,
                [this, verses, colour] { HighlightVerses(verses, colour); });
    }
    colours->addSeparator();
    QAction* clear = colours->addAction(TrQ("&Clear"));
    clear->setObjectName(QStringLiteral("HighlightClear"));
    connect(clear, &QAction::triggered, this,
            [this, verses] { HighlightVerses(verses, HighlightColour::None); });
}

void DayleafWindow::ShowNotesChanged() {
    SaveNotesNow();
    if (sync_) sync_->LocalChange();
    if (LessonView* view = gReader.view.get(); view && !destroyed_ && !surfaceGone_) {
        DrawView(view, Background::Erase);
        UpdateScrollBar(this);
    }
    update();
}

void DayleafWindow::AddNoteOn(const VerseRange& verses) {
    const NoteRange range = NoteRangeOf(verses);
    if (!IsVersePlace(range.first) || !IsVersePlace(range.last)) return;
    QString text;
    if (ShowNoteDialog(this, ReferenceText(range), &text, false) != NoteDialogResult::Saved) return;
    if (text.trimmed().isEmpty()) return;
    AddNote(range, text.toStdString(), QDateTime::currentSecsSinceEpoch());
    ShowNotesChanged();
}

void DayleafWindow::OpenNote(const std::string& id) {
    const Note* note = FindNote(id);
    if (!note) return;
    QString text = QString::fromStdString(note->text);
    const QString reference = ReferenceText(note->range);
    switch (ShowNoteDialog(this, reference, &text, true)) {
        case NoteDialogResult::Cancelled: return;
        case NoteDialogResult::Saved:
            // An emptied note is removed, as Delete would.
            EditNote(id, text.trimmed().isEmpty() ? std::string() : text.toStdString(),
                     QDateTime::currentSecsSinceEpoch());
            break;
        case NoteDialogResult::Deleted: RemoveNote(id); break;
    }
    ShowNotesChanged();
}

bool DayleafWindow::OpenNoteAt(uint32_t offset, QPoint at) {
    LessonView* view = gReader.view.get();
    if (!view || !view->text) return false;
    const VersePlace place = PlaceOfVerse(VerseAt(MapLessonVerses(view->text.span()), offset));
    const std::vector<const Note*> notes = NotesAt(place);
    if (notes.empty()) return false;
    QToolTip::hideText();
    if (notes.size() == 1) {
        OpenNote(notes[0]->id);
        return true;
    }
    QMenu pick(this);
    pick.setObjectName(QStringLiteral("NotePicker"));
    for (const Note* note : notes) {
        const std::string id = note->id;
        connect(pick.addAction(NoteSummary(*note, 6)), &QAction::triggered, this,
                [this, id] { OpenNote(id); });
    }
    pick.exec(mapToGlobal(at));
    return true;
}

void DayleafWindow::GoToNote(const std::string& id) {
    const Note* note = FindNote(id);
    if (!note) return;
    VerseSpan where;
    const LessonId lesson = LessonOfVerse(note->range.first, &where);
    if (lesson == 0) {
        ShowMessageBox(MbOwner::MainWindow,
                       Fill(Tr(u"No lesson of this cycle holds %1."),
                            {ReferenceText(note->range).toStdU16String()}),
                       u"Dayleaf", MbIcon::Exclamation, MbButtons::Ok);
        return;
    }
    if (lesson != gReader.day.lessonId) GoToLesson(*this, lesson);
    LessonView* view = gReader.view.get();
    if (!view || gReader.day.lessonId != lesson) return;
    // The verse at the top, selected, so that Add Note, Highlight and Copy work on it.
    SelectVerseAt(*view, where.begin + 2);
    int32_t row = 0;
    for (uint32_t i = 0; i <= view->capacity && view->lines[i].style != 0; ++i) {
        if (view->lines[i].start + view->lines[i].length >= where.begin + 2) break;
        row += (view->lines[i].style & kStyleBlankRow) ? 2 : 1;
    }
    view->topRow = std::min<int32_t>(row, view->maxTopRow);
    ShowSelection(false);
}

void DayleafWindow::HighlightVerses(const VerseRange& verses, HighlightColour colour) {
    const std::vector<VersePlace> places = ShownVerses(verses);
    if (places.empty()) return;
    SetHighlight(places, colour);
    ShowNotesChanged();
}

void DayleafWindow::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0 || destroyed_) return;
    ScrollBy(gReader.view.get(), -notches * kWheelLines);
    UpdateScrollBar(this);
}

void DayleafWindow::closeEvent(QCloseEvent* event) {
    Destroy();
    event->accept();
}

bool DayleafWindow::event(QEvent* event) {
    // The desktop's theme and with it its palette changed (the application's palette changing
    // is most often our own doing, and not followed).
    if (event->type() == QEvent::ThemeChange && created_) FollowDesktop();
    // The date bar tells when the next day begins.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const TitleBarRect& bar = gReader.textWindow.titleBar;
        if (help->pos().y() >= bar.top && help->pos().y() < bar.top + bar.height) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(DayChangeText()), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    // Tab and Backtab are keys of the table's "any other key": never move the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

namespace {

// What the command line asks of the start.
struct StartOptions {
    bool startWithToday = false;
    bool showToday = false;  // and a running instance comes forward on today
    bool textGiven = false;
    std::string textId;  // when textGiven
};

// A fresh reader, the toolkit's services in place and the command line read.
StartOptions BeginTheStart(const std::u16string& commandLine) {
    gReader.mainWindow = MainWindow{};
    gReader.settings = Settings{};
    gReader.day = CurrentDay{};
    gReader.textWindow = TextWindow{};
    ResetQuitRequest();
    ResetSettingsState();
    InstallQtServices();
    KeepDialogsOnScreen();
#ifdef DAYLEAF_HAVE_SPEECH
    // A service installed before the start (the tests' recording engine) stays.
    if (!InstalledSpeechService()) InstallSpeechService(&QtSpeechService());
#endif
    SetSpeechDoneHandler(&SpeechDoneHook);
    InstallOutOfMemoryHandler(&OutOfMemoryStop);
    StartOptions options;
    const std::u16string rest = TakeTextSwitch(commandLine, &options.textId, &options.textGiven);
    options.showToday = IsShowTodaySwitch(rest);
    options.startWithToday = options.showToday || IsStartWithTodaySwitch(rest);
    gReader.mainWindow.startWithToday = options.startWithToday;
    return options;
}

enum class InstanceClaim : uint8_t { Ours, HandedOver };

// A running instance takes over; else this one listens for later starts (or, with no private
// folder for the socket, goes on alone).
InstanceClaim ClaimTheInstance(const StartOptions& options) {
    std::string why;
    // One reader per graphical session: a start on another display opens its own.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const std::string display =
        InstanceDisplayKey(QGuiApplication::platformName().toStdString(), std::getenv("DISPLAY"),
                           std::getenv("WAYLAND_DISPLAY"), runtimeDir);
    const auto path =
        InstanceSocketPath(runtimeDir, std::getenv("TMPDIR"), getuid(), display, &why);
    if (!path) {
        std::fprintf(stderr,
                     "dayleaf: no private folder for the instance socket (%s); a second "
                     "start will open a second window\n",
                     why.c_str());
        return InstanceClaim::Ours;
    }
    gInstanceServer = std::make_unique<InstanceServer>([](InstanceRequest request) {
        if (gWindowUp && TheDayleafWindow()) {
            TheDayleafWindow()->HandleInstanceRequest(request);
        } else if (!gInstanceRequestWaiting || request == InstanceRequest::FrontOnToday) {
            gInstanceRequestWaiting = request;
        }
    });
    const InstanceRequest request =
        options.showToday ? InstanceRequest::FrontOnToday : InstanceRequest::FrontOrToday;
    if (HandOverOrListen(*path, kInstanceTimeoutMs, *gInstanceServer, stderr, request)) {
        gInstanceServer.reset();
        // The running window keeps its text; the request it takes has no room for one.
        if (options.textGiven) {
            std::fprintf(stderr, "dayleaf: --text is left to the running window's Preferences\n");
        }
        return InstanceClaim::HandedOver;
    }
    gInstancePath = *path;
    return InstanceClaim::Ours;
}

// The hive, the device options and the settings. The stored day stays current unless the
// command line asks for today or it is no day of the calendar. No lesson is loaded yet.
void LoadTheSettings(const StartOptions& options) {
    OpenUserRegistry();
    gReader.device = DeviceOptions{};
    LoadDeviceOptions();
    LoadSettings();
    SetCurrentDay(0, options.startWithToday ? 1 : 0);
}

// The text: --text chooses one (as Preferences would); a stored id no built text has leaves
// the first shown, and stays stored. Returns what the reader is told about it (empty: nothing).
std::u16string ChooseTheText(const StartOptions& options) {
    std::u16string textNote;
    if (options.textGiven) {
        const int index = FindText(options.textId);
        if (index >= 0) {
            gReader.settings.text = index;
        } else {
            textNote = Fill(Tr(u"There is no text \"%1\" (see dayleaf-cli texts)."),
                            {std::u16string(options.textId.begin(), options.textId.end())});
        }
    } else if (const std::string unknown = UnknownStoredText(); !unknown.empty()) {
        textNote = Fill(Tr(u"The stored text \"%1\" is not built in."),
                        {std::u16string(unknown.begin(), unknown.end())});
    }
    // Without built texts (an edition installed on its own) the tables stay as they are.
    if (!ShowTextTables(gReader.settings.text)) gReader.settings.text = 0;
    if (!textNote.empty() && !InstalledTexts().empty()) {
        const std::string_view name =
            InstalledTexts()[static_cast<size_t>(gReader.settings.text)].name;
        textNote += u"\nShowing the " + std::u16string(name.begin(), name.end()) + u".";
        std::fprintf(stderr, "dayleaf: %s\n",
                     QString::fromStdU16String(textNote).toLocal8Bit().constData());
    }
    return textNote;
}

// A termination signal ends the program as the close request does (also while the window's
// creation shows a message).
void OnTerminationSignal() {
    // Whoever sent the signal cannot answer a box, and the run must end: should anything
    // hold the loop past a second, the program ends there and says what it could not save.
    static bool ending = false;
    if (!ending) {
        ending = true;
        // Goes with the window: a run whose window is gone has ended already.
        QObject* context = TheDayleafWindow() ? static_cast<QObject*>(TheDayleafWindow())
                                              : static_cast<QObject*>(qApp);
        QTimer::singleShot(kSignalGraceMs, context, [] {
            TellUnsavedSettings();
            std::fflush(nullptr);
            std::_Exit(0);
        });
    }
    if (SaveWithoutAsking()) {
        // The box of a failed save: closed, its save gives up and posts the quit request.
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            box->reject();
        }
        return;
    }
    if (TheDayleafWindow()) {
        TheDayleafWindow()->RequestDestroy();
    } else {
        QCoreApplication::exit(0);
    }
}

// What the window's creation may call on is in place before it is made: the calendar and
// bookmark hooks, the quit handler and the termination signal's.
void InstallTheHooks() {
    gReader.textWindow.hooks.showCalendar = &CalendarHook;
    gReader.textWindow.hooks.updateBookmarkCheck = &BookmarkCheckHook;
    gViewDecorator = &DecorateView;
    gSelectionHooks.addNote = &AddNoteHook;
    InstallQuitHandler(&QuitHandler);
    InstallTerminationHandler(&OnTerminationSignal);
}

// The window, or none when it ended during its creation (its settings are saved already).
DayleafWindow* MakeTheWindow() {
    auto* window = new DayleafWindow();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (window->Destroyed()) return nullptr;
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, window,
                     [window](QSessionManager&) { window->Destroy(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { window->Destroy(); });
    return window;
}

// The first frame is painted before the loop runs, not at its first turn; what the start has to
// tell follows it.
void ShowTheWindow(DayleafWindow* window, const std::u16string& textNote) {
    if (gReader.device.fullScreen) {
        window->showFullScreen();
    } else if (gReader.settings.window.maximized) {
        window->showMaximized();
    } else {
        window->show();
    }
    // Left full screen for reading last time: so again, over the window's own place.
    if (gReader.settings.fullScreenReading && !gReader.device.fullScreen) {
        window->HandleCommand(CmdFullScreen);
    }
    window->UpdateNow();
    if (!textNote.empty()) {
        ShowMessageBox(MbOwner::MainWindow, textNote, u"Dayleaf", MbIcon::Exclamation,
                       MbButtons::Ok);
    }
    // Told once, here: the quit does not ask about a file that can never be written.
    if (const std::string blocked = SettingsBlockedReason(); !blocked.empty()) {
        const QString text =
            TrQ("The settings file\n%1\ncannot be used: %2.\n\nThis run starts from "
                "the defaults, and nothing of it will be saved.")
                .arg(QString::fromStdString(DefaultRegistryPath()),
                     QString::fromStdString(blocked));
        ShowMessageBox(MbOwner::MainWindow, text.toStdU16String(), u"Dayleaf", MbIcon::Exclamation,
                       MbButtons::Ok);
    }
    // Once, at the start: a damaged notes file was kept aside, or the file cannot be used.
    if (const std::u16string notice = NotesFileNotice(); !notice.empty()) {
        gReader.notes.problemTold = true;
        ShowMessageBox(MbOwner::MainWindow, notice, u"Dayleaf", MbIcon::Exclamation, MbButtons::Ok);
    }
    // Should no frame come (a window started minimised), the icon still arrives.
    QTimer::singleShot(kIconFallbackMs, window, [window] { window->ScheduleIcon(); });
    window->setFocus();
    window->WatchTheClock();
    if (window->Sync()) window->Sync()->Follow();
    gWindowUp = true;
    if (gInstanceRequestWaiting) {
        // A start that came while this one was still on its way.
        const InstanceRequest request = *gInstanceRequestWaiting;
        gInstanceRequestWaiting.reset();
        window->HandleInstanceRequest(request);
    }
}

}  // namespace

int StartDayleaf(const std::u16string& commandLine) {
    const StartOptions options = BeginTheStart(commandLine);
    // Decided before the hive is opened: a start that ends here must leave the settings file as
    // it found it, even one that could not be read.
    if (ClaimTheInstance(options) == InstanceClaim::HandedOver) return 0;
    LoadTheSettings(options);
    const std::u16string textNote = ChooseTheText(options);
    InstallTheHooks();
    DayleafWindow* window = MakeTheWindow();
    if (!window) {
        FinishDayleaf();
        return 0;
    }
    ShowTheWindow(window, textNote);
    return -1;
}

void FinishDayleaf() {
    RemoveTerminationHandler();
    if (DayleafWindow* window = TheDayleafWindow()) {
        window->Destroy();
        QtMessageBoxService().SetOwner(nullptr);
        delete window;
    }
    gReader.mainWindow = MainWindow{};
    InstallQuitHandler(nullptr);
    if (gInstanceServer) {
        gInstanceServer->Close();
        gInstanceServer.reset();
    }
    gInstancePath.clear();
    gWindowUp = false;
    gInstanceRequestWaiting.reset();
    gReader.textWindow.hooks = TextWindowHooks{};
    SetSpeechDoneHandler(nullptr);
}

int RunDayleaf(const std::u16string& commandLine) {
    const int started = StartDayleaf(commandLine);
    if (started >= 0) return started;
    const int code = QuitRequested() ? QuitExitCode() : QApplication::exec();
    FinishDayleaf();
    return code;
}
