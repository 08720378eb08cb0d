// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader under a Spanish locale: every menu and submenu, the lesson's own menu, every dialog
// the reader opens and its messages, walked for what they show (texts, tooltips, accessible names,
// titles, list headers and items), and none of it may be one of the program's English texts,
// read from its sources. The date bar, Qt's own buttons and the text it starts on besides.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "calendar/day_rule.h"
#include "calendar/study_progress.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/translation.h"
#include "platform/windows1252.h"
#include "program_home.h"
#include "qt/platform/qt_translation.h"
#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "resources/texts.h"
#include "shell/commands.h"
#include "state/reader_state.h"
#include "tests/qt_modal.h"
#include "textview/verses.h"

namespace {

// What a text shows, without its mnemonic and its keys: "&Buscar\tAlt+F3" is "Buscar".
QString Shown(QString text) {
    // Only the part before the first tab is kept, so a menu's shortcut does not count as text.
    text = text.section(QLatin1Char('\t'), 0, 0);
    // A doubled ampersand stands for a real one. It is parked as \x01 while the mnemonic marks are
    // removed: "R&&D" becomes "R\x01D" and then "R&D".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // Trims the ends and turns each run of white space, line breaks included, into one space.
    // Texts that differ only in wrapping then compare equal.
    return text.simplified();
}

// The C++ escapes the program's texts use.
QString Unescape(const QString& body) {
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c != QLatin1Char('\\') || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const QChar e = body[++i];
        if (e == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (e == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (e == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (e == QLatin1Char('u') && i + 4 < body.size()) {
            out += QChar(body.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else {
            // An escaped quote or backslash stands for the character itself.
            out += e;
        }
    }
    return out;
}

// Every string literal of the program's sources (joined where the code joins them), as shown.
std::set<QString> EnglishSourceTexts() {
    std::set<QString> texts;
    // Matches a whole run of literals with nothing but white space between them, as the compiler
    // would join them. "Search " "Again" is one match here, and the next expression takes its two
    // bodies out one by one.
    const QRegularExpression literal(QStringLiteral(R"re(((?:u8|u|L)?"(?:[^"\\\n]|\\.)*"\s*)+)re"));
    const QRegularExpression piece(QStringLiteral(R"re((?:u8|u|L)?"((?:[^"\\\n]|\\.)*)")re"));
    // A text needs two Latin letters in a row to count, so a bare pattern such as "%1: %2" is
    // never looked for.
    const QRegularExpression words(QStringLiteral("[A-Za-z]{2}"));
    // The tests' folder is not in this list, so the strings written in this test do not count as
    // texts of the program.
    for (const char* folder :
         {"platform", "content", "resources", "settings", "calendar", "textview", "bookmarks",
          "clipboard", "notes", "state", "dialogs", "shell", "qt", "tools/cli"}) {
        QDirIterator it(QStringLiteral(DAYLEAF_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The books' names in both languages are the texts' own.
            if (path.endsWith(QStringLiteral("textview/verses.cpp"))) continue;
            QFile file(path);
            // A file that cannot be opened is passed over. The test later asserts on three known
            // texts, so a wrong source folder cannot pass for a clean result.
            if (!file.open(QIODevice::ReadOnly)) continue;
            // A character literal ('"') would pair with the next string's quote; comments quote
            // what is no text of the program.
            const QString source =
                QString::fromUtf8(file.readAll())
                    .remove(QRegularExpression(QStringLiteral(R"re('(\\.|[^'\\])')re")))
                    .remove(QRegularExpression(QStringLiteral(R"re(^\s*//.*$)re"),
                                               QRegularExpression::MultilineOption));
            for (auto m = literal.globalMatch(source); m.hasNext();) {
                QString joined;
                const QString run = m.next().captured(0);
                for (auto p = piece.globalMatch(run); p.hasNext();) {
                    joined += Unescape(p.next().captured(1));
                }
                // Unescaping comes first: a \t written in the source has to be a real tab before
                // Shown can cut the text there.
                const QString shown = Shown(joined);
                if (shown.contains(words)) texts.insert(shown);
            }
        }
    }
    return texts;
}

// One text as met on the screen. The text is already in the form Shown gives, so it compares
// directly with the sources' texts; the place serves only the failure message.
struct Seen {
    QString text;
    QString where;
};

// Gathers the texts in the order met and keeps repeats. The test relies on that: a growing list is
// its sign that a message box came up, even if its texts were seen before.
class Collector {
public:
    // A text that is empty once its mnemonic and keys are gone is dropped.
    void Add(const QString& text, const QString& where) {
        const QString shown = Shown(text);
        if (!shown.isEmpty()) seen.push_back({shown, where});
    }

    // Walks the accessibility tree depth first. A null interface ends a branch, depth stops after
    // 12, and the limit of 4000 nodes is shared by every call on this collector, since the counter
    // is never set back.
    void Accessible(QAccessibleInterface* a, const QString& where, int depth = 0) {
        if (!a || depth > 12 || visited_ > 4000) return;
        ++visited_;
        // The lesson itself is the text, not the interface.
        if (a->role() != QAccessible::EditableText && a->role() != QAccessible::StaticText) {
            Add(a->text(QAccessible::Name), where + QStringLiteral(" accessible name"));
            Add(a->text(QAccessible::Description),
                where + QStringLiteral(" accessible description"));
        }
        // At most 400 children of a node are visited, so one long list cannot use up the whole
        // allowance of nodes.
        const int n = std::min(a->childCount(), 400);
        for (int i = 0; i < n; ++i) Accessible(a->child(i), where, depth + 1);
    }

    // Action and Menu call each other, so submenus of any depth are walked, and the path in
    // "where" grows by one " > " at each level.
    void Action(QAction* action, const QString& where) {
        if (action->isSeparator()) return;
        const QString here = where + QStringLiteral(" > ") + action->text();
        Add(action->text(), here);
        // Without a tooltip of its own, a QAction returns its text stripped of the mnemonic. Such
        // a text may be added twice, which changes nothing in the result.
        if (action->toolTip() != action->text()) Add(action->toolTip(), here + " tooltip");
        if (QMenu* sub = action->menu()) Menu(sub, here);
    }

    // The menu need not be on the screen. The signal goes out before the title and the actions are
    // read, so what its handlers fill in is read too.
    void Menu(QMenu* menu, const QString& where) {
        // A menu fills some items as it opens.
        emit menu->aboutToShow();
        Add(menu->title(), where);
        for (QAction* a : menu->actions()) Action(a, where);
    }

    // Reads a window and all its descendants, first through their widget properties and then
    // through the accessibility tree.
    void Widget(QWidget* top, const QString& where) {
        Add(top->windowTitle(), where + QStringLiteral(" title"));
        std::vector<QWidget*> all = {top};
        for (QWidget* w : top->findChildren<QWidget*>()) all.push_back(w);
        for (QWidget* w : all) {
            // isVisibleTo asks whether the widget would show if top did, so hidden parts are left
            // out even while top itself is not shown. The top widget is always read.
            if (!w->isVisibleTo(top) && w != top) continue;
            const QString here = where + QStringLiteral(" ") + w->objectName();
            Add(w->toolTip(), here + QStringLiteral(" tooltip"));
            Add(w->accessibleName(), here + QStringLiteral(" accessible name"));
            Add(w->accessibleDescription(), here + QStringLiteral(" accessible description"));
            if (auto* l = qobject_cast<QLabel*>(w)) Add(l->text(), here);
            if (auto* b = qobject_cast<QAbstractButton*>(w)) Add(b->text(), here);
            if (auto* g = qobject_cast<QGroupBox*>(w)) Add(g->title(), here);
            if (auto* e = qobject_cast<QLineEdit*>(w)) Add(e->placeholderText(), here);
            if (auto* c = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < c->count(); ++i) Add(c->itemText(i), here + " item");
            }
            if (auto* t = qobject_cast<QTreeWidget*>(w)) {
                QTreeWidgetItem* header = t->headerItem();
                for (int i = 0; header && i < header->columnCount(); ++i) {
                    Add(header->text(i), here + " header");
                }
            }
            // Actions attached to a widget include a menu bar's entries, and through them the
            // menus below.
            for (QAction* a : w->actions()) Action(a, here);
        }
        // This reaches what has no widget of its own, such as the rows of an item view.
        Accessible(QAccessible::queryAccessibleInterface(top), where);
    }

    std::vector<Seen> seen;

private:
    // Nodes visited so far, over all calls of Accessible.
    int visited_ = 0;
};

// Collects the next modal dialog's texts, then closes it.
void CollectDialog(DayleafWindow* w, uint16_t command, Collector* out, bool* shown) {
    *shown = false;
    // Registered before the command is sent: a modal dialog holds HandleCommand until it closes,
    // so the answer has to be waiting already.
    WhenDialogShows([out, shown, command](QDialog* d) {
        *shown = true;
        out->Widget(d, QStringLiteral("dialog of ") + QLatin1String(CommandName(command)));
        // Rejected rather than accepted, so the dialog closes as if cancelled.
        d->reject();
    });
    w->HandleCommand(command);
    QTest::qWait(50);
}

}  // namespace

// First every text is collected under the Spanish locale, then the collection is compared with the
// literals of the sources, less those that are rightly the same in both languages. Locale, date
// and reader are global to the process, so the end of the test puts them back.
TEST(Spanish, NoEnglishTextIsLeftInTheReader) {
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(home.Make());
    // LANGUAGE, LC_ALL and LC_MESSAGES all go before LANG, so they are unset for LANG to decide.
    qputenv("LANG", "es_ES.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    ASSERT_EQ(InstallTranslations({DAYLEAF_BUILD_LOCALE_DIR}), "es");
    InstallEditionResources();
    SetFixedLocalDate(GregorianDate{12, 18, 2026});  // 8 Tevet 5787

    Collector seen;
    // Every message box, its buttons included, is collected and answered.
    QTimer boxes;
    // The timer also ticks inside the event loop of a modal box, which is how a box is answered
    // while the command that opened it is still running.
    boxes.setInterval(20);
    QObject::connect(&boxes, &QTimer::timeout, [&seen] {
        // Any other modal dialog gives null here and is left to its own WhenDialogShows callback.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        seen.Widget(box, QStringLiteral("message"));
        box->reject();
        // Should the box still be up after reject, its last button is pressed; an open box would
        // hold up the test and be collected again at the next tick.
        if (box->isVisible() && !box->buttons().isEmpty()) box->buttons().last()->click();
    });
    boxes.start();

    ASSERT_EQ(StartDayleaf(u""), -1);
    DayleafWindow* w = TheDayleafWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    // No text stored: a Spanish reader starts on the Reina-Valera.
    EXPECT_EQ(gReader.settings.text, FindText("rv1909"));
    std::u16string bar;
    // The title is zero-terminated and has one Windows-1252 byte for each character.
    for (const uint8_t* p = gReader.day.dateTitle; *p; ++p) bar += Windows1252ToUnicode(*p);
    EXPECT_EQ(bar, u"8 de Tebeth de 5787");
    // The bar when behind, and its tooltip: when the next day begins.
    uint8_t standing[sizeof(CurrentDay::dateTitle) + 32];
    // The three days behind add " · 3 atrasados", 14 bytes in Windows-1252, which fits in the 32
    // spare bytes.
    const int32_t standingLength = FormatStandingTitle(
        gReader.day.dateTitle, gReader.day.dateTitleLength, 3, standing, sizeof standing);
    std::u16string behind;
    for (int32_t i = 0; i < standingLength; ++i) behind += Windows1252ToUnicode(standing[i]);
    EXPECT_EQ(behind, u"8 de Tebeth de 5787 \u00B7 3 atrasados");
    seen.Add(QString::fromStdString(DayChangeText()), QStringLiteral("date bar tooltip"));

    seen.Widget(w, QStringLiteral("main window"));
    seen.Menu(w->GoMenu(), QStringLiteral("Go menu"));
    seen.Menu(w->ViewMenu(), QStringLiteral("View menu"));

    // The lesson's own menu.
    QTimer popup;
    popup.setInterval(20);
    bool menuShown = false;
    // The menu's own event loop runs inside sendEvent, and only there can this timer tick. Closing
    // the menu ends that loop and lets sendEvent return, so menuShown can be checked straight
    // after.
    QObject::connect(&popup, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        menuShown = true;
        seen.Menu(menu, QStringLiteral("lesson menu"));
        menu->close();
    });
    popup.start();
    const QPoint at(40, 80);
    QContextMenuEvent keyboardMenu(QContextMenuEvent::Keyboard, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &keyboardMenu);
    popup.stop();
    EXPECT_TRUE(menuShown);

    for (const uint16_t command : {CmdAbout, CmdFont, CmdPreferences, CmdIndex, CmdCalendar,
                                   CmdGoToVerse, CmdSearch, CmdCatchUp, CmdYear}) {
        bool shown = false;
        CollectDialog(w, command, &seen, &shown);
        EXPECT_TRUE(shown) << CommandName(command);
    }
    // The search's list: its count, its rows and their days.
    bool listed = false;
    WhenDialogShows([&seen, &listed](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>();
        auto* listAll = d->findChild<QAbstractButton*>(QStringLiteral("listAll"));
        auto* status = d->findChild<QLabel*>(QStringLiteral("listStatus"));
        ASSERT_TRUE(edit && listAll && status);
        edit->setText(QStringLiteral("Mathusala"));
        listAll->click();
        // The list fills off the event loop; it ends with the count alone.
        for (int i = 0;
             i < 1000 && (status->text().isEmpty() || status->text().contains(QChar(0x2026)));
             ++i) {
            // Waits at most 1000 times 10 ms, about ten seconds. An ellipsis in the status means
            // that the list is still filling.
            QTest::qWait(10);
        }
        listed = !status->text().isEmpty();
        seen.Widget(d, QStringLiteral("search list"));
        if (auto* list = d->findChild<QAbstractItemView*>()) {
            const QAbstractItemModel* model = list->model();
            // The first 20 rows are enough to see how a row is worded.
            for (int r = 0; model && r < model->rowCount() && r < 20; ++r) {
                seen.Add(model->index(r, 0).data().toString(), QStringLiteral("search list row"));
            }
        }
        d->reject();
    });
    w->HandleCommand(CmdSearch);
    QTest::qWait(50);
    EXPECT_TRUE(listed);
    // The note editor.
    bool noteShown = false;
    WhenDialogShows([&seen, &noteShown](QDialog* d) {
        noteShown = true;
        seen.Widget(d, QStringLiteral("note"));
        d->reject();
    });
    w->AddNoteOn(VerseRange{{0, 42, 1}, {0, 42, 1}});  // Genesis 42:1, in the day's lesson
    QTest::qWait(50);
    EXPECT_TRUE(noteShown);
    // A bookmark set, then the question on taking it away.
    w->HandleCommand(CmdBookmark);
    // Taken after the first command has set the bookmark, so only what the second one brings up
    // can raise the count.
    const size_t asked = seen.seen.size();
    w->HandleCommand(CmdBookmark);
    QTest::qWait(50);
    EXPECT_GT(seen.seen.size(), asked) << "no question on removing the bookmark";

    // Messages: a search that finds nothing, a verse that is no verse.
    const size_t before = seen.seen.size();
    // "qxq" is put straight into the stored search, since Search Again shows no dialog to type it
    // in. The zero ends the text whatever stood there before.
    gReader.settings.searchString[0] = 'q';
    gReader.settings.searchString[1] = 'x';
    gReader.settings.searchString[2] = 'q';
    gReader.settings.searchString[3] = 0;
    w->HandleCommand(CmdSearchAgain);
    QTest::qWait(100);
    EXPECT_GT(seen.seen.size(), before) << "no message for a search that finds nothing";
    WhenDialogShows([&seen](QDialog* d) {
        if (auto* edit = d->findChild<QLineEdit*>()) edit->setText(QStringLiteral("Sal 999"));
        // OK, as the reader presses it: the dialog stays and says what is wrong.
        if (auto* box = d->findChild<QDialogButtonBox*>())
            box->button(QDialogButtonBox::Ok)->click();
        QTest::qWait(50);
        seen.Widget(d, QStringLiteral("go to verse after a wrong reference"));
        d->reject();
    });
    w->HandleCommand(CmdGoToVerse);
    QTest::qWait(100);
    // The last text is in; from here on the collection is only read.
    boxes.stop();

    // Texts the same in both languages: the catalogue's own, the texts' names, the program's.
    std::set<QString> same = {QStringLiteral("Dayleaf")};
    // Font lists show family names, which stay the same in every language and may equal a literal
    // of the sources.
    for (const QString& family : QFontDatabase::families()) same.insert(family);
    for (const TextEntry& t : InstalledTexts()) {
        same.insert(QString::fromLatin1(t.name.data(), static_cast<qsizetype>(t.name.size())));
    }
    const std::set<QString> english = EnglishSourceTexts();
    // With no texts read from the sources nothing could match and the test would pass without
    // checking anything, hence three texts known to be there.
    ASSERT_TRUE(english.count(QStringLiteral("Search Again")) &&
                english.count(QStringLiteral("Go")) &&
                english.count(QStringLiteral("The reminder could not be %1: %2")))
        << "the sources' texts were not read from " DAYLEAF_SOURCE_DIR;
    std::string bytes, error;
    ASSERT_EQ(ReadWholeFile(DAYLEAF_BUILD_LOCALE_DIR "/es/LC_MESSAGES/dayleaf.mo", 1 << 24, &bytes,
                            &error),
              FileReadResult::Ok);
    MessageTable catalogue;
    ASSERT_TRUE(ParseCatalogue(bytes, &catalogue));
    for (const auto& [id, text] : catalogue) {
        // An entry translated by itself is meant to look the same in Spanish.
        if (id == text) same.insert(Shown(QString::fromStdString(id)));
    }
    std::vector<QString> longEnglish;
    for (const QString& e : english) {
        // Only texts of 12 or more characters with two or more spaces are looked for inside
        // others. "Search Again" has 12 characters but one space, so it must match whole; a short
        // word such as "Go" would turn up inside "Gomorra".
        if (e.size() >= 12 && e.count(QLatin1Char(' ')) >= 2 && !same.count(e)) {
            longEnglish.push_back(e);
        }
    }
    std::set<QString> left;
    // Either of the two labels is enough to show that Qt's own translation is loaded.
    bool sawQtOwn = false;
    for (const Seen& s : seen.seen) {
        if (s.text == QStringLiteral("Aceptar") || s.text == QStringLiteral("Cancelar")) {
            sawQtOwn = true;
        }
        if (same.count(s.text)) continue;
        bool found = english.count(s.text) > 0;
        // A text built from parts: an English sentence of the sources inside it.
        for (auto e = longEnglish.begin(); !found && e != longEnglish.end(); ++e) {
            found = s.text.contains(*e);
        }
        // Being a set, this names each text once for each place it was seen.
        if (found) left.insert(s.text + QStringLiteral("   [") + s.where + QStringLiteral("]"));
    }
    EXPECT_TRUE(sawQtOwn) << "Qt's own buttons are not in Spanish (qt6-translations-l10n)";
    EXPECT_TRUE(left.empty()) << [&] {
        std::string all;
        for (const QString& l : left) all += l.toStdString() + "\n";
        return all;
    }();
    // Repeats count too. The floor keeps a walk that collected next to nothing from passing.
    EXPECT_GT(seen.seen.size(), 200u);

    // The reader is ended before the date and the messages it uses are put back.
    FinishDayleaf();
    SetFixedLocalDate(std::nullopt);
    UseMessages({}, "");
    qunsetenv("LANG");
}
