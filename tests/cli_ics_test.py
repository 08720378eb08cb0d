#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# dayleaf-cli ics read back by python3-icalendar: an event for every day with its lesson's range
# line, the start under each rule (the evening before, across a change of daylight-saving time),
# UIDs kept from one export to the next, and the file's lines as RFC 5545 has them.
# Usage: cli_ics_test.py DAYLEAF-CLI SCRATCH-DIR
import datetime
import os
import shutil
import subprocess
import sys

import icalendar

CLI, DIR = sys.argv[1], sys.argv[2]
shutil.rmtree(DIR, ignore_errors=True)
os.makedirs(DIR)
HIVE = os.path.join(DIR, "registry.reg")
with open(HIVE, "w") as f:
    f.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n")
failures = []


def run(args, zone, today="2026-03-20T12:00"):
    env = dict(os.environ, DAYLEAF_REGISTRY=HIVE, DAYLEAF_TODAY=today, TZ=zone)
    return subprocess.run([CLI] + args, env=env, capture_output=True, timeout=60)


def check(name, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (name, detail))


def sun_minutes(zone, day, row):
    """The moment the sun command gives for `row` on `day`, as minutes after that midnight."""
    out = run(["sun", day.isoformat()], zone).stdout.decode()
    for line in out.splitlines():
        if line.startswith(row + " "):
            hh, mm = line[len(row):].split()[0].split(":")
            return int(hh) * 60 + int(mm)
    raise AssertionError("no %s row in:\n%s" % (row, out))


def range_line(zone, day):
    return run(["lesson", day.isoformat()], zone).stdout.decode().splitlines()[0]


# Israel moves its clocks on Friday 27 March 2026, New York on Sunday 8 March.
places = [("Asia/Jerusalem", datetime.date(2026, 3, 24), 3600 * 2, 3600 * 3),
          ("America/New_York", datetime.date(2026, 3, 5), -3600 * 5, -3600 * 4)]
rules = [("midnight", None), ("sunset", "Sunset"), ("nightfall", "Nightfall"),
         ("three-stars", "Three stars"), ("sunset+72", "Sunset+72")]
DAYS = 7
for zone, first, winter, summer in places:
    days = [first + datetime.timedelta(days=n) for n in range(DAYS)]
    ranges = {d: range_line(zone, d) for d in days}
    uids = {}
    for rule, row in rules:
        what = "%s by %s" % (zone, rule)
        result = run(["ics", "--from", first.isoformat(), "--days", str(DAYS), "--rule", rule], zone)
        check(what + ": exit", result.returncode == 0, result.stderr.decode())
        raw = result.stdout
        lines = raw.split(b"\r\n")
        check(what + ": CR LF line ends", lines[-1] == b"" and b"\n" not in raw.replace(b"\r\n", b""))
        check(what + ": at most 75 octets a line", max(len(l) for l in lines) <= 75)
        for l in lines:
            try:
                l.decode("utf-8")
            except UnicodeDecodeError:
                check(what + ": a fold inside a character", False, repr(l))
        cal = icalendar.Calendar.from_ical(raw)
        events = [c for c in cal.walk("VEVENT")]
        check(what + ": one event a day", len(events) == DAYS, len(events))
        check(what + ": a VTIMEZONE when timed", (rule != "midnight") == bool(cal.walk("VTIMEZONE")))
        for day, event in zip(days, events):
            start = event.decoded("DTSTART")
            check("%s %s: summary" % (what, day), str(event["SUMMARY"]) == ranges[day],
                  "%r, wanted %r" % (str(event["SUMMARY"]), ranges[day]))
            check("%s %s: description opens with the first verse" % (what, day),
                  "\n1 " in str(event["DESCRIPTION"]), str(event["DESCRIPTION"])[:80])
            uids.setdefault(day, set()).add(str(event["UID"]))
            if row is None:
                check("%s %s: all day" % (what, day),
                      not isinstance(start, datetime.datetime) and start == day, repr(start))
                continue
            if not isinstance(start, datetime.datetime) or start.tzinfo is None:
                check("%s %s: a zoned start" % (what, day), False, repr(start))
                continue
            # The day begins the evening before, at the moment the sun command names, on the
            # clock of that evening: winter time before the change, summer time after it.
            eve = day - datetime.timedelta(days=1)
            check("%s %s: starts the evening before" % (what, day), start.date() == eve, repr(start))
            minutes = start.hour * 60 + start.minute
            check("%s %s: at the rule's moment" % (what, day),
                  minutes == sun_minutes(zone, eve, row), "%s vs %s" % (minutes, sun_minutes(zone, eve, row)))
            offset = start.utcoffset().total_seconds()
            dst_day = first + datetime.timedelta(days=3)
            wanted = winter if eve < dst_day else summer
            check("%s %s: the clock of that evening" % (what, day), offset == wanted, offset)
            end = event.decoded("DTEND")
            check("%s %s: ends as the next begins" % (what, day), end.date() == day and end > start, repr(end))
    # The same day's event keeps its UID whatever the rule, and no two days share one.
    check(zone + ": one UID per day across the rules", all(len(u) == 1 for u in uids.values()), uids)
    check(zone + ": UIDs differ between days", len({next(iter(u)) for u in uids.values()}) == DAYS, uids)

# Two exports at different times of overlapping days: the common days keep their UIDs.
a = icalendar.Calendar.from_ical(run(["ics", "--from", "2026-06-01", "--days", "10"], "Asia/Jerusalem").stdout)
b = icalendar.Calendar.from_ical(run(["ics", "--days", "10"], "Asia/Jerusalem", today="2026-06-05T09:30").stdout)
ua = {e.decoded("DTSTART"): str(e["UID"]) for e in a.walk("VEVENT")}
ub = {e.decoded("DTSTART"): str(e["UID"]) for e in b.walk("VEVENT")}
common = set(ua) & set(ub)
check("exports overlap by six days", len(common) == 6, sorted(common))
check("stable UIDs across exports", all(ua[d] == ub[d] for d in common), (ua, ub))
check("the second export starts today", min(ub) == datetime.date(2026, 6, 5), min(ub))

# The stored rule is the default; a rule's events start at that rule's moment.
with open(HIVE, "w") as f:
    f.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n"
            "\"DayBegins\"=\"sunset+42\"\n")
stored = icalendar.Calendar.from_ical(run(["ics", "--from", "2026-06-22", "--days", "1"], "Asia/Jerusalem").stdout)
start = stored.walk("VEVENT")[0].decoded("DTSTART")
check("the stored rule", (start.hour, start.minute) == (20, 30), repr(start))

for bad in (["--days", "0"], ["--days", "x"], ["--rule", "dusk"], ["--from", "2026-02-30"], ["extra"]):
    result = run(["ics"] + bad, "Asia/Jerusalem")
    check("refuses %s" % bad, result.returncode == 2 and result.stderr and not result.stdout, result)

shutil.rmtree(DIR, ignore_errors=True)
if failures:
    print("\n".join(failures))
    sys.exit(1)
