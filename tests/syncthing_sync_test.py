#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
"""Two homes whose sync folders a real Syncthing keeps alike: two Syncthing instances on
127.0.0.1 (no discovery, relays, NAT or reporting; each knows the other by a static address)
share one folder, each home marks its own days with dayleaf-cli, and once Syncthing has carried
each device file across, `sync` on each home tells what came in and `progress` and `bookmarks`
show the union; then an unmark on one home and a mark on the other, made while both run,
travel the same way. No conflict copy appears.
Run as: syncthing_sync_test.py PATH/TO/dayleaf-cli SCRATCH-DIR.
Exit 77 (skipped) where syncthing is not installed or cannot start."""

import ctypes
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.request
import xml.etree.ElementTree as ET

SKIP = 77
START_TIMEOUT = 60  # seconds for an instance to answer on its API
SYNC_TIMEOUT = 120  # seconds for a file to reach the other folder
FOLDER_ID = "dayleaf-sync"
TODAY = "2026-12-18"
KEY = "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]"

CLI, DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []
running = []  # the Syncthing processes, killed whatever happens
HOMES = []


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


def fail(why):
    print("FAILED: " + why)
    for home in HOMES:
        log = os.path.join(home.syncthing, "syncthing.log")
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                print("--- last lines of %s:\n%s" % (log, "".join(f.readlines()[-30:])))
    sys.exit(1)


def check(name, ok, detail):
    if not ok:
        failures.append("%s:\n%s" % (name, detail))


def stop_all():
    for proc in running:
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    for proc in running:
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
    running.clear()
    for home in HOMES:
        if home.log is not None:
            home.log.close()
            home.log = None


def on_signal(number, _frame):
    stop_all()
    sys.exit(128 + number)


for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(s, on_signal)

LIBC = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def die_with_parent():
    # Should this script be killed outright (a ctest timeout), Syncthing goes with it.
    os.setsid()
    LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def free_ports(count):
    sockets = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


