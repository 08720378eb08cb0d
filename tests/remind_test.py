#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# dayleaf-cli remind against a small notification service on a private session bus (run under
# dbus-run-session): one notification with the lesson's range when today is unread, none when it
# is read, exit 1 when no service answers, and the action opening the reader on today.
# Usage: dbus-run-session -- remind_test.py DAYLEAF-CLI SCRATCH-DIR
import os
import shutil
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

CLI, DIR = sys.argv[1], sys.argv[2]
shutil.rmtree(DIR, ignore_errors=True)
os.makedirs(DIR)
HIVE = os.path.join(DIR, "registry.reg")
TODAY = "2026-12-18"  # 8 Tevet 5787, the 20th day of its cycle: Genesis 42:1–43:34
SUMMARY = "Today's lesson: Genesis 42:1–43:34"
failures = []

# A copy of the program beside a stand-in for the reader, which writes down how it was started.
shutil.copy(CLI, os.path.join(DIR, "dayleaf-cli"))
CLI = os.path.join(DIR, "dayleaf-cli")
STARTED = os.path.join(DIR, "started")
with open(os.path.join(DIR, "dayleaf"), "w") as f:
    f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > %s\n" % STARTED)
os.chmod(os.path.join(DIR, "dayleaf"), 0o755)

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
loop = GLib.MainLoop()


class Notifications(dbus.service.Object):
    IFACE = "org.freedesktop.Notifications"

    def __init__(self):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.sent = []
        self.answer = "close"  # what follows each notification: "close", "action" or nothing
        self.capabilities = ["actions", "body"]

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.sent.append({"app": str(app), "summary": str(summary), "body": str(body),
                          "actions": [str(a) for a in actions],
                          "hints": {str(k): str(v) for k, v in hints.items()}})
        nid = dbus.UInt32(len(self.sent) + 40)
        if self.answer == "close":
            GLib.timeout_add(100, lambda: (self.NotificationClosed(nid, dbus.UInt32(2)), False)[1])
        elif self.answer == "action":
            def act():
                self.ActionInvoked(dbus.UInt32(nid + 1), "default")  # another notification's
                self.ActionInvoked(nid, "default")
                self.NotificationClosed(nid, dbus.UInt32(2))
                return False
            GLib.timeout_add(100, act)
        return nid

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, nid, key):
        pass


