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
        self.count = 0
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
        # Unique over the run, as a real service's: a waiter of an earlier case may still listen.
        self.count += 1
        nid = dbus.UInt32(self.count + 40)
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


def serve(until, seconds):
    """Runs the loop, serving the bus, until until() holds or the time is up."""
    timer = {"left": int(seconds * 20)}

    def poll():
        timer["left"] -= 1
        if until() or timer["left"] <= 0:
            loop.quit()
            return False
        return True

    GLib.timeout_add(50, poll)
    loop.run()


def remind(hive_text, args=(), today=TODAY, zone=None, extra_env=None, seconds=30):
    """Runs remind while the loop serves the bus; gives the finished process. Its output goes
    to files: a waiter it leaves behind keeps what it inherited open."""
    with open(HIVE, "w") as f:
        f.write(hive_text)
    env = dict(os.environ, DAYLEAF_REGISTRY=HIVE, DAYLEAF_TODAY=today,
               XDG_STATE_HOME=os.path.join(DIR, "state"))
    env.pop("INVOCATION_ID", None)  # not a systemd unit unless a case says so
    env.update(extra_env or {})
    if zone:
        env["TZ"] = zone
    with open(os.path.join(DIR, "out"), "w+") as out, open(os.path.join(DIR, "err"), "w+") as err:
        proc = subprocess.Popen([CLI, "remind"] + list(args), env=env, stdout=out, stderr=err)
        serve(lambda: proc.poll() is not None, seconds)
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        out.seek(0)
        err.seek(0)
        return proc.returncode, out.read(), err.read()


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

# The click comes after remind has ended: a waiter it left hears it and starts the reader,
# which comes forward on today.
server.sent.clear()
server.answer = "action"
rc, out, err = remind(hive_with_today(False))
serve(lambda: os.path.exists(STARTED), 10)
started = open(STARTED).read() if os.path.exists(STARTED) else ""
check("the action opens the reader on today", rc == 0 and len(server.sent) == 1 and
      started == "--show-today\n", "%d %s %r" % (rc, err, started))

# A service that offers actions and never says anything more: remind ends all the same, at
# once, and the reminder has gone.
if os.path.exists(STARTED):
    os.remove(STARTED)
server.sent.clear()
server.answer = None
began = GLib.get_monotonic_time()
rc, out, err = remind(hive_with_today(False))
took = (GLib.get_monotonic_time() - began) / 1e6
check("no answer to the notification: remind does not wait for it", rc == 0 and took < 10 and
      len(server.sent) == 1, "%d after %.1f s %s %s" % (rc, took, err, server.sent))


# Run by the user manager (INVOCATION_ID): the waiter asks the manager for a scope of its own,
# and the reader is started in one through systemd-run, so that neither ends with the service.
class Manager(dbus.service.Object):
    IFACE = "org.freedesktop.systemd1.Manager"

    def __init__(self):
        super().__init__(bus, "/org/freedesktop/systemd1")
        self.units = []

    @dbus.service.method(IFACE, in_signature="ssa(sv)a(sa(sv))", out_signature="o")
    def StartTransientUnit(self, name, mode, properties, aux):
        self.units.append((str(name), str(mode), {str(k): v for k, v in properties}))
        return dbus.ObjectPath("/org/freedesktop/systemd1/job/1")


manager_name = dbus.service.BusName("org.freedesktop.systemd1", bus)
manager = Manager()
tools = os.path.join(DIR, "tools")
os.makedirs(tools)
RAN = os.path.join(DIR, "systemd-run")
with open(os.path.join(tools, "systemd-run"), "w") as f:
    f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > %s\n"
            "while [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"\n" % RAN)
os.chmod(os.path.join(tools, "systemd-run"), 0o755)
server.sent.clear()
server.answer = "action"
rc, out, err = remind(hive_with_today(False),
                      extra_env={"INVOCATION_ID": "0123456789abcdef", "PATH": tools})
serve(lambda: os.path.exists(STARTED), 10)
started = open(STARTED).read() if os.path.exists(STARTED) else ""
ran = open(RAN).read().split("\n") if os.path.exists(RAN) else []
unit = manager.units[0] if manager.units else ("", "", {})
check("under the user manager: a scope for the waiter", rc == 0 and
      unit[0].startswith("dayleaf-reminder-") and unit[0].endswith(".scope") and
      unit[1] == "fail" and [int(p) for p in unit[2].get("PIDs", [])] ==
      [int(unit[0][len("dayleaf-reminder-"):-len(".scope")])], "%d %s %s" % (rc, err, manager.units))
check("under the user manager: the reader in a scope of its own", started == "--show-today\n" and
      ran[:4] == ["--user", "--scope", "--quiet", "--collect"] and
      ran[4:] == ["--", os.path.join(DIR, "dayleaf"), "--show-today", ""],
      "%r %r %s" % (started, ran, err))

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
