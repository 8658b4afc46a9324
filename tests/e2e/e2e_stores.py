# What the check scripts read after a scenario: the app's preferences (the user document and
# the other stored values) and the test server's database, next to the app's data folder.
import os
import sqlite3


def text(value):
    """A stored preference as text (values may be stored as blobs)."""
    return value.decode() if isinstance(value, bytes) else str(value)


def app_prefs(data):
    """Every key and value of the app's preferences database."""
    return dict(sqlite3.connect(os.path.join(data, "prefs.db")).execute("SELECT key, value FROM prefs").fetchall())


def server_path(data):
    """The test server's SQLite database (run_scenario.sh keeps it beside the app's folder)."""
    return os.path.join(data, "..", "server", "solvane.db")


def server_db(data):
    return sqlite3.connect(server_path(data))