def remind(hive_text, args=(), today=TODAY, zone=None):
    """Runs remind while the loop serves the bus; gives the finished process."""
    with open(HIVE, "w") as f:
        f.write(hive_text)
    env = dict(os.environ, DAYLEAF_REGISTRY=HIVE, DAYLEAF_TODAY=today,
               XDG_STATE_HOME=os.path.join(DIR, "state"))
    if zone:
        env["TZ"] = zone
    proc = subprocess.Popen([CLI, "remind"] + list(args), env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    timer = {"left": 600}

    def poll():
        timer["left"] -= 1
        if proc.poll() is not None or timer["left"] <= 0:
            loop.quit()
            return False
        return True

    GLib.timeout_add(50, poll)
    loop.run()
    if proc.poll() is None:
        proc.kill()
    out, err = proc.communicate()
    return proc.returncode, out, err


def check(name, ok, detail):
    if not ok:
        failures.append("%s:\n%s" % (name, detail))


def hive_with_today(read, extra=""):
    bits = bytearray(49)
    if read:
        bits[19 // 8] |= 1 << (19 % 8)  # day 19 of the cycle from 2026-11-29
    return ("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-"
            "English]\n\"Read 5787\"=hex:" + ",".join("%02x" % b for b in bits) + "\n" + extra)


# No service on the bus yet: unread today fails clearly; read today needs no service at all.
rc, out, err = remind(hive_with_today(False))
check("no service", rc == 1 and "no notification service" in err, "%d %s %s" % (rc, out, err))
rc, out, err = remind(hive_with_today(True))
check("read, no service needed", rc == 0 and not err, "%d %s" % (rc, err))

name = dbus.service.BusName("org.freedesktop.Notifications", bus)
server = Notifications()

rc, out, err = remind(hive_with_today(False))
check("unread: one notification", rc == 0 and len(server.sent) == 1, "%d %s %s" % (rc, err, server.sent))
if server.sent:
    n = server.sent[0]
    check("its text", n["summary"] == SUMMARY and n["body"] == "8 Tevet, 5787" and
          n["app"] == "Dayleaf" and n["actions"] == ["default", "Open Dayleaf"] and
          n["hints"].get("desktop-entry") == "dayleaf", str(n))
check("closed without the action: the reader is not started", not os.path.exists(STARTED), "")

server.sent.clear()
rc, out, err = remind(hive_with_today(True))
check("read: no notification", rc == 0 and server.sent == [], "%d %s %s" % (rc, err, server.sent))
rc, out, err = remind("Windows Registry Editor Version 5.00\n")
check("no marks at all: a notification", rc == 0 and len(server.sent) == 1, str(server.sent))

server.sent.clear()
server.answer = "action"
rc, out, err = remind(hive_with_today(False))
started = open(STARTED).read() if os.path.exists(STARTED) else ""
check("the action opens the reader on today", rc == 0 and len(server.sent) == 1 and
      started == "/today\n", "%d %s %r" % (rc, err, started))

# A service without actions: the notification goes without one, and remind does not wait.
server.sent.clear()
server.answer = None
server.capabilities = ["body"]
rc, out, err = remind(hive_with_today(False))
check("no actions offered", rc == 0 and len(server.sent) == 1 and server.sent[0]["actions"] == [],
      "%d %s %s" % (rc, err, server.sent))

# The last reminder says so and when the day ends; like the first, only while today is unread.
server.capabilities = ["actions", "body"]
server.answer = "close"
for read in (False, True):
    server.sent.clear()
    rc, out, err = remind(hive_with_today(read), ["--last"])
    want = 0 if read else 1
    check("last reminder, read %s" % read, rc == 0 and len(server.sent) == want, "%d %s %s" % (rc, err, server.sent))
    if server.sent:
        n = server.sent[0]
        check("the last reminder's text", n["summary"] == "Last reminder: Genesis 42:1–43:34" and
              n["body"] == "8 Tevet, 5787; the day ends at 00:00", str(n))

# Before the day ends by sunset in Jerusalem (16:38 on 18 December): 30 minutes before it the
# first, 10 before it the last, each once, and nothing once the day is read or has ended.
SUNSET = "\"DayBegins\"=\"sunset\"\n\"RemindBefore\"=dword:0000001e\n"
shutil.rmtree(os.path.join(DIR, "state"), ignore_errors=True)
steps = [("16:00", False, None), ("16:10", False, "Today's lesson: "), ("16:12", False, None),
         ("16:20", True, None), ("16:30", False, "Last reminder: "), ("16:31", False, None),
         ("16:45", False, None)]
for at, read, wanted in steps:
    server.sent.clear()
    rc, out, err = remind(hive_with_today(read, SUNSET), ["--due"], today="2026-12-18T%s" % at,
                          zone="Asia/Jerusalem")
    got = server.sent[0]["summary"] if server.sent else None
    check("due at %s (read %s)" % (at, read), rc == 0 and len(server.sent) == (1 if wanted else 0) and
          (got or "").startswith(wanted or ""), "%d %s %s" % (rc, err, server.sent))
# Read at the last moment: the last reminder is handled and not sent.
shutil.rmtree(os.path.join(DIR, "state"), ignore_errors=True)
server.sent.clear()
rc, out, err = remind(hive_with_today(True, SUNSET), ["--due"], today="2026-12-18T16:29",
                      zone="Asia/Jerusalem")
check("read: no last reminder", rc == 0 and server.sent == [], "%d %s %s" % (rc, err, server.sent))

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
