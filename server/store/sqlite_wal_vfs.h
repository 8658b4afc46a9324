#pragma once
// A thin SQLite VFS over the default one that coalesces the writes of a WAL file: SQLite writes
// every frame as two small writes (header, page); this layer gathers consecutive writes in
// memory and hands them to the kernel in one call when the file is synced, read, resized or
// closed, or when a write is not contiguous. Nothing is acknowledged earlier than before: a
// commit is durable when SQLite's sync of the WAL returns, and that sync writes the gathered
// frames first. Readers see frames only after that sync (SQLite publishes them in the
// wal-index afterwards), and a read through the same handle flushes first.
namespace server {

// The registered name of the VFS (registered on first call; thread-safe). Pass it to
// sqlite3_open_v2. Returns nullptr when registration failed (then use the default VFS).
const char* CoalescingWalVfs();

// The same, except that a sync of the WAL only hands the gathered frames to the kernel and
// does not wait for the disk: the connection's owner must fsync the WAL file itself before it
// treats a commit as durable (the store does, once for several commits). Syncs of the database
// file stay real. Returns nullptr when registration failed.
const char* DeferredSyncWalVfs();

}  // namespace server
