/*
 * Registers two SQLite VFSes that differ only in how a WAL sync is treated, and puts a buffering
 * file object in front of the default VFS for WAL files. Open picks the path: a WAL handle gets
 * this layer's method table, while other files are opened by the default VFS in the same memory.
 * On a WAL handle, Write gathers bytes, and the operations that depend on the file's contents or
 * length call Flush before forwarding. Registration must come first, because every forwarded call
 * goes through the default VFS pointer it stores.
 */
#include "server/store/sqlite_wal_vfs.h"

#include <sqlite3.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace server {
namespace {

constexpr size_t kFlushAt = 4 << 20;  // flush early past 4 MiB of gathered frames
constexpr size_t kChunk = 64 << 10;    // bytes per write call

// Our file object: the sqlite3_file header, the gathered writes, then the real file of the
// underlying VFS (szOsFile bytes) right after it.
struct WalFile {
  // Must stay the first member: SQLite holds the object as a sqlite3_file pointer, and Of casts
  // that pointer straight back.
  sqlite3_file base;
  sqlite3_file* real;
  // A pointer rather than a member, because SQLite supplies this object as raw memory and no
  // constructor runs on it. Open allocates the vector and Close deletes it.
  std::vector<char>* pending;  // gathered bytes, contiguous from pending_offset
  sqlite3_int64 pending_offset;
  bool defer_sync;             // xSync hands the bytes to the kernel; the caller syncs the file
};

// Set once by Register, then only read. Forwarded calls pass this pointer instead of our own VFS,
// since an implementation may look up its private data through the VFS it is given.
sqlite3_vfs* g_default = nullptr;

// Writes the gathered bytes in pieces the default VFS accepts in one call (it writes at most
// 128 KiB per call).
int Flush(WalFile* f) {
  auto& pending = *f->pending;
  int rc = SQLITE_OK;
  // Stops at the first failing write. For example, 150000 gathered bytes go out as 65536, 65536
  // and 18928, each at pending_offset plus what was already written.
  for (size_t done = 0; done < pending.size() && rc == SQLITE_OK;) {
    size_t n = std::min(kChunk, pending.size() - done);
    rc = f->real->pMethods->xWrite(f->real, pending.data() + done, static_cast<int>(n),
                                   f->pending_offset + static_cast<sqlite3_int64>(done));
    done += n;
  }
  // The buffer is emptied whether or not the writes succeeded, so a failure is reported to the
  // operation that triggered this flush and the bytes are not kept for another attempt.
  pending.clear();
  return rc;
}

WalFile* Of(sqlite3_file* p) { return reinterpret_cast<WalFile*>(p); }

int Close(sqlite3_file* p) {
  WalFile* f = Of(p);
  // The gathered bytes need the real file still open, so they go first. The real file is closed
  // and the buffer freed even when this fails, and the flush error takes precedence over the close
  // error.
  int rc = Flush(f);
  int rc2 = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
  delete f->pending;
  f->pending = nullptr;
  return rc != SQLITE_OK ? rc : rc2;
}

int Read(sqlite3_file* p, void* buf, int amount, sqlite3_int64 offset) {
  WalFile* f = Of(p);
  if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xRead(f->real, buf, amount, offset);
}

int Write(sqlite3_file* p, const void* buf, int amount, sqlite3_int64 offset) {
  WalFile* f = Of(p);
  auto& pending = *f->pending;
  // Only a write starting exactly where the buffer ends can join it. With 24 bytes gathered from
  // offset 32, a write at 56 is appended, while one at 32 flushes first, so an overwrite reaches
  // the file after the bytes it replaces.
  if (!pending.empty() && offset != f->pending_offset + static_cast<sqlite3_int64>(pending.size())) {
    if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  }
  if (pending.empty()) f->pending_offset = offset;
  try {
    const char* bytes = static_cast<const char*>(buf);
    pending.insert(pending.end(), bytes, bytes + amount);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  // Checked after appending, so the buffer can pass the limit by up to one write before it is
  // emptied.
  if (pending.size() >= kFlushAt) return Flush(f);
  return SQLITE_OK;
}

int Truncate(sqlite3_file* p, sqlite3_int64 size) {
  WalFile* f = Of(p);
  // Flushing after the cut instead could write old bytes back beyond the new end.
  if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xTruncate(f->real, size);
}

int Sync(sqlite3_file* p, int flags) {
  WalFile* f = Of(p);
  if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  // The bytes have been passed to the default VFS by now, so other handles can read them, but
  // nothing here has waited for the disk.
  if (f->defer_sync) return SQLITE_OK;
  return f->real->pMethods->xSync(f->real, flags);
}

int FileSize(sqlite3_file* p, sqlite3_int64* size) {
  WalFile* f = Of(p);
  // Gathered bytes may extend the file, so the real size is right only once they are written.
  if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xFileSize(f->real, size);
}

int Lock(sqlite3_file* p, int level) { return Of(p)->real->pMethods->xLock(Of(p)->real, level); }

int Unlock(sqlite3_file* p, int level) {
  WalFile* f = Of(p);
  if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xUnlock(f->real, level);
}

int CheckReservedLock(sqlite3_file* p, int* out) {
  return Of(p)->real->pMethods->xCheckReservedLock(Of(p)->real, out);
}

int FileControl(sqlite3_file* p, int op, void* arg) {
  WalFile* f = Of(p);
  if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xFileControl(f->real, op, arg);
}

int SectorSize(sqlite3_file* p) { return Of(p)->real->pMethods->xSectorSize(Of(p)->real); }

int DeviceCharacteristics(sqlite3_file* p) {
  return Of(p)->real->pMethods->xDeviceCharacteristics(Of(p)->real);
}

int ShmMap(sqlite3_file* p, int region, int size, int extend, void volatile** out) {
  return Of(p)->real->pMethods->xShmMap(Of(p)->real, region, size, extend, out);
}
int ShmLock(sqlite3_file* p, int offset, int n, int flags) {
  return Of(p)->real->pMethods->xShmLock(Of(p)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* p) { Of(p)->real->pMethods->xShmBarrier(Of(p)->real); }
int ShmUnmap(sqlite3_file* p, int del) { return Of(p)->real->pMethods->xShmUnmap(Of(p)->real, del); }

int Fetch(sqlite3_file* p, sqlite3_int64 offset, int amount, void** out) {
  WalFile* f = Of(p);
  // A mapping shows the real file's contents, so gathered bytes must be there before it is handed
  // out.
  if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xFetch(f->real, offset, amount, out);
}
int Unfetch(sqlite3_file* p, sqlite3_int64 offset, void* ptr) {
  return Of(p)->real->pMethods->xUnfetch(Of(p)->real, offset, ptr);
}

// Initialised by position, so the order must match sqlite3_io_methods. Version 3 tells SQLite that
// the shared-memory and the fetch methods are present, which is why Open insists on the same
// version from the real file.
const sqlite3_io_methods kWalMethods = {
    3,         Close,        Read,          Write,     Truncate,   Sync,
    FileSize,  Lock,         Unlock,        CheckReservedLock,     FileControl,
    SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
    Fetch,     Unfetch,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  if (!(flags & SQLITE_OPEN_WAL)) {
    // Everything but the WAL passes straight through: the default VFS owns the whole object.
    return g_default->xOpen(g_default, name, file, flags, out_flags);
  }
  WalFile* f = reinterpret_cast<WalFile*>(file);
  // Clears whatever the memory held, so the method pointer stays null until the object is ready.
  std::memset(f, 0, sizeof(WalFile));
  f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(WalFile));
  int rc = g_default->xOpen(g_default, name, f->real, flags, out_flags);
  if (rc != SQLITE_OK) {
    // SQLite calls xClose after a failed open only if the method pointer is set. It sees only the
    // outer object, so a partly opened inner file has to be closed here.
    if (f->real->pMethods) f->real->pMethods->xClose(f->real);
    f->base.pMethods = nullptr;
    return rc;
  }
  if (f->real->pMethods->iVersion < 3) {
    // An older file implementation than we forward to: use it directly.
    f->real->pMethods->xClose(f->real);
    return g_default->xOpen(g_default, name, file, flags, out_flags);
  }
  f->pending = new (std::nothrow) std::vector<char>();
  if (!f->pending) {
    f->real->pMethods->xClose(f->real);
    f->base.pMethods = nullptr;
    return SQLITE_NOMEM;
  }
  f->pending->reserve(256 * 1024);
  // Both VFSes share this function; a non-null pAppData marks the deferred one.
  f->defer_sync = vfs->pAppData != nullptr;
  f->base.pMethods = &kWalMethods;
  return SQLITE_OK;
}

// The remaining VFS entry points are the default VFS's.
int Delete(sqlite3_vfs*, const char* name, int sync_dir) { return g_default->xDelete(g_default, name, sync_dir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_default->xAccess(g_default, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_default->xFullPathname(g_default, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_default->xDlOpen(g_default, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_default->xDlError(g_default, n, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* sym))(void) { return g_default->xDlSym(g_default, handle, sym); }
void DlClose(sqlite3_vfs*, void* handle) { g_default->xDlClose(g_default, handle); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_default->xRandomness(g_default, n, out); }
int Sleep(sqlite3_vfs*, int micros) { return g_default->xSleep(g_default, micros); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_default->xCurrentTime(g_default, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_default->xGetLastError(g_default, n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_default->xCurrentTimeInt64(g_default, out); }

void Fill(sqlite3_vfs& vfs, const char* name, bool defer_sync) {
  vfs = sqlite3_vfs{};
  vfs.iVersion = 2;
  // Room for our header plus the default VFS's own object behind it. A file passed straight
  // through uses the same allocation from its start, so it fits too.
  vfs.szOsFile = static_cast<int>(sizeof(WalFile)) + g_default->szOsFile;
  vfs.mxPathname = g_default->mxPathname;
  vfs.zName = name;
  // The address serves only as a non-null flag for Open and is never dereferenced.
  vfs.pAppData = defer_sync ? &vfs : nullptr;
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = DlOpen;
  vfs.xDlError = DlError;
  vfs.xDlSym = DlSym;
  vfs.xDlClose = DlClose;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  vfs.xCurrentTimeInt64 = CurrentTimeInt64;
}

struct Registered {
  const char* coalescing = nullptr;
  const char* deferred = nullptr;
};

Registered Register() {
  // Static because SQLite keeps pointers to registered VFS structures instead of copying them.
  static sqlite3_vfs coalescing, deferred;
  Registered out;
  g_default = sqlite3_vfs_find(nullptr);
  // Version 2 is what adds xCurrentTimeInt64, which is forwarded without a check. This test also
  // precedes Fill, which reads sizes from the default VFS.
  if (!g_default || g_default->iVersion < 2) return out;
  Fill(coalescing, "solvane-wal-coalesce", false);
  Fill(deferred, "solvane-wal-deferred-sync", true);
  // The zero keeps the existing default VFS in place, so only connections that ask for these names
  // use them. Both names stay null unless both registrations succeed.
  if (sqlite3_vfs_register(&coalescing, 0) != SQLITE_OK) return out;
  if (sqlite3_vfs_register(&deferred, 0) != SQLITE_OK) return out;
  out.coalescing = coalescing.zName;
  out.deferred = deferred.zName;
  return out;
}

const Registered& Names() {
  // Initialisation of a local static runs once even with concurrent callers. A failed result is
  // kept as well, so registration is not tried again in this process.
  static const Registered names = Register();
  return names;
}

}  // namespace

const char* CoalescingWalVfs() { return Names().coalescing; }
const char* DeferredSyncWalVfs() { return Names().deferred; }

}  // namespace server
