#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# dayleaf-cli progress and mark on a table of hand-written hives: the summary and the missed
# days, the JSON form, marks through the save, days too old to keep refused and days ahead
# counted, a damaged value left alone, and mark refused while a reader listens on its socket;
# days skipped with mark --skip counted apart, and the year at a glance. Usage:
# cli_progress_test.py DAYLEAF-CLI SCRATCH-DIR
import json
import os
import shutil
import socket
import subprocess
import sys
from datetime import date, timedelta

CLI, DIR = sys.argv[1], sys.argv[2]
shutil.rmtree(DIR, ignore_errors=True)
os.makedirs(DIR)
HIVE = os.path.join(DIR, "registry.reg")
KEY = "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]"

# The cycle of 5787 (a leap cycle) runs from 19 Kislev, 2026-11-29, for 385 days.
FIRST = date(2026, 11, 29)
failures = []


def cycle_value(days, size=49, extra=None):
    bits = bytearray(size)
    for d in days:
        i = (d - FIRST).days
        bits[i // 8] |= 1 << (i % 8)
    if extra:
        extra(bits)
    return '"Read 5787"=hex:' + ",".join("%02x" % b for b in bits)


def hive(*lines):
    return "Windows Registry Editor Version 5.00\n\n" + KEY + "\n" + "".join(l + "\n" for l in lines)


def run(args, today, env_extra=None):
    env = dict(os.environ, DAYLEAF_REGISTRY=HIVE, DAYLEAF_TODAY=today,
               XDG_RUNTIME_DIR=os.path.join(DIR, "run"), TMPDIR=os.path.join(DIR, "tmp"))
    env.update(env_extra or {})
    return subprocess.run([CLI] + args, env=env, capture_output=True, text=True, timeout=60)


def check(name, ok, detail):
    if not ok:
        failures.append("%s:\n%s" % (name, detail))


def days(*spans):
    out = []
    for a, b in spans:
        d = a
        while d <= b:
            out.append(d)
            d += timedelta(days=1)
    return out


os.makedirs(os.path.join(DIR, "run"), mode=0o700)
os.makedirs(os.path.join(DIR, "tmp"))

RANGE = r"[^\t\n]+ [0-9]+:[0-9]+"
import re

# progress: (name, stored days, today, args, summary, missed dates)
progress_cases = [
    ("no marks: nothing counted before today", None, "2026-12-27", [],
     "read 0 of 1 days, 0 missed, streak 0", []),
    ("gaps after the first mark, today unread",
     days((date(2026, 12, 10), date(2026, 12, 11)), (date(2026, 12, 13), date(2026, 12, 15)),
          (date(2026, 12, 18), date(2026, 12, 26))),
     "2026-12-27", [], "read 14 of 18 days, 3 missed, streak 9",
     ["2026-12-12", "2026-12-16", "2026-12-17"]),
    ("today read keeps the streak going",
     days((date(2026, 12, 20), date(2026, 12, 27))), "2026-12-27", [],
     "read 8 of 8 days, 0 missed, streak 8", []),
    ("an earlier date names the same cycle",
     days((date(2026, 12, 20), date(2026, 12, 25))), "2026-12-27", ["2026-12-01"],
     "read 6 of 8 days, 1 missed, streak 0", ["2026-12-26"]),
    ("a later cycle has no days yet",
     days((date(2026, 12, 20), date(2026, 12, 25))), "2026-12-27", ["2028-01-01"],
     "read 0 of 0 days, 0 missed, streak 0", []),
]
for name, stored, today, args, summary, missed in progress_cases:
    with open(HIVE, "w") as f:
        f.write(hive(cycle_value(stored)) if stored is not None else hive())
    before = open(HIVE).read()
    r = run(["progress"] + args, today)
    lines = r.stdout.splitlines()
    ok = r.returncode == 0 and lines and lines[0] == summary and len(lines) == 1 + len(missed)
    for line, civil in zip(lines[1:], missed):
        fields = line.split("\t")
        ok = ok and len(fields) == 3 and fields[1] == civil and re.match(RANGE, fields[2])
        ok = ok and re.fullmatch(r"[0-9]+ [A-Z][a-z]+, 5787", fields[0])
    check("progress: " + name, ok, r.stdout + r.stderr)
    j = run(["progress", "--json"] + args, today)
    try:
        obj = json.loads(j.stdout)
        text = "read %d of %d days, %d missed, streak %d" % (obj["read"], obj["counted"],
                                                            obj["missed"], obj["streak"])
        ok = text == summary and [m["date"] for m in obj["missedDays"]] == missed
        ok = ok and obj["cycle"] == (5787 if "2028" not in "".join(args) else 5788)
        ok = ok and all(m["title"] + "\t" + m["date"] + "\t" + m["range"] == l
                        for m, l in zip(obj["missedDays"], lines[1:]))
    except (ValueError, KeyError) as e:
        ok = False
    check("progress --json: " + name, ok, j.stdout + j.stderr)
    check("progress changes nothing: " + name, open(HIVE).read() == before, open(HIVE).read())

# The named days of the first missed line, as the reader names them.
with open(HIVE, "w") as f:
    f.write(hive(cycle_value([date(2026, 12, 11)])))
r = run(["progress"], "2026-12-14")
check("missed line", r.stdout.splitlines()[1:2] == ["2 Tevet, 5787\t2026-12-12\tGenesis 31:1–55"],
      r.stdout + r.stderr)

# Bad arguments change nothing and say why.
for args in (["progress", "2026-13-01"], ["progress", "2026-12-01", "2026-12-02"],
             ["mark"], ["mark", "2026-12-01", "yesterday"]):
    r = run(args, "2026-12-27")
    check("bad arguments %s" % args, r.returncode == 2 and r.stderr.strip() and not r.stdout,
          r.stdout + r.stderr)
check("bad mark wrote nothing", open(HIVE).read() == hive(cycle_value([date(2026, 12, 11)])),
      open(HIVE).read())

# mark: through the save, keeping what else the file holds, across the cycle's boundary.
with open(HIVE, "w") as f:
    f.write(hive('"Flags"=dword:d1140040', cycle_value([date(2026, 12, 11)])))
r = run(["mark", "2026-12-12", "2026-12-13", "2027-12-19"], "2026-12-27")
check("mark", r.returncode == 0 and r.stdout ==
      "2 Tevet, 5787\t2026-12-12\tread\n3 Tevet, 5787\t2026-12-13\tread\n"
      "19 Kislev, 5788\t2027-12-19\tread\n", r.stdout + r.stderr)
text = open(HIVE).read()
check("mark keeps the other values", '"Flags"=dword:d1140040' in text, text)
check("mark writes the next cycle", '"Read 5788"=hex:01,00,' in text, text)
r = run(["progress"], "2026-12-14")
check("marked days count", r.stdout.startswith("read 3 of 4 days, 0 missed, streak 3"),
      r.stdout + r.stderr)
r = run(["mark", "--unread", "2026-12-12"], "2026-12-27")
check("mark --unread", r.returncode == 0 and r.stdout == "2 Tevet, 5787\t2026-12-12\tunread\n",
      r.stdout + r.stderr)
r = run(["progress"], "2026-12-14")
check("unmarked day is missed", r.stdout.startswith("read 2 of 4 days, 1 missed, streak 1\n"
                                                    "2 Tevet, 5787\t2026-12-12"), r.stdout)

# mark keeps to the days the save keeps: on 2027-12-20 the oldest cycle kept is the one from
# 19 Kislev 5759 (1998-12-08). An older day is refused with nothing written, the valid days of
# the same call included; days ahead of today are kept and counted as read ahead.
FIRST_KEPT = "19 Kislev, 5759 (1998-12-08)"
keep_cases = [
    # (name, mark arguments, exit code, value written or None, summary of today's cycle)
    ("a day decades back", ["1998-06-01"], 1, None, None),
    ("the day before the first kept", ["2027-12-21", "1998-12-07"], 1, None, None),
    ("the first kept day", ["1998-12-08"], 0, '"Read 5759"=hex:01,', None),
    ("two days ahead", ["2027-12-22", "2027-12-23"], 0, '"Read 5788"=hex:18,',
     "read 0 of 1 days, 0 missed, streak 0, 2 read ahead"),
]
for name, args, rc, written, summary in keep_cases:
    with open(HIVE, "w") as f:
        f.write(hive('"Flags"=dword:d1140040'))
    before = open(HIVE).read()
    r = run(["mark"] + args, "2027-12-20")
    text = open(HIVE).read()
    if written is None:
        check("mark refuses " + name,
              r.returncode == rc and FIRST_KEPT in r.stderr and "nothing was marked" in r.stderr
              and not r.stdout and text == before, r.stdout + r.stderr + text)
        continue
    check("mark keeps " + name, r.returncode == rc and written in text, r.stdout + r.stderr + text)
    p = run(["progress"], "2027-12-20")
    j = run(["progress", "--json"], "2027-12-20")
    if summary:
        check("progress counts " + name, p.stdout.splitlines()[:1] == [summary], p.stdout)
        check("progress --json counts " + name, json.loads(j.stdout).get("readAhead") == 2,
              j.stdout)

# A damaged value: progress and mark say so, and the file stays as it was.
for name, value in (("short", cycle_value([], size=48)),
                    ("a bit past the end", cycle_value([], extra=lambda b: b.__setitem__(48, 2)))):
    with open(HIVE, "w") as f:
        f.write(hive(value))
    before = open(HIVE).read()
    p = run(["progress"], "2026-12-27")
    m = run(["mark", "2026-12-20"], "2026-12-27")
    check("damaged (%s)" % name,
          p.returncode == 1 and "Read 5787" in p.stderr and m.returncode == 1 and
          "nothing was marked" in m.stderr and open(HIVE).read() == before,
          p.stderr + m.stderr + open(HIVE).read())

# mark --skip: stored beside the read marks as "Skip 5787", counted apart from the days missed;
# mark --unread puts a skipped day back among them.
with open(HIVE, "w") as f:
    f.write(hive(cycle_value([date(2026, 12, 15), date(2026, 12, 20)])))
r = run(["mark", "--skip", "2026-12-17", "2026-12-18", "2026-12-20"], "2026-12-27")
check("mark --skip", r.returncode == 0 and r.stdout ==
      "7 Tevet, 5787\t2026-12-17\tskipped\n8 Tevet, 5787\t2026-12-18\tskipped\n"
      "10 Tevet, 5787\t2026-12-20\tread, not skipped\n", r.stdout + r.stderr)
text = open(HIVE).read()
flat = text.replace("\\\n  ", "")
check("skips stored in the read marks' form, a day read not skipped",
      '"Skip 5787"=hex:' + ",".join(["00", "00", "0c"] + ["00"] * 46) + "\n" in flat
      and cycle_value([date(2026, 12, 15), date(2026, 12, 20)]) + "\n" in flat, text)
r = run(["progress"], "2026-12-27")
check("progress counts skipped days apart",
      r.stdout.startswith("read 2 of 13 days, 8 missed, 2 skipped, streak 0\n") and
      "2026-12-17" not in r.stdout, r.stdout + r.stderr)
j = json.loads(run(["progress", "--json"], "2027-01-01").stdout)
check("progress --json counts skipped days apart",
      j["skipped"] == 2 and [d["date"] for d in j["skippedDays"]] == ["2026-12-17", "2026-12-18"]
      and "2026-12-17" not in [d["date"] for d in j["missedDays"]], json.dumps(j))
for bad in (["mark", "--skip", "--unread", "2026-12-17"], ["progress", "--year", "2026-13-01"]):
    r = run(bad, "2026-12-27")
    check("refused: " + " ".join(bad), r.returncode == 2 and open(HIVE).read() == text, r.stderr)

# progress --year: the cycle's figures, the streaks, and each month with its days.
y = run(["progress", "--year"], "2026-12-27")
lines = y.stdout.splitlines()
check("progress --year", y.returncode == 0 and lines[:3] == [
    "Cycle 19 Kislev, 5787 to 18 Kislev, 5788 (2026-11-29 to 2027-12-18)",
    "Read 2 of 13 days, 8 missed, 2 skipped, 0 read ahead",
    "Current streak 0, longest streak 1"] and len(lines) == 3 + 14 and
    lines[3].startswith("Kislev 5787: 0 of 12 read\t") and
    lines[4] == "Tevet 5787: 2 of 29 read\t----#xssx#xxxxxx@............" and
    lines[-1].startswith("Kislev 5788: 0 of 18 read\t"), y.stdout + y.stderr)
yj = json.loads(run(["progress", "--year", "--json"], "2026-12-27").stdout)
check("progress --year --json",
      yj["longestStreak"] == 1 and yj["skipped"] == 2 and len(yj["months"]) == 14 and
      yj["months"][1] == {"month": "Tevet", "year": 5787, "first": "2026-12-11", "days": 29,
                          "read": 2, "grid": "----#xssx#xxxxxx@............"} and
      sum(m["days"] for m in yj["months"]) == 385, json.dumps(yj))
r = run(["mark", "--unread", "2026-12-17"], "2026-12-27")
r = run(["progress"], "2026-12-27")
check("mark --unread takes the skip away",
      r.stdout.startswith("read 2 of 13 days, 9 missed, 1 skipped, streak 0\n"), r.stdout)

# While a reader listens on its socket, mark refuses and writes nothing.
with open(HIVE, "w") as f:
    f.write(hive())
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(os.path.join(DIR, "run", "Dayleaf-English"))
server.listen(4)
r = run(["mark", "2026-12-20"], "2026-12-27")
server.close()
check("mark refuses while the reader runs",
      r.returncode == 1 and "reader is running" in r.stderr and open(HIVE).read() == hive(),
      r.stdout + r.stderr)
# A reader on another display has a socket of its own, and counts as well.
for name in ("Dayleaf-English@x11:2", "Dayleaf-English@wayland:%2Frun%2Fwayland-0"):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(os.path.join(DIR, "run", name))
    server.listen(4)
    r = run(["mark", "2026-12-20"], "2026-12-27")
    server.close()
    os.unlink(os.path.join(DIR, "run", name))
    check("mark refuses while a reader runs (%s)" % name,
          r.returncode == 1 and "reader is running" in r.stderr and open(HIVE).read() == hive(),
          r.stdout + r.stderr)
# A socket left behind by a reader that is gone does not stop it.
r = run(["mark", "2026-12-20"], "2026-12-27")
check("a stale socket", r.returncode == 0 and "Read 5787" in open(HIVE).read(), r.stderr)

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
