#!/usr/bin/env python3
"""gwpc --export read back with Python's own csv and json modules.

A drive C: gets a data log, its predecessor and an event log written here, record
by record as gwlog writes them (the data log over a New Year, a temperature below
zero, alarms, a record without a time stamp), with the date stamps gwlog's last
writes gave them. gwpc exports each as CSV and as JSON Lines; what the readers
make of its output must be the records written, and a damaged or missing log must
give the analysis's message and status 1.

usage: check_export.py GWPC
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

GWPC = sys.argv[1]
failures = []


def check(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: got {got!r}, wanted {wanted!r}")


def record(clock, inverter="0", alarm="0000", volts_in="0230", volts_out="0229", battery="0273",
           runtime="0045", temperature="0025", load="045"):
    r = clock + "0" + inverter + "00" + alarm + volts_in + volts_out + battery + runtime + temperature + load
    assert len(r) == 41, r
    return r


def data_log(records, hours=24):
    return bytes([0x1A, 0x01, hours & 0xFF, hours >> 8]) + "".join(records).encode("ascii")


def stamp(path, when):
    """The file's date stamp, the machine's local time as DOS shows it."""
    t = time.mktime(time.strptime(when, "%Y-%m-%dT%H:%M:%S"))
    os.utime(path, (t, t))


def export(drive, what, fmt):
    return subprocess.run([GWPC, "--no-config", "--drive", drive, "--export", what, "--format", fmt],
                          capture_output=True, timeout=60)


ALARMS = {0x8000: "High Temperature", 0x0100: "Low Battery", 0x0200: "Near Low Battery",
          0x0010: "Miscellaneous Alarm 10", 0x0002: "Miscellaneous Alarm 02"}

# (record, what the export must say of it); None for a record it skips.
written = [
    (record("1231235950"), dict(time="2026-12-31T23:59:50", ac_in_volts=230, ac_out_volts=229,
                                battery_volts=27.3, runtime_minutes=45, temperature_c=25, load_percent=45,
                                inverter_on=False, alarm_word="0000", alarms=[])),
    (record("0101000000", inverter="1", alarm="8112", battery="0251", runtime="   7", temperature="-005",
            load="100", volts_in="0000"),
     dict(time="2027-01-01T00:00:00", ac_in_volts=0, ac_out_volts=229, battery_volts=25.1, runtime_minutes=7,
          temperature_c=-5, load_percent=100, inverter_on=True, alarm_word="8112",
          alarms=["High Temperature", "Low Battery", "Miscellaneous Alarm 10", "Miscellaneous Alarm 02"])),
    (record("01  0000xx"), None),
    (record("0101000010", alarm="0200", volts_in="0121"),
     dict(time="2027-01-01T00:00:10", ac_in_volts=121, ac_out_volts=229, battery_volts=27.3, runtime_minutes=45,
          temperature_c=25, load_percent=45, inverter_on=False, alarm_word="0200", alarms=["Near Low Battery"])),
]
saved = [
    (record("0307140509"), dict(time="1992-03-07T14:05:09")),
    (record("0307141509"), dict(time="1992-03-07T14:15:09")),
]
events = [
    "12/31/2026 - 23:59:55, GridWard Started.              \r\n",
    "01/01/2027 - 00:00:05, Inverter On.                   \r\n",
    "a note of the user's\r\n",
    "01/01/2027 - 00:00:06, Note, \"quoted\" \x82t\xe9\r\n",
    "01/01/2027 - 00:00:10, Miscellaneous Alarm (ASR2 = 12)\r\n",
]
wanted_events = [
    dict(time="2026-12-31T23:59:55", text="GridWard Started."),
    dict(time="2027-01-01T00:00:05", text="Inverter On."),
    dict(time="2027-01-01T00:00:06", text="Note, \"quoted\" \u00e9t\u0398"),
    dict(time="2027-01-01T00:00:10", text="Miscellaneous Alarm (ASR2 = 12)"),
]

COLUMNS = ["time", "ac_in_volts", "ac_out_volts", "battery_volts", "runtime_minutes", "temperature_c",
           "load_percent", "inverter_on", "alarm_word", "alarms"]


def from_csv(row):
    """A CSV row as the JSON object says it: numbers, a yes or no, texts."""
    out = {}
    for k, v in row.items():
        if k in ("time", "alarm_word", "text"):
            out[k] = v
        elif k == "inverter_on":
            out[k] = {"1": True, "0": False}[v]
        elif k == "alarms":
            out[k] = v.split(", ") if v else []
        else:
            out[k] = float(v) if "." in v else int(v)
    return out


def read_back(drive, what, wanted, columns, skipped_note=None):
    for fmt in ("csv", "json"):
        r = export(drive, what, fmt)
        check(f"{what} {fmt} status", r.returncode, 0)
        err = r.stderr.decode()
        if skipped_note:
            check(f"{what} {fmt} note", skipped_note in err, True)
        else:
            check(f"{what} {fmt} stderr", err, "")
        text = r.stdout.decode("utf-8")
        if fmt == "csv":
            # RFC 4180: every line ends with CR LF.
            check(f"{what} csv line ends", text.count("\r\n"), len(wanted) + 1)
            rows = list(csv.DictReader(io.StringIO(text, newline="")))
            check(f"{what} csv header", list(csv.reader(io.StringIO(text, newline="")))[0], columns)
            got = [from_csv(row) for row in rows]
        else:
            lines = text.split("\n")
            check(f"{what} json ends with a line end", lines[-1], "")
            got = [json.loads(line) for line in lines[:-1]]
            for g in got:
                check(f"{what} json keys", list(g.keys()), columns)
        got = [{k: g[k] for k in w} for g, w in zip(got, wanted)] if len(got) == len(wanted) else got
        check(f"{what} {fmt} rows", got, wanted)


def main():
    root = tempfile.mkdtemp(prefix="gw_export_")
    try:
        drive = os.path.join(root, "C")
        gridward = os.path.join(drive, "GRIDWARD")
        os.makedirs(gridward)

        with open(os.path.join(gridward, "GW_DAT.TXT"), "wb") as f:
            f.write(data_log([r for r, _ in written]))
        # gwlog's last record went in ten seconds after midnight of the new year.
        stamp(os.path.join(gridward, "GW_DAT.TXT"), "2027-01-01T00:00:20")
        with open(os.path.join(gridward, "GW_DAT.SAV"), "wb") as f:
            f.write(data_log([r for r, _ in saved], hours=8))
        stamp(os.path.join(gridward, "GW_DAT.SAV"), "1992-03-07T14:15:30")
        with open(os.path.join(gridward, "PWR_LOG.TXT"), "wb") as f:
            f.write("".join(events).encode("latin-1"))

        read_back(drive, "data", [w for _, w in written if w is not None], COLUMNS,
                  "1 records skipped (no time stamp)")
        read_back(drive, "saved", [w for _, w in saved], COLUMNS)
        read_back(drive, "events", wanted_events, ["time", "text"], "1 lines skipped (not gwlog's)")

        # Damaged, of another version, missing: the analysis's messages, status 1.
        cases = [
            (data_log([r for r, _ in written]) + b"x", "Data file invalid or damaged."),
            (data_log([])[:3], "Data file invalid or damaged."),
            (bytes([0x19, 0x01, 24, 0]) + record("0101000000").encode(), "Invalid data file version."),
            (None, "Data file not found."),
        ]
        for contents, message in cases:
            path = os.path.join(gridward, "GW_DAT.TXT")
            if contents is None:
                os.remove(path)
            else:
                with open(path, "wb") as f:
                    f.write(contents)
            for fmt in ("csv", "json"):
                r = export(drive, "data", fmt)
                check(f"{message} status", r.returncode, 1)
                check(f"{message} stdout", r.stdout, b"")
                check(f"{message} stderr", r.stderr.decode(), f"gwpc: C:\\GRIDWARD\\GW_DAT.TXT: {message}\n")
        # No event log yet: a header alone, and why.
        os.remove(os.path.join(gridward, "PWR_LOG.TXT"))
        r = export(drive, "events", "csv")
        check("no event log", (r.returncode, r.stdout), (0, b"time,text\r\n"))
        check("no event log says so", "Power quality log file is empty." in r.stderr.decode(), True)
        r = export(os.path.join(root, "none"), "data", "csv")
        check("no drive", r.returncode, 2)
    finally:
        shutil.rmtree(root)
    for f in failures:
        print("FAIL " + f)
    if not failures:
        print("the exports read back as written")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
