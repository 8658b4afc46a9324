#!/usr/bin/env python3
"""WAL pages one gem update writes: the server's statements on a database the server made
(1,000 accounts, 20 ledger entries each), next to the bench peer's statements on its own
schema, and next to the server's ledger as it was with an AUTOINCREMENT counter.

Usage: bench/server/wal_pages.py [BUILD_DIR]
Each variant runs 500 single-change transactions on random accounts with checkpoints off and
prints the WAL frames (pages) they appended, per change.
"""
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build")
DEVICES = 1000
CHANGES = 500

# The statements of a gem change, as server/store/sqlite_store.cpp runs them.
SERVER_CHANGE = [
    ("SELECT id, gem FROM users WHERE device_id = ?", "device"),
    ("UPDATE users SET ta_id = ta_id, gem = gem - 1, tz_offset = tz_offset, app_id = app_id,"
     " app_version = app_version, last_login = last_login, tz_minutes = tz_minutes,"
     " tz_changed = tz_changed, secret_hash = secret_hash, secret_used = secret_used,"
     " reward_day = reward_day WHERE id = ?", "id"),
    ("INSERT INTO gem_ledger (id, user_id, delta, requested, balance, reason, update_type, report_id,"
     " local_day, created) VALUES (1 + max(coalesce((SELECT max(id) FROM gem_ledger), 0),"
     " coalesce((SELECT last_id FROM id_floors WHERE name = 'gem_ledger'), 0)),"
     " ?, -1, -1, 0, 'spend', 0, '', 20000, 1)", "id"),
]
OLD_CHANGE = SERVER_CHANGE[:2] + [
    ("INSERT INTO gem_ledger (user_id, delta, requested, balance, reason, update_type, report_id,"
     " local_day, created) VALUES (?, -1, -1, 0, 'spend', 0, '', 20000, 1)", "id"),
]
PEER_SCHEMA = """
CREATE TABLE users (id INTEGER PRIMARY KEY, device_id TEXT NOT NULL UNIQUE,
  gem INTEGER NOT NULL CHECK (gem >= 0), last_login INTEGER NOT NULL);
CREATE TABLE gem_ledger (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
  delta INTEGER NOT NULL, balance INTEGER NOT NULL, created INTEGER NOT NULL);
CREATE INDEX gem_ledger_user ON gem_ledger(user_id, id);
"""
PEER_CHANGE = [
    ("SELECT id, gem FROM users WHERE device_id = ?", "device"),
    ("UPDATE users SET gem = gem - 1 WHERE id = ?", "id"),
    ("INSERT INTO gem_ledger (user_id, delta, balance, created) VALUES (?, -1, 0, 1)", "id"),
]


def post(url, path, body, method="POST"):
    req = urllib.request.Request(url + path, data=json.dumps(body).encode(), method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req) as r:
        return json.load(r)


def server_database(folder):
    """A database the server made: DEVICES accounts with 20 ledger entries each."""
    env = dict(os.environ, SOLVANE_SERVER_RATE_LIMIT_DEVICE="0", SOLVANE_SERVER_RATE_LIMIT_ADDRESS="0",
               SOLVANE_SERVER_NEW_ACCOUNTS_PER_ADDRESS="0", SOLVANE_SERVER_WELCOMES_PER_ADDRESS="0",
               SOLVANE_SERVER_WELCOME_GEMS="1000000", SOLVANE_SERVER_ACCESS_LOG="off")
    out = open(os.path.join(folder, "server.out"), "w+")
    proc = subprocess.Popen([os.path.join(BUILD, "bin", "solvane-server"), "--listen", "127.0.0.1:0",
                             "--data", folder], stdout=out, stderr=subprocess.DEVNULL, env=env)
    try:
        url = None
        for _ in range(200):
            out.seek(0)
            line = out.readline()
            if line.startswith("listening on "):
                url = line.split()[-1]
                break
            time.sleep(0.05)
        if not url:
            raise SystemExit("the server did not start")
        for i in range(DEVICES):
            post(url, "/api/v1/users/login", {"device_id": f"dev-{i}", "tz_offset": 0})
    finally:
        proc.send_signal(signal.SIGTERM)
        proc.wait()
    db = sqlite3.connect(os.path.join(folder, "solvane.db"), isolation_level=None)
    db.execute("BEGIN")
    for _ in range(19):
        db.executemany("INSERT INTO gem_ledger (id, user_id, delta, requested, balance, reason, local_day, created)"
                       " VALUES ((SELECT max(id) FROM gem_ledger) + 1, ?, -1, -1, 0, 'spend', 20000, 1)",
                       [(u,) for (u,) in db.execute("SELECT id FROM users")])
    db.execute("COMMIT")
    db.close()
    return os.path.join(folder, "solvane.db")


def with_autoincrement(path, target):
    """The same database with the ledger as it was before: an AUTOINCREMENT counter."""
    shutil.copy(path, target)
    db = sqlite3.connect(target, isolation_level=None)
    db.executescript("""
BEGIN;
CREATE TABLE old_ledger (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),
  delta INTEGER NOT NULL, requested INTEGER NOT NULL, balance INTEGER NOT NULL, reason TEXT NOT NULL,
  update_type INTEGER NOT NULL DEFAULT 0, local_day INTEGER NOT NULL, created INTEGER NOT NULL,
  report_id TEXT NOT NULL DEFAULT '');
INSERT INTO old_ledger SELECT id, user_id, delta, requested, balance, reason, update_type, local_day, created, report_id
  FROM gem_ledger;
DROP TABLE gem_ledger;
ALTER TABLE old_ledger RENAME TO gem_ledger;
CREATE INDEX gem_ledger_user ON gem_ledger(user_id, id);
COMMIT;
""")
    db.close()
    return target


def peer_database(target):
    db = sqlite3.connect(target, isolation_level=None)
    db.executescript(PEER_SCHEMA)
    db.execute("BEGIN")
    db.executemany("INSERT INTO users (device_id, gem, last_login) VALUES (?, 1000000, 1)",
                   [(f"dev-{i}",) for i in range(DEVICES)])
    for _ in range(20):
        db.executemany("INSERT INTO gem_ledger (user_id, delta, balance, created) VALUES (?, -1, 0, 1)",
                       [(u,) for u in range(1, DEVICES + 1)])
    db.execute("COMMIT")
    db.close()
    return target


def pages_per_change(path, statements):
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=FULL")
    db.execute("PRAGMA wal_autocheckpoint=0")
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    rng = random.Random(7)
    for _ in range(CHANGES):
        device = f"dev-{rng.randrange(DEVICES)}"
        db.execute("BEGIN IMMEDIATE")
        user = None
        for sql, arg in statements:
            row = db.execute(sql, (device,) if arg == "device" else (user,)).fetchone()
            if arg == "device":
                user = row[0]
        db.execute("COMMIT")
    frames = db.execute("PRAGMA wal_checkpoint(PASSIVE)").fetchone()[1]
    db.close()
    return frames / CHANGES


def main():
    folder = tempfile.mkdtemp(prefix="solvane-wal-pages-")
    try:
        server = server_database(folder)
        old = with_autoincrement(server, os.path.join(folder, "old.db"))
        peer = peer_database(os.path.join(folder, "peer.db"))
        print(f"WAL pages per gem update ({CHANGES} changes over {DEVICES} accounts):")
        print(f"  server:                        {pages_per_change(server, SERVER_CHANGE):.2f}")
        print(f"  server, AUTOINCREMENT ledger:  {pages_per_change(old, OLD_CHANGE):.2f}")
        print(f"  peer:                          {pages_per_change(peer, PEER_CHANGE):.2f}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
