#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
"""A screen reader's view of the reader: an AT-SPI client on a private session bus reads the
lesson from the main window's text, a character's box, the caret on the first verse shown and
the selection Shift+Down makes; walks the calendar's table (its weekday columns, the marked
cell, the focus following the cursor's keys) and the table of contents' tree (the day's entry,
its depth and place, the focus following the highlight, a branch opened); opens the Go menu by
its action and by Alt+G and presses an item by name; presses "Next Day" through its action and
reads the next lesson. Run as: atspi_reader_test.py PATH/TO/dayleaf.
Exit 77 (skipped) without an X server."""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMEOUT = 20  # seconds for each wait on the program
CONTEXT = None  # the main context that delivers AT-SPI events, once there is a bus


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


def fail(why):
    print("FAILED: " + why)
    sys.exit(1)


def wait_for(what, probe):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # the tree changes under us while the program starts
            found = None
        if found:
            return found
        # Delivers the program's events to the listeners.
        deadline_step = time.monotonic() + 0.2
        while time.monotonic() < deadline_step:
            if not CONTEXT or not CONTEXT.iteration(False):
                time.sleep(0.02)
    fail("timed out waiting for " + what)


def find(acc, match, depth=0):
    if acc is None or depth > 12:
        return None
    if match(acc):
        return acc
    for i in range(acc.childCount):
        hit = find(acc.getChildAtIndex(i), match, depth + 1)
        if hit:
            return hit
    return None


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def start_xvfb():
    if not shutil.which("Xvfb"):
        skip("no Xvfb, so no X server can be started")
    if not shutil.which("xdotool"):
        fail("xdotool is not installed (scripts/setup installs it)")
    # Xvfb picks a free display itself and names it when it is ready: choosing a number here
    # would race other tests starting servers at the same time.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 0.1)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if number.strip().isdigit():
        return server, ":%d" % int(number)
    if server.poll() is None:
        server.kill()
    server.wait()
    skip("no X server could be started")


