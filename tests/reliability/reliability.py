#!/usr/bin/env python3
"""Reliability scenarios against the real program on a virtual desktop.

crash    the recorder killed with SIGKILL at random moments (inserts, the
         retention delete at start, a compaction, a ZIP export): every shot
         whose log line was written stays, byte for byte; the file passes
         integrity_check; no unfinished archive carries a final name; the
         next start records again.
fulldisk the output directory on a small tmpfs filled up while recording:
         one line per episode, nothing acknowledged lost, the file intact,
         recording back within two intervals once space returns.
damaged  a damaged recorder.db at start: no crash, the file neither deleted
         nor overwritten, "datenbank oeffnen:" and status 1 for what SQLite
         cannot open.
display  a monitor removed and added back, the screen resized: one line each
         way, recording goes on with what is there.
soak     (only when asked for) a long run at 1 s with a changing screen:
         memory, descriptors, threads and WAL size sampled every 30 s.

Prints a summary table; exits 1 when any scenario failed.
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import zipfile

INTERVAL = 1
LINE = re.compile(r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] (.*)$")
STORED = re.compile(r"^(Gespeichert: |Mon \d+: (?!keine Aenderung \(RMSE))")
DAY_MS = 86_400_000


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def close_start_error_dialog():
    """Closes the dialog of a failed start (titled "Kestrune") if one shows;
    True when one was closed."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Kestrune$"],
                           capture_output=True, text=True)
    ids = found.stdout.split()
    if not ids:
        return False
    subprocess.run(["xdotool", "windowactivate", "--sync", ids[0], "key", "Return"],
                   capture_output=True)
    return True


class Program:
    """One run of the program in a working directory."""

    def __init__(self, exe, cwd, env):
        self.err_path = os.path.join(cwd, "stderr.txt")
        self.err = open(self.err_path, "ab")
        self.proc = subprocess.Popen([exe], cwd=cwd, env=env, stdout=self.err, stderr=self.err)

    def running(self):
        return self.proc.poll() is None

    def kill(self):
        if self.running():
            self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        self.err.close()

    def stop(self, timeout=20):
        """SIGTERM; the exit status, or None when it did not end."""
        if self.running():
            self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            code = None
        self.err.close()
        return code

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")


def wait_for(cond, limit, step=0.1):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(step)
    return cond()


def log_lines(out):
    text = ""
    for name in ("session-recorder.log.1", "session-recorder.log"):
        p = os.path.join(out, name)
        if os.path.exists(p):
            with open(p, "rb") as f:
                text += f.read().decode("utf-8", "replace")
    return text.splitlines()


def messages(out):
    msgs = []
    for line in log_lines(out):
        m = LINE.match(line)
        msgs.append(m.group(1) if m else None)
    return msgs


def torn_lines(out):
    return [l for l in log_lines(out) if not LINE.match(l)]


def acknowledged(out):
    """Stored-shot log lines per session name."""
    ack, session = {}, None
    for msg in messages(out):
        if msg is None:
            continue
        if msg.startswith("Sitzung gestartet: "):
            session = msg[len("Sitzung gestartet: "):]
            ack.setdefault(session, 0)
        elif session is not None and STORED.match(msg):
            ack[session] += 1
    return ack


def connect(path):
    db = sqlite3.connect(path, timeout=10)
    db.execute("PRAGMA busy_timeout=10000")
    return db


def snapshot(path):
    """integrity, rows per session name, and id -> (session, sha256)."""
    db = connect(path)
    try:
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
        per, shots = {}, {}
        for sid, name, blob in db.execute(
                "SELECT s.id, ss.name, s.jpeg_data FROM screenshots s JOIN sessions ss ON ss.id = s.session_id"):
            per[name] = per.get(name, 0) + 1
            shots[sid] = (name, hashlib.sha256(blob).hexdigest())
        return integrity, per, shots
    finally:
        db.close()


def stored(path):
    """Rows in the file; 0 while it is missing or has no tables yet."""
    try:
        return sum(snapshot(path)[1].values()) if os.path.exists(path) else 0
    except sqlite3.Error:
        return 0