class Home:
    """One machine: a Syncthing home, a Dayleaf home and the folder they share."""

    def __init__(self, name):
        self.name = name
        self.root = os.path.join(DIR, name)
        self.syncthing = os.path.join(self.root, "syncthing")
        self.dayleaf = os.path.join(self.root, "dayleaf")
        self.folder = os.path.join(self.root, "folder")
        self.registry = os.path.join(self.dayleaf, "registry.reg")
        self.device_id = None
        self.api_key = "dayleaf-test-key-" + name
        self.gui_port = self.listen_port = None
        self.proc = None
        self.log = None
        for d in (os.path.join(self.dayleaf, "tmp"), os.path.join(self.folder, ".stfolder")):
            os.makedirs(d)
        os.makedirs(os.path.join(self.dayleaf, "run"), mode=0o700)

    def env(self):
        return dict(os.environ, HOME=self.root, XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                    XDG_DATA_HOME=os.path.join(self.root, "data"), STNODEFAULTFOLDER="1",
                    STNOUPGRADE="1", STNORESTART="1",
                    STMONITORED="1")  # no monitor process: the one killed is the one serving

    def generate(self):
        try:
            r = subprocess.run(["syncthing", "generate", "--home=" + self.syncthing,
                                "--no-default-folder", "--skip-port-probing"], env=self.env(),
                               capture_output=True, text=True, timeout=120)
        except (OSError, subprocess.TimeoutExpired) as e:
            skip("syncthing generate did not run: %s" % e)
        ids = [l.split("Device ID:", 1)[1].strip() for l in (r.stdout + r.stderr).splitlines()
               if "Device ID:" in l]
        if r.returncode != 0 or not ids:
            skip("syncthing generate failed (exit %d):\n%s%s" % (r.returncode, r.stdout, r.stderr))
        self.device_id = ids[0]

    def write_config(self, peer):
        path = os.path.join(self.syncthing, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        defaults = root.find("defaults")
        gui = root.find("gui")
        gui.set("enabled", "true")
        gui.set("tls", "false")
        gui.find("address").text = "127.0.0.1:%d" % self.gui_port
        gui.find("apikey").text = self.api_key
        options = root.find("options")
        settings = {
            "listenAddress": "tcp://127.0.0.1:%d" % self.listen_port,
            "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false",
            "relaysEnabled": "false", "natEnabled": "false", "urAccepted": "-1",
            "crashReportingEnabled": "false", "autoUpgradeIntervalH": "0",
            "startBrowser": "false", "announceLANAddresses": "false",
            "stunKeepaliveStartS": "0", "reconnectionIntervalS": "2", "setLowPriority": "false",
        }
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ET.SubElement(options, key)
            element.text = value
        for old in root.findall("device"):
            if old.get("id") != self.device_id:
                root.remove(old)
        for old in root.findall("folder"):
            root.remove(old)
        # The peer and the folder take the defaults this very Syncthing wrote as their templates.
        device = ET.fromstring(ET.tostring(defaults.find("device")))
        device.set("id", peer.device_id)
        device.set("name", peer.name)
        device.find("address").text = "tcp://127.0.0.1:%d" % peer.listen_port
        folder = ET.fromstring(ET.tostring(defaults.find("folder")))
        for template in folder.findall("device"):
            folder.remove(template)
        folder.set("id", FOLDER_ID)
        folder.set("label", "Dayleaf")
        folder.set("path", self.folder)
        folder.set("type", "sendreceive")
        folder.set("rescanIntervalS", "2")  # where the watcher cannot watch, a rescan still sees
        folder.set("fsWatcherEnabled", "true")
        folder.set("fsWatcherDelayS", "1")
        for d in (self.device_id, peer.device_id):
            ET.SubElement(folder, "device", {"id": d, "introducedBy": ""})
        first = list(root).index(root.find("gui"))
        root.insert(first, device)
        root.insert(first, folder)
        tree.write(path)

    def start(self):
        if self.log is None:
            self.log = open(os.path.join(self.syncthing, "syncthing.log"), "a")
        self.proc = subprocess.Popen(
            ["syncthing", "serve", "--home=" + self.syncthing, "--no-browser", "--no-restart",
             "--no-upgrade", "--gui-apikey=" + self.api_key],
            env=self.env(), stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent)
        running.append(self.proc)

    def api(self, path):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui_port, path),
                                         headers={"X-API-Key": self.api_key})
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.loads(reply.read().decode())

    def answers(self):
        try:
            return self.api("/rest/system/ping").get("ping") == "pong"
        except (OSError, ValueError):
            return False

    def connected_to(self, peer):
        try:
            connections = self.api("/rest/system/connections")["connections"]
            return connections.get(peer.device_id, {}).get("connected", False)
        except (OSError, ValueError, KeyError, AttributeError):
            return False

    def cli(self, *args):
        env = dict(os.environ, HOME=self.dayleaf, DAYLEAF_REGISTRY=self.registry,
                   DAYLEAF_TODAY=TODAY, TZ="UTC", XDG_RUNTIME_DIR=os.path.join(self.dayleaf, "run"),
                   TMPDIR=os.path.join(self.dayleaf, "tmp"))
        r = subprocess.run([CLI, "--sync-folder", self.folder] + list(args), env=env,
                           capture_output=True, text=True, timeout=300)
        if r.returncode != 0:
            fail("dayleaf-cli %s on home %s exited %d:\n%s%s" % (" ".join(args), self.name,
                                                                 r.returncode, r.stdout, r.stderr))
        return r.stdout

    def own_file(self):
        device = self.device_file_id()
        if device is None:
            return None
        mine = glob.glob(os.path.join(self.folder, "*-%s.dayleaf-sync.json" % device))
        return mine[0] if len(mine) == 1 else None

    def device_file_id(self):
        with open(self.registry) as f:
            for line in f:
                if line.startswith('"SyncDevice"='):
                    return line.split("=", 1)[1].strip().strip('"')
        return None

    def progress(self):
        return json.loads(self.cli("progress", "--json"))