def main():
    if len(sys.argv) != 2:
        fail("usage: atspi_reader_test.py DAYLEAF")
    program = sys.argv[1]
    # Inside the private bus: the child of dbus-run-session.
    if not os.environ.get("DAYLEAF_ATSPI_BUS"):
        if not shutil.which("dbus-run-session"):
            skip("no dbus-run-session for a private session bus")
        env = dict(os.environ, DAYLEAF_ATSPI_BUS="1")
        try:
            run = subprocess.run(["dbus-run-session", "--", sys.executable, __file__, program],
                                 env=env, timeout=TIMEOUT * 6)
        except subprocess.TimeoutExpired:
            fail("the test did not end in time")
        sys.exit(run.returncode)

    try:
        import pyatspi
        from gi.repository import GLib
    except ImportError:
        skip("python3-pyatspi is not installed")
    global CONTEXT
    CONTEXT = GLib.MainContext.default()
    heard = []  # (event type, role, name) as a screen reader hears them

    def listen(event):
        try:
            heard.append((event.type, event.source.getRole(), event.source.name, event.detail1))
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(listen, "object:state-changed:focused",
                                           "object:text-caret-moved", "object:text-changed",
                                           "object:text-selection-changed")

    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="dayleaf-atspi-")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               DAYLEAF_TODAY="2027-12-19", XDG_RUNTIME_DIR=runtime,
               DAYLEAF_REGISTRY=os.path.join(home, "dayleaf.reg"), HOME=home)
    reader = None
    try:
        reader = subprocess.Popen([program], env=env)

        def the_app():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == reader.pid:
                    return app
            return None

        app = wait_for("the program on the accessibility bus", the_app)

        def the_text():
            return find(app, lambda a: a.getRole() == pyatspi.ROLE_TEXT and
                        a.name == "Lesson" and "In the beginning" in text_of(a))

        text = wait_for('the text "In the beginning" (19 Kislev 5788)', the_text)
        state = text.getState()
        if not state.contains(pyatspi.STATE_READ_ONLY) or state.contains(pyatspi.STATE_EDITABLE):
            fail("the lesson text is not read-only")
        first = text_of(text)
        caret = text.queryText().caretOffset
        if not first[caret:].startswith("1 In the beginning"):
            fail("the caret %d of a new lesson is not on its first verse: %r" %
                 (caret, first[caret:caret + 20]))
        # A character's box: inside the text's, and the point in its middle is that character.
        t = text.queryText()
        x, y, w, h = t.getCharacterExtents(caret + 2, pyatspi.DESKTOP_COORDS)
        area = text.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if w <= 0 or h <= 0 or not (area.x <= x and x + w <= area.x + area.width and
                                    area.y <= y and y + h <= area.y + area.height):
            fail("the box %r of the character %r is not inside the text's %r" %
                 ((x, y, w, h), first[caret + 2], area))
        hit = t.getOffsetAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)
        if hit not in (caret + 2, caret + 3):
            fail("the point in the middle of character %d is character %d" % (caret + 2, hit))
        if t.getNSelections() != 0:
            fail("a new lesson has a selection")
        # Paging moves the caret to the first character shown, at the start of a word.
        # Without a window manager nothing gives the window the keyboard: xdotool does.
        focus = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                str(reader.pid), "--name", "Dayleaf", "windowfocus", "--sync"], env=env,
                               timeout=TIMEOUT)
        if focus.returncode != 0:
            fail("xdotool could not focus the window")
        wait_for("the focus on the lesson text",
                 lambda: text.getState().contains(pyatspi.STATE_FOCUSED))
        wait_for("the focus announced on the lesson text",
                 lambda: any(e[0].startswith("object:state-changed:focused") and e[2] == "Lesson"
                             and e[3] == 1 for e in heard))
        subprocess.run(["xdotool", "key", "Next"], env=env, timeout=TIMEOUT)
        caret = wait_for("the caret to follow Page Down",
                         lambda: text.queryText().caretOffset or None)
        wait_for("the caret's move announced",
                 lambda: ("object:text-caret-moved", pyatspi.ROLE_TEXT, "Lesson", caret)
                 in heard)
        if first[caret - 1] not in " \n":
            fail("the caret %d after Page Down is inside a word: %r" %
                 (caret, first[caret - 8:caret + 8]))
        # Shift+Down selects the first verse on screen; the reader hears it and reads it.
        del heard[:]
        subprocess.run(["xdotool", "key", "shift+Down"], env=env, timeout=TIMEOUT)
        t = text.queryText()
        wait_for("a selection after Shift+Down", lambda: t.getNSelections() == 1)
        start, end = t.getSelection(0)
        chosen = first[start:end]
        if start != caret or not chosen[:3].strip().isdigit() or len(chosen) < 20:
            fail("the selection %d-%d after Shift+Down is not the verse at the caret %d: %r" %
                 (start, end, caret, chosen))
        wait_for("the selection announced",
                 lambda: any(e[0] == "object:text-selection-changed" for e in heard))
        subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=TIMEOUT)
        wait_for("no selection after Escape", lambda: t.getNSelections() == 0)
        # A selection made by the screen reader is the view's.
        t.setSelection(0, caret, caret + 5) if t.getNSelections() else t.addSelection(caret, caret + 5)
        if t.getNSelections() != 1 or tuple(t.getSelection(0)) != (caret, caret + 5):
            fail("the selection set through AT-SPI reads %r" %
                 (t.getSelection(0) if t.getNSelections() else None,))
        t.removeSelection(0)
        window = text.parent
        if "19 Kislev, 5788" not in (window.description or ""):
            fail("the window's description %r lacks the date" % window.description)

        def focus_heard(name):
            return any(e[0].startswith("object:state-changed:focused") and e[2] == name and
                       e[3] == 1 for e in heard)

        def main_key(key):
            dialog_key("Dayleaf", key, exact=True)

        def dialog_key(title, key, exact=False):
            # Without a window manager the dialog gets the keyboard only when given it. The
            # search by name also lists the main window, so each window's own name is asked.
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                    str(reader.pid), "--name", title], env=env,
                                   capture_output=True, text=True, timeout=TIMEOUT)
            def named(w):
                name = subprocess.run(["xdotool", "getwindowname", w], env=env,
                                      capture_output=True, text=True, timeout=TIMEOUT).stdout
                return name.strip() == title if exact else title in name
            windows = [w for w in found.stdout.split() if named(w)]
            if not windows:
                fail("no window named %r" % title)
            sent = subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1], "key"] + key.split(),
                                  env=env, timeout=TIMEOUT)
            if sent.returncode != 0:
                fail("xdotool could not send %s to the window %r" % (key, title))

        def press_ok():
            # Keys reach a dialog only through a window manager; its OK button is pressed here.
            ok = find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "OK")
            if ok is None:
                fail("the dialog has no OK button")
            ok.queryAction().doAction(0)
            wait_for("the dialog to close",
                     lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                                  a.name == "OK") is None or None)

        # The Go menu: under the bar's "Go", opened by its action, each item named without its
        # shortcut, which is its key binding; the first item takes the focus. An item pressed by
        # name closes the menu and runs; a check item then reads checked.
        go = find(app, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == "Go" and
                  a.parent.getRole() == pyatspi.ROLE_MENU_BAR)
        if go is None:
            fail('no menu item "Go" in a menu bar')
        go_action = go.queryAction()
        go_names = [go_action.getName(i) for i in range(go_action.nActions)]
        if "ShowMenu" not in go_names:
            fail('"Go" has no action that opens its menu: %r' % go_names)

        def the_menu():
            return find(go, lambda a: a.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU) and
                        a.getState().contains(pyatspi.STATE_SHOWING) and a.childCount > 0)

        def menu_item(menu, name):
            hit = find(menu, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == name)
            if hit is None:
                fail("the Go menu has no item %r: %r" %
                     (name, [menu.getChildAtIndex(i).name for i in range(menu.childCount)]))
            return hit

        def press(acc):
            act = acc.queryAction()
            names = [act.getName(i) for i in range(act.nActions)]
            if "Press" not in names:
                fail("%r has no Press action: %r" % (acc.name, names))
            act.doAction(names.index("Press"))
            return act.getKeyBinding(names.index("Press"))

        def menu_closed():
            return not any(go.getChildAtIndex(i).getState().contains(pyatspi.STATE_SHOWING)
                           for i in range(go.childCount))

        del heard[:]
        go_action.doAction(go_names.index("ShowMenu"))
        menu = wait_for("the Go menu open under its item", the_menu)
        wait_for('the focus announced on the menu\'s first item "About"',
                 lambda: focus_heard("About"))
        font = menu_item(menu, "Font")
        font_action = font.queryAction()
        binding = font_action.getKeyBinding(0)
        if "Ctrl+F" not in binding.split(";"):
            fail("the Font item's key binding %r lacks its shortcut" % binding)
        bookmark = menu_item(menu, "Bookmark")
        if bookmark.getState().contains(pyatspi.STATE_CHECKED):
            fail("the Bookmark item is checked on a day without a bookmark")
        press(bookmark)
        wait_for("the Go menu to close after an item was pressed", menu_closed)
        # Alt+G opens it from the keyboard; the item pressed now reads checked.
        del heard[:]
        main_key("alt+g")
        menu = wait_for("the Go menu open by Alt+G", the_menu)
        wait_for('the focus announced on "About" after Alt+G', lambda: focus_heard("About"))
        if not menu_item(menu, "Bookmark").getState().contains(pyatspi.STATE_CHECKED):
            fail("the Bookmark item is not checked after it was pressed")
        subprocess.run(["xdotool", "key", "Down"], env=env, timeout=TIMEOUT)
        wait_for("the focus announced on the next item", lambda: focus_heard("Font"))
        subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=TIMEOUT)
        wait_for("the Go menu to close on Escape", menu_closed)
        # Pressed again, the bookmark goes once its removal is confirmed, and the item says so.
        go_action.doAction(go_names.index("ShowMenu"))
        press(menu_item(wait_for("the Go menu open again", the_menu), "Bookmark"))
        yes = wait_for("the question whether to remove the bookmark",
                       lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                                    a.name == "Yes"))
        yes.queryAction().doAction(0)
        wait_for("the question to close",
                 lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                              a.name == "Yes") is None or None)
        wait_for("the Bookmark item unchecked after the second press",
                 lambda: not bookmark.getState().contains(pyatspi.STATE_CHECKED))
        wait_for("the Go menu to close after the second press", menu_closed)

        # The calendar: a table of cells named by their dates, the marked one selected, the
        # focus on the cursor's cell.
        main_key("ctrl+d")
        marked_name = "19 Kislev 5788, Sunday 19 December 2027"
        cell = wait_for("the calendar's cell " + marked_name,
                        lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_TABLE_CELL and
                                     a.name == marked_name))
        if cell.parent.getRole() != pyatspi.ROLE_TABLE:
            fail("the calendar's cells are not in a table")
        # Opening, the reader hears the table, then the cursor's cell.
        wait_for("the focus announced on the cursor's cell at the opening",
                 lambda: focus_heard(marked_name))
        if not cell.getState().contains(pyatspi.STATE_SELECTED):
            fail("the marked day's cell is not selected")
        focused = [table_cell.name for table_cell in
                   (cell.parent.getChildAtIndex(i) for i in range(cell.parent.childCount))
                   if table_cell.getState().contains(pyatspi.STATE_FOCUSED)]
        if focused != [marked_name]:
            fail("the cursor's cell is not the one focused: %r" % focused)
        table = cell.parent.queryTable()
        if table.nColumns != 7 or table.nRows not in (5, 6):
            fail("the calendar is a table of %d by %d" % (table.nRows, table.nColumns))
        weekdays = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
        headers = [table.getColumnHeader(c) for c in range(7)]
        if [h.name if h else None for h in headers] != weekdays:
            fail("the column headers are %r" % [h.name if h else None for h in headers])
        if [table.getColumnDescription(c) for c in range(7)] != weekdays:
            fail("the column descriptions are not the weekdays")
        index = cell.getIndexInParent()
        row, column = table.getRowAtIndex(index), table.getColumnAtIndex(index)
        if column != 0 or table.getAccessibleAt(row, column).name != marked_name:
            fail("the marked Sunday is at row %d, column %d" % (row, column))
        box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        grid = cell.parent.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width <= 0 or box.height <= 0 or not (
                grid.x <= box.x and box.x + box.width <= grid.x + grid.width and
                grid.y <= box.y and box.y + box.height <= grid.y + grid.height):
            fail("the marked cell's place %r is not inside the grid's %r" % (box, grid))
        # The cursor moves by keys sent to the dialog's own window, and the screen reader hears
        # the next day's cell take the focus.
        dialog_key("Hebrew Calendar", "ctrl+Right")
        next_name = "20 Kislev 5788, Monday 20 December 2027"
        wait_for("the focus announced on " + next_name, lambda: focus_heard(next_name))
        if not table.getAccessibleAt(row, 1).getState().contains(pyatspi.STATE_FOCUSED):
            fail("the cell after the cursor's move is not focused")
        if not cell.getState().contains(pyatspi.STATE_SELECTED):
            fail("the mark left the marked day when the cursor moved")
        press_ok()

        # The table of contents: a tree opened on the day's own entry under its book, each
        # item telling its depth; Ctrl+Down moves the highlight and the focus with it.
        main_key("ctrl+i")
        entry = "1:1\u20133:24"
        # Qt hands a tree item to AT-SPI in the role of a table cell, as its own trees are tables.
        item_roles = (pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_CELL)
        item = wait_for("the index entry " + entry,
                        lambda: find(app, lambda a: a.getRole() in item_roles and
                                     a.name == entry and a.parent.getRole() == pyatspi.ROLE_TREE))
        tree = item.parent
        if tree.getRole() != pyatspi.ROLE_TREE:
            fail("the index's items are not in a tree")
        if item.description != "level 3, in Torah, Genesis":
            fail("the entry's description is %r" % item.description)
        genesis = find(tree, lambda a: a.getRole() in item_roles and a.name == "Genesis")
        if genesis is None or not genesis.getState().contains(pyatspi.STATE_EXPANDABLE):
            fail("the entry's book is not an item that opens")
        wait_for("the focus announced on the day's entry", lambda: focus_heard(entry))
        box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        over = genesis.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.height <= 0 or box.y < over.y + over.height or box.x <= over.x:
            fail("the entry's place %r is not below and right of its book's %r" % (box, over))
        after = tree.getChildAtIndex(item.getIndexInParent() + 1)
        dialog_key("Choose Section", "ctrl+Down")
        wait_for("the focus announced on the next entry " + after.name,
                 lambda: focus_heard(after.name))
        # Up to the book, which Ctrl+Right opens: the reader hears it and finds it expanded.
        dialog_key("Choose Section", "ctrl+Up ctrl+Up")
        wait_for("the focus announced on Genesis", lambda: focus_heard("Genesis"))
        dialog_key("Choose Section", "ctrl+Right")
        wait_for("Genesis expanded",
                 lambda: find(tree, lambda a: a.name == "Genesis" and
                              a.getState().contains(pyatspi.STATE_EXPANDED)))
        press_ok()

        button = find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                      a.name == "Next Day")
        if button is None:
            fail('no button named "Next Day"')
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names and "press" not in names:
            fail("the Next Day button has no press action: %r" % names)
        action.doAction(names.index("Press" if "Press" in names else "press"))

        def next_text():
            now = text_of(text)
            return now if now and now != first else None

        second = wait_for("the next day's text", next_text)
        wait_for("the new lesson announced",
                 lambda: any(e[0].startswith("object:text-changed:insert") and e[2] == "Lesson"
                             for e in heard))
        if "In the beginning" in second:
            fail("the next day still shows the first lesson")
        wait_for("the date of the next day in the description",
                 lambda: "20 Kislev, 5788" in (text.parent.description or ""))
        print("ok: read %d characters, pressed Next Day, read %d characters of the next lesson"
              % (len(first), len(second)))
    finally:
        if reader is not None:
            reader.terminate()
            try:
                reader.wait(timeout=10)
            except subprocess.TimeoutExpired:
                reader.kill()
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)


main()