def add_filler(path, count, size, tag):
    """Old rows of a session the program never wrote, for retention to delete."""
    db = connect(path)
    try:
        old = int(time.time() * 1000) - 40 * DAY_MS
        cur = db.execute("INSERT INTO sessions (name, started_at) VALUES (?, ?)", (tag, old // 1000))
        sid = cur.lastrowid
        blob = os.urandom(size)
        for i in range(count):
            db.execute(
                "INSERT INTO screenshots (session_id, captured_at, window_title, process_name, monitor_count,"
                " width, height, jpeg_data) VALUES (?, ?, 'alt', 'filler', 1, 1, 1, ?)", (sid, old + i, blob))
        db.commit()
    finally:
        db.close()


def tray_export():
    """Clicks the tray icon and chooses "ZIP exportieren"."""
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "trayer"], capture_output=True,
                         text=True).stdout.split()
    if not wid:
        return False
    geo = dict(l.split("=", 1) for l in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", wid[0]], capture_output=True, text=True).stdout.split())
    x, y = int(geo["X"]) + int(geo["WIDTH"]) // 2, int(geo["Y"]) + int(geo["HEIGHT"]) // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
    time.sleep(0.4)
    subprocess.run(["xdotool", "key"] + ["Down"] * 6 + ["Return"])
    return True


def final_archives_valid(out):
    bad = []
    for name in os.listdir(out):
        if name.startswith("export_") and name.endswith(".zip"):
            try:
                with zipfile.ZipFile(os.path.join(out, name)) as z:
                    if z.testzip() is not None:
                        bad.append(name)
            except (zipfile.BadZipFile, OSError):
                bad.append(name)
    return bad


def write_config(cwd, out, retention=30):
    with open(os.path.join(cwd, "config.yaml"), "w") as f:
        f.write(f"interval_seconds: {INTERVAL}\noutput_dir: {out}\nchange_threshold: 0\n"
                f"retention_days: {retention}\n")


class Row:
    def __init__(self, scenario):
        self.scenario, self.runs, self.ack, self.found, self.integrity = scenario, 0, 0, 0, "-"
        self.verdict, self.note = "ok", ""


def scenario_crash(exe, env, root, runs, rng):
    row = Row("crash (SIGKILL)")
    cwd = os.path.join(root, "crash")
    os.makedirs(cwd)
    out = os.path.join(cwd, "out")
    write_config(cwd, "out")
    known = {}          # id -> (session, sha) of every shot seen so far
    filler = set()      # sessions whose rows retention may delete
    ok_integrity = 0
    exports = compactions = 0
    dbpath = os.path.join(out, "recorder.db")
    try:
        for i in range(runs):
            kind = "insert"
            if os.path.exists(dbpath):
                if i % 25 == 3 or (runs < 25 and i == 3):
                    kind = "compaction"
                    add_filler(dbpath, 70, 1 << 20, f"filler-{i}")
                    filler.add(f"filler-{i}")
                elif i % 5 == 1:
                    kind = "retention"
                    add_filler(dbpath, 20, 256 << 10, f"filler-{i}")
                    filler.add(f"filler-{i}")
                elif i % 7 == 5 or (runs < 25 and i == 6):
                    kind = "export"
            def sessions():
                return sum(1 for m in messages(out) if m and m.startswith("Sitzung gestartet"))

            before = sessions()
            p = Program(exe, cwd, env)
            if kind == "export":
                wait_for(lambda: sessions() > before, 15)
                time.sleep(1.5)
                if tray_export():
                    exports += 1
                time.sleep(rng.uniform(0.05, 1.2))
            elif kind == "compaction":
                compactions += 1
                time.sleep(rng.uniform(0.1, 2.5))
            else:
                # From the moment the run is up, so that most kills meet it
                # recording, some in the middle of an insert.
                wait_for(lambda: sessions() > before, 15)
                time.sleep(rng.uniform(0.0, 3.0))
            alive = p.running()
            p.kill()
            check(alive, f"run {i}: the program ended by itself: {p.stderr()[-500:]}")
            check("AddressSanitizer" not in p.stderr(), f"run {i}: sanitizer report")
            row.runs += 1
            if not os.path.exists(dbpath):
                continue
            integrity, per, shots = snapshot(dbpath)
            check(integrity == "ok", f"run {i} ({kind}): integrity_check: {integrity}")
            ok_integrity += 1
            for sid, (name, sha) in known.items():
                if name in filler:
                    continue  # retention's to delete; its ids may be used again
                check(sid in shots, f"run {i} ({kind}): shot {sid} of {name} is gone")
                check(shots[sid] == (name, sha), f"run {i} ({kind}): shot {sid} changed")
            known = {sid: v for sid, v in known.items() if v[0] not in filler}
            known.update(shots)
            ack = acknowledged(out)
            for name, n in ack.items():
                check(per.get(name, 0) >= n, f"run {i} ({kind}): session {name}: {n} acknowledged, "
                                             f"{per.get(name, 0)} stored")
            bad = final_archives_valid(out)
            check(not bad, f"run {i} ({kind}): unfinished archive under a final name: {bad}")
            if row.runs % 20 == 0:
                print(f"crash: {row.runs} of {runs} kills", flush=True)

        # The next start records again, and clears what the kills left.
        before = snapshot(dbpath)[1] if os.path.exists(dbpath) else {}
        p = Program(exe, cwd, env)
        recorded = wait_for(lambda: stored(dbpath) > sum(before.values()), 30, 0.5)
        code = p.stop()
        check(recorded, "the start after the kills recorded nothing")
        check(code == 0, f"the last run ended with status {code}")
        parts = [n for n in os.listdir(out) if n.endswith(".part")]
        check(not parts, f"unfinished archives left after a start: {parts}")
        integrity, per, _ = snapshot(dbpath)
        check(integrity == "ok", f"integrity_check after the last run: {integrity}")
        ack = acknowledged(out)
        row.ack = sum(ack.values())
        row.found = sum(per.get(n, 0) for n in ack)
        row.integrity = f"{ok_integrity + 1}/{row.runs + 1} ok"
        row.note = f"{exports} exports, {compactions} compactions killed"
    except Failure as e:
        row.verdict, row.note = "FAIL", str(e)
    return row


def scenario_fulldisk(exe, env, root):
    row = Row("full disk (64 MiB tmpfs)")
    if os.geteuid() != 0:
        row.verdict, row.note = "skipped", "needs root to mount a tmpfs"
        return row
    cwd = os.path.join(root, "fulldisk")
    mnt = os.path.join(cwd, "mnt")
    os.makedirs(mnt)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m,mode=0700", "tmpfs", mnt]).returncode != 0:
        row.verdict, row.note = "skipped", "mount -t tmpfs failed"
        return row
    out = os.path.join(mnt, "out")
    dbpath = os.path.join(out, "recorder.db")
    filler = os.path.join(mnt, "filler")
    write_config(cwd, out, retention=0)
    p = None
    try:
        p = Program(exe, cwd, env)
        check(wait_for(lambda: stored(dbpath) >= 2, 30),
              "nothing recorded before the disk filled")
        row.runs = 1

        def fill(leave):
            st = os.statvfs(mnt)
            with open(filler, "ab") as f:
                n = st.f_bavail * st.f_frsize - leave
                chunk = b"\0" * (1 << 20)
                try:
                    while n > 0:
                        f.write(chunk[:min(n, len(chunk))])
                        n -= len(chunk)
                    f.flush()
                except OSError:
                    pass

        def count(text):
            return sum(1 for m in messages(out) if m and m.startswith(text))

        # Below the guard's 2 % (1.28 MiB), with room left for the log line.
        fill(400 << 10)
        check(wait_for(lambda: count("Speicherplatz knapp: ") == 1, 5 * INTERVAL),
              "no \"Speicherplatz knapp\" line")
        time.sleep(2 * INTERVAL)
        rows_held = sum(snapshot(dbpath)[1].values())
        # Now completely full: even the log cannot grow.
        fill(0)
        time.sleep(4 * INTERVAL)
        check(p.running(), "the program ended on a full disk")
        check(sum(snapshot(dbpath)[1].values()) == rows_held, "rows were stored while space was low")
        check(count("Speicherplatz knapp: ") == 1, "more than one line for one episode")
        db = connect(dbpath)
        last_id = db.execute("SELECT COALESCE(MAX(id), 0) FROM screenshots").fetchone()[0]
        db.close()
        os.unlink(filler)
        freed_ms = time.time() * 1000
        check(wait_for(lambda: stored(dbpath) > rows_held, 10, 0.2),
              "recording did not resume")
        # Measured on the stored tick's own time, not on how fast we notice.
        db = connect(dbpath)
        first = db.execute("SELECT MIN(captured_at) FROM screenshots WHERE id > ?", (last_id,)).fetchone()[0]
        db.close()
        resumed = (first - freed_ms) / 1000
        check(count("Speicherplatz wieder verfuegbar") == 1, "no \"Speicherplatz wieder verfuegbar\" line")
        check(resumed <= 2 * INTERVAL, f"recording resumed only after {resumed:.1f} s")
        code = p.stop()
        p = None
        check(code == 0, f"ended with status {code}")
        integrity, per, _ = snapshot(dbpath)
        row.integrity = integrity
        check(integrity == "ok", f"integrity_check: {integrity}")
        ack = acknowledged(out)
        row.ack, row.found = sum(ack.values()), sum(per.get(n, 0) for n in ack)
        for name, n in ack.items():
            check(per.get(name, 0) >= n, f"session {name}: {n} acknowledged, {per.get(name, 0)} stored")
        torn = torn_lines(out)
        check(not torn, f"torn log lines: {torn[:3]}")
        row.note = f"recording resumed {resumed:.1f} s after space came back"
    except Failure as e:
        row.verdict, row.note = "FAIL", str(e)
    finally:
        if p is not None:
            p.kill()
        subprocess.run(["umount", mnt])
    return row


def make_good_db(exe, env, root):
    cwd = os.path.join(root, "good")
    os.makedirs(cwd)
    write_config(cwd, "out", retention=0)
    out = os.path.join(cwd, "out")
    p = Program(exe, cwd, env)
    ok = wait_for(lambda: stored(os.path.join(out, "recorder.db")) >= 3, 30)
    code = p.stop()
    if not ok or code != 0:
        raise Failure(f"could not record a database to damage (status {code})")
    return os.path.join(out, "recorder.db")


def scenario_damaged(exe, env, root):
    rows = []
    try:
        good = make_good_db(exe, env, root)
    except Failure as e:
        r = Row("damaged db")
        r.verdict, r.note = "FAIL", str(e)
        return [r]
    with open(good, "rb") as f:
        good_bytes = f.read()
    page = 4096

    def not_a_db(path):
        with open(path, "wb") as f:
            f.write(b"Dies ist keine Datenbank.\n" * 400)

    def truncated(path):
        with open(path, "wb") as f:
            f.write(good_bytes[:len(good_bytes) // 2])

    def zeroed_page(path):
        data = bytearray(good_bytes)
        data[page:2 * page] = bytes(page)
        with open(path, "wb") as f:
            f.write(bytes(data))

    def stray_wal(path):
        with open(path, "wb") as f:
            f.write(good_bytes)
        with open(path + "-wal", "wb") as f:
            f.write(os.urandom(3 * page))

    for name, damage in (("not a database", not_a_db), ("truncated", truncated),
                         ("zeroed page", zeroed_page), ("stray WAL file", stray_wal)):
        row = Row(f"damaged db: {name}")
        cwd = os.path.join(root, "damaged-" + name.replace(" ", "-"))
        out = os.path.join(cwd, "out")
        os.makedirs(out)
        write_config(cwd, "out", retention=30)
        path = os.path.join(out, "recorder.db")
        damage(path)
        with open(path, "rb") as f:
            damaged = f.read()
        inode = os.stat(path).st_ino
        p = Program(exe, cwd, env)
        try:
            # A database that cannot be opened is also reported in a dialog,
            # which waits until it is closed.
            def ended_closing_dialogs():
                if not p.running():
                    return True
                close_start_error_dialog()
                return False
            ended = wait_for(ended_closing_dialogs, 6)
            row.runs = 1
            err = p.stderr()
            check("AddressSanitizer" not in err and "runtime error" not in err, f"sanitizer report: {err[-400:]}")
            check(os.path.exists(path), "recorder.db was deleted")
            check(os.stat(path).st_ino == inode, "recorder.db was replaced")
            if ended:
                code = p.proc.returncode
                p.err.close()
                check(code == 1, f"status {code}")
                check(err.startswith("datenbank oeffnen: "), f"stderr: {err[:200]}")
                with open(path, "rb") as f:
                    check(f.read() == damaged, "the file was changed")
                row.note = err.strip()[:60]
                row.integrity = "not opened"
            else:
                code = p.stop()
                check(code == 0, f"status {code} after SIGTERM")
                with open(path, "rb") as f:
                    check(len(f.read()) >= len(damaged) // 2, "the file shrank")
                try:
                    integrity, per, _ = snapshot(path)
                    row.found = sum(per.values())
                except sqlite3.DatabaseError as e:
                    integrity = str(e)
                row.integrity = integrity[:30]
                errors = [m for m in messages(out) if m and ("Fehler" in m)]
                row.note = "ran; " + (errors[0][:50] if errors else "no errors logged")
                row.ack = sum(acknowledged(out).values())
        except Failure as e:
            row.verdict, row.note = "FAIL", str(e)
            if p.running():
                p.kill()
        rows.append(row)
    return rows


def scenario_display(exe, env, root):
    """The right monitor removed and added back, the screen resized."""
    row = Row("display changes")
    cwd = os.path.join(root, "display")
    os.makedirs(cwd)
    out = os.path.join(cwd, "out")
    dbpath = os.path.join(out, "recorder.db")
    write_config(cwd, "out", retention=0)

    def xrandr(*a):
        return subprocess.run(["xrandr"] + list(a), capture_output=True, text=True)

    def count(text):
        return sum(1 for m in messages(out) if m and m.startswith(text))

    def widths():
        db = connect(dbpath)
        try:
            return [w for (w,) in db.execute("SELECT width FROM screenshots ORDER BY id")]
        finally:
            db.close()

    p = Program(exe, cwd, env)
    notes = []
    try:
        check(wait_for(lambda: stored(dbpath) >= 2, 30), "nothing recorded")
        row.runs = 1
        check(xrandr("--delmonitor", "RIGHT").returncode == 0, "xrandr --delmonitor failed")
        check(wait_for(lambda: count("Mon 1 nicht verfuegbar") == 1, 5), "monitor 1 not reported as unavailable")
        n = len(widths())
        check(wait_for(lambda: len(widths()) >= n + 2, 6), "recording stopped without monitor 1")
        check(count("Mon 1 nicht verfuegbar") == 1, "monitor 1 reported more than once")
        check(widths()[-1] == 1920, f"shots without monitor 1 are {widths()[-1]} wide")
        xrandr("--setmonitor", "RIGHT", "1280/339x1024/271+1920+0", "none")
        check(wait_for(lambda: count("Mon 1 wieder verfuegbar") == 1, 5), "monitor 1 not reported back")
        check(wait_for(lambda: widths()[-1] == 3200, 5), "monitor 1 not recorded again")
        resized = xrandr("--fb", "2400x1080")
        if resized.returncode == 0:
            time.sleep(3)
            check(p.running(), "the program ended after the screen was resized")
            notes.append("screen resized to 2400x1080")
            xrandr("--fb", "3200x1080")
            xrandr("--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen")
            xrandr("--setmonitor", "RIGHT", "1280/339x1024/271+1920+0", "none")
        else:
            notes.append("the X server refused a resize: " + resized.stderr.strip()[:60])
        code = p.stop()
        p = None
        check(code == 0, f"ended with status {code}")
        integrity, per, _ = snapshot(dbpath)
        row.integrity = integrity
        check(integrity == "ok", f"integrity_check: {integrity}")
        ack = acknowledged(out)
        row.ack, row.found = sum(ack.values()), sum(per.get(n, 0) for n in ack)
        row.note = "; ".join(notes)
    except Failure as e:
        row.verdict, row.note = "FAIL", str(e)
    finally:
        if p is not None:
            p.kill()
        xrandr("--setmonitor", "RIGHT", "1280/339x1024/271+1920+0", "none")
    return row


def proc_figures(pid):
    figures = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            k, _, v = line.partition(":")
            if k in ("VmRSS", "Threads"):
                figures[k] = int(v.split()[0])
    figures["fds"] = len(os.listdir(f"/proc/{pid}/fd"))
    return figures


def scenario_soak(exe, env, root, minutes):
    """Recording for a while at 1 s with a changing screen: resident memory,
    descriptors, threads and WAL size sampled every 30 s."""
    row = Row(f"soak ({minutes} min)")
    cwd = os.path.join(root, "soak")
    os.makedirs(cwd)
    out = os.path.join(cwd, "out")
    write_config(cwd, "out", retention=30)
    with open(os.path.join(cwd, "config.yaml"), "a") as f:
        f.write("idle_timeout_minutes: 0\n")  # nobody touches the virtual desktop
    clock = subprocess.Popen(["xterm", "-geometry", "80x20+100+100", "-e", "watch -n 1 date +%T.%N"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p = Program(exe, cwd, env)
    samples = []
    try:
        end = time.monotonic() + minutes * 60
        t0 = time.monotonic()
        while time.monotonic() < end:
            time.sleep(30)
            check(p.running(), f"the program ended: {p.stderr()[-300:]}")
            f = proc_figures(p.proc.pid)
            wal = os.path.join(out, "recorder.db-wal")
            f["wal"] = os.path.getsize(wal) if os.path.exists(wal) else 0
            f["rows"] = sum(snapshot(os.path.join(out, "recorder.db"))[1].values())
            f["t"] = int(time.monotonic() - t0)
            samples.append(f)
            print(f"soak: {f['t']:5d} s  rss {f['VmRSS']:7d} KiB  fds {f['fds']:3d}  threads {f['Threads']:3d}  "
                  f"wal {f['wal']:9d} B  rows {f['rows']}", flush=True)
        code = p.stop()
        p = None
        check(code == 0, f"ended with status {code}")
        integrity, per, _ = snapshot(os.path.join(out, "recorder.db"))
        row.runs, row.integrity = 1, integrity
        ack = acknowledged(out)
        row.ack, row.found = sum(ack.values()), sum(per.get(n, 0) for n in ack)
        warm = samples[len(samples) // 4:]
        if warm:
            rss = [s["VmRSS"] for s in warm]
            row.note = (f"after warm-up: rss {min(rss)}-{max(rss)} KiB, fds {min(s['fds'] for s in warm)}-"
                        f"{max(s['fds'] for s in warm)}, threads {min(s['Threads'] for s in warm)}-"
                        f"{max(s['Threads'] for s in warm)}, wal max {max(s['wal'] for s in warm)} B")
            check(max(s["fds"] for s in warm) == min(s["fds"] for s in warm), "descriptors grew")
            check(max(s["Threads"] for s in warm) == min(s["Threads"] for s in warm), "threads grew")
    except Failure as e:
        row.verdict, row.note = "FAIL", str(e)
    finally:
        if p is not None:
            p.kill()
        clock.kill()
    return row


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--kills", type=int, default=200)
    ap.add_argument("--only", choices=["crash", "fulldisk", "damaged", "display", "soak"], action="append")
    ap.add_argument("--soak-minutes", type=int, default=30)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--keep", action="store_true", help="keep the working directories")
    args = ap.parse_args()
    only = set(args.only or ["crash", "fulldisk", "damaged", "display"])
    args.exe = os.path.abspath(args.exe)

    root = tempfile.mkdtemp(prefix="kestrune-reliability-")
    env = dict(os.environ)
    env["XDG_RUNTIME_DIR"] = os.path.join(root, "runtime")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    rng = random.Random(args.seed)
    print(f"reliability: seed {args.seed}, working in {root}", flush=True)

    rows = []
    started = time.monotonic()
    if "damaged" in only:
        rows += scenario_damaged(args.exe, env, root)
    if "fulldisk" in only:
        rows.append(scenario_fulldisk(args.exe, env, root))
    if "display" in only:
        rows.append(scenario_display(args.exe, env, root))
    if "crash" in only:
        rows.append(scenario_crash(args.exe, env, root, args.kills, rng))
    if "soak" in only:
        rows.append(scenario_soak(args.exe, env, root, args.soak_minutes))

    head = ("scenario", "runs", "acknowledged rows", "rows found", "integrity", "verdict")
    table = [head] + [(r.scenario, str(r.runs), str(r.ack), str(r.found), r.integrity, r.verdict) for r in rows]
    widths = [max(len(t[i]) for t in table) for i in range(len(head))]
    print()
    for j, t in enumerate(table):
        print("  ".join(c.ljust(w) for c, w in zip(t, widths)))
        if j == 0:
            print("  ".join("-" * w for w in widths))
    print()
    for r in rows:
        if r.note:
            print(f"{r.scenario}: {r.note}")
    print(f"reliability: {time.monotonic() - started:.0f} s")
    failed = any(r.verdict == "FAIL" for r in rows)
    if not failed and not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