def wait_for(what, condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        for home in HOMES:
            if home.proc is not None and home.proc.poll() is not None:
                fail("Syncthing of home %s exited (%d) while waiting for %s" %
                     (home.name, home.proc.returncode, what))
        time.sleep(0.25)
    fail("no %s within %d s" % (what, timeout))


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def carried(source, target):
    """Whether target's folder holds source's device file as source last wrote it."""
    mine = source.own_file()
    if mine is None:
        return False
    copy = read_bytes(os.path.join(target.folder, os.path.basename(mine)))
    return copy is not None and copy == read_bytes(mine)


if shutil.which("syncthing") is None:
    skip("syncthing is not installed (the Debian package syncthing)")

shutil.rmtree(DIR, ignore_errors=True)
os.makedirs(DIR)
A, B = Home("a"), Home("b")
HOMES[:] = [A, B]
started = time.monotonic()

try:
    for home in HOMES:
        home.generate()
    # Each home marks its own days, and b also keeps a bookmark, before the two
    # have met: a command on b does not merge a's file before the sync that tells of it.
    with open(B.registry, "w") as f:
        f.write("Windows Registry Editor Version 5.00\n\n%s\n\"Bookmarks\"=hex:05,07\n" % KEY)
    A.cli("mark", "2026-12-14", "2026-12-15")
    B.cli("mark", "2026-12-16", "2026-12-17")
    for home in HOMES:
        check("home %s wrote its own device file" % home.name, home.own_file() is not None,
              os.listdir(home.folder))

    # A port taken between choosing and listening makes an instance exit: choose again.
    for attempt in range(3):
        ports = free_ports(4)
        A.gui_port, A.listen_port, B.gui_port, B.listen_port = ports
        A.write_config(B)
        B.write_config(A)
        # One after the other, so that b's first dial finds a listening and the two do not
        # dial each other at the same moment.
        for home in HOMES:
            home.start()
            deadline = time.monotonic() + START_TIMEOUT
            while time.monotonic() < deadline and home.proc.poll() is None:
                if home.answers():
                    break
                time.sleep(0.25)
        if all(h.proc.poll() is None and h.answers() for h in HOMES):
            break
        stop_all()
    else:
        logs = ""
        for home in HOMES:
            with open(os.path.join(home.syncthing, "syncthing.log"), errors="replace") as f:
                logs += "--- home %s:\n%s" % (home.name, "".join(f.readlines()[-15:]))
        skip("Syncthing cannot start on 127.0.0.1 here:\n" + logs)

    wait_for("connection between the two instances",
             lambda: A.connected_to(B) and B.connected_to(A), SYNC_TIMEOUT)
    wait_for("device file of a in b's folder", lambda: carried(A, B), SYNC_TIMEOUT)
    wait_for("device file of b in a's folder", lambda: carried(B, A), SYNC_TIMEOUT)

    host = json.load(open(A.own_file()))["host"]
    out = A.cli("sync")
    check("sync on a tells what came from b", "2 marks, 1 bookmark, 0 notes from " + host in out,
          out)
    out = B.cli("sync")
    check("sync on b tells what came from a", "2 marks, 0 bookmarks, 0 notes from " + host in out,
          out)
    for home in HOMES:
        p = home.progress()
        union = (p["read"], p["counted"], p["missed"], p["missedDays"])
        check("progress on %s shows the union" % home.name, union == (4, 5, 0, []),
              json.dumps(p))
        out = home.cli("bookmarks")
        check("bookmarks on %s shows b's bookmark" % home.name, out.startswith("0x0705\t"), out)

    # While both run: a clears a day that b marked, and b marks today; each change travels.
    A.cli("mark", "--unread", "2026-12-16")
    B.cli("mark", "2026-12-18")
    wait_for("device file of a with the unmark in b's folder", lambda: carried(A, B), SYNC_TIMEOUT)
    wait_for("device file of b with today in a's folder", lambda: carried(B, A), SYNC_TIMEOUT)
    for home in HOMES:
        home.cli("sync")
    for home in HOMES:
        p = home.progress()
        check("progress on %s has today and lacks the unmarked day" % home.name,
              (p["read"], p["counted"], [m["date"] for m in p["missedDays"]])
              == (4, 5, ["2026-12-16"]), json.dumps(p))

    # One writer a file: Syncthing never had to make a conflict copy.
    for home in HOMES:
        names = sorted(n for n in os.listdir(home.folder) if not n.startswith("."))
        check("folder of %s holds the two device files and nothing else" % home.name,
              len(names) == 2 and all(n.endswith(".dayleaf-sync.json") for n in names)
              and not any("sync-conflict" in n for n in names), names)
finally:
    stop_all()

print("took %.1f s" % (time.monotonic() - started))
if failures:
    print("\n\n".join(failures))
    sys.exit(1)
print("ok")
