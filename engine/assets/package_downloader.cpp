/*
 * Downloads the bundles a package still lacks, several at once, and records the version as
 * complete once all are in place and it is still the active one. A shared DownloadState holds one
 * item per bundle and changes on the main thread; file work runs on asset workers, which post
 * their results back. An item goes through StartAttempt and Resume, then round RequestPiece,
 * PieceFinished and PieceAdded until it has its full size, then CheckWhole and Checked. Errors
 * lead to AttemptFailed, which retries or gives up. Closures hold the state weakly, and results
 * that arrive after Stop are ignored.
 */
#include "engine/assets/package_downloader.h"

#include <filesystem>

#include <fmt/format.h>

#include "engine/assets/asset_package.h"
#include "engine/assets/asset_workers.h"
#include "engine/assets/package_state.h"
#include "engine/assets/partial_download.h"
#include "engine/assets/sha256.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/net/http_client.h"
#include "engine/task/awaitables.h"
#include "engine/task/completion.h"
#include "engine/task/scheduler.h"

namespace engine {
namespace fs = std::filesystem;

namespace detail {

// `received` only feeds the progress figures; `offset` decides which bytes are asked for next.
struct DownloadItem {
  // An item takes up one of the `maxInFlight` slots while Running or Checking. Done and Failed are
  // final.
  enum class Phase { Waiting, Running, Checking, Done, Failed };
  ManifestBundle bundle;
  std::string path;  // final place in the cache
  std::string mainUrl, fallbackUrl;
  // Attempts started so far; StartAttempt takes the main URL at 0 and the fallback URL after that.
  int attempts = 0;
  int64_t received = 0;  // bytes of the file on the device and in flight
  uint64_t offset = 0;   // where the piece in flight starts (the partial file's size)
  std::string url;       // of the attempt in flight
  std::string validator; // of the file the partial file's bytes came from
  double paceStart = 0;  // RealClock time and partial size when the attempt began, for
  uint64_t paceBase = 0; // pacing the pieces under HttpClient::DownloadRateLimit()
  // 0 while no HTTP request is in flight, as during a pacing wait or while a worker handles the
  // file.
  HttpClient::RequestId request = 0;
  Phase phase = Phase::Waiting;
};

// Shared by the downloader and any coroutine in WaitDone(), so it can outlive the downloader.
// Methods that run user callbacks hold a `keep` reference, because a callback may destroy the
// downloader.
struct DownloadState : std::enable_shared_from_this<DownloadState> {
  std::string package;
  std::weak_ptr<PackageState> owner;
  std::shared_ptr<const PackageContents> contents;
  std::vector<size_t> bundleIndices;  // of `contents`, parallel to `items`
  std::shared_ptr<BundleReader> reader;
  HttpClient* http = nullptr;
  std::vector<DownloadItem> items;
  int maxInFlight = 5;
  int retries = 1;
  int64_t firstPiece = PackageDownloader::kFirstPieceBytes;
  int64_t largestPiece = PackageDownloader::kLargestPieceBytes;
  double timeoutSeconds = 60;

  int64_t totalBytes = 0;
  int doneCount = 0;
  int64_t doneBytes = 0;
  int running = 0;
  // The first item never started. A retry reuses its own index and does not move this.
  size_t next = 0;
  // `ending` covers the time between the last file settling and Announce, when `done` is still
  // false because the completion record is being written.
  bool begun = false, ending = false, done = false, succeeded = false, stopped = false;
  PackageDownloader* callbacks = nullptr;  // cleared when the downloader goes
  std::vector<Promise<bool>> waiters;

  void StartMore();
  void StartAttempt(size_t i);
  void Resume(size_t i, PartialDownload partial);
  void RequestPiece(size_t i);
  void PieceFinished(size_t i, HttpResponse response);
  void PieceAdded(size_t i, std::optional<uint64_t> size, std::string validator, std::string error);
  void CheckWhole(size_t i);
  void Checked(size_t i, std::string error);
  void AttemptFailed(size_t i, std::string error);
  void ReportProgress();
  void FinishIfAllDone();
  void End(bool ok);
  void Announce(bool ok);
  void Stop();
};

void DownloadState::StartMore() {
  auto keep = shared_from_this();
  while (!stopped && running < maxInFlight && next < items.size()) StartAttempt(next++);
}

void DownloadState::StartAttempt(size_t i) {
  DownloadItem& item = items[i];
  if (item.attempts == 0 && callbacks && callbacks->OnStartDownloadFile) {
    callbacks->OnStartDownloadFile(item.bundle.file, static_cast<int64_t>(item.bundle.size));
    // The callback may have cancelled the download. Nothing is counted or marked yet, so there is
    // nothing to undo.
    if (stopped) return;
  }
  item.url = item.attempts == 0 ? item.mainUrl : item.fallbackUrl;
  ++item.attempts;
  item.phase = DownloadItem::Phase::Running;
  item.received = 0;
  // Balanced by the decrement in Checked or AttemptFailed, one of which ends the attempt unless
  // the download is stopped.
  ++running;
  // What an earlier attempt (or an earlier run of the app) left is looked up on a worker.
  std::weak_ptr<DownloadState> weak = weak_from_this();
  const std::string partialPath = item.path + ".download";
  const uint64_t expected = item.bundle.size;
  RunOnAssetWorker([weak, i, partialPath, expected] {
    PartialDownload partial = ReadPartialDownload(partialPath, expected);
    MainThread::Post([weak, i, partial] {
      if (auto s = weak.lock(); s && !s->stopped) s->Resume(i, partial);
    });
  });
}

void DownloadState::Resume(size_t i, PartialDownload partial) {
  DownloadItem& item = items[i];
  item.offset = partial.size;
  // Bytes kept from earlier are left out of the pace, so a resumed file does not wait for data it
  // did not fetch in this attempt.
  item.paceBase = partial.size;
  item.paceStart = RealClock::Now();
  item.validator = partial.validator;
  item.received = static_cast<int64_t>(partial.size);
  if (partial.size > 0) {
    Log::Info("package {}: resuming {} at byte {} of {}", package, item.bundle.file, partial.size, item.bundle.size);
  }
  // An earlier run may have fetched every byte and ended before the check. There is no range left
  // to ask for, so go straight to checking.
  if (partial.size == item.bundle.size) {
    CheckWhole(i);
    return;
  }
  RequestPiece(i);
}

// Waits `seconds` of real time, then asks for item `i`'s next piece if it still runs.
Task<void> RequestPieceLater(std::weak_ptr<DownloadState> weak, size_t i, double seconds) {
  co_await RealDelay(seconds);
  auto s = weak.lock();
  // Things may have changed during the wait: the download may be stopped or the item finished.
  // `request == 0` avoids a second request beside one in flight.
  if (s && !s->stopped && s->items[i].phase == DownloadItem::Phase::Running && s->items[i].request == 0) s->RequestPiece(i);
}

void DownloadState::RequestPiece(size_t i) {
  DownloadItem& item = items[i];
  std::weak_ptr<DownloadState> weak = weak_from_this();
  // Each piece is as large as what is already held, within the two limits. With the defaults a
  // fresh file asks for 256 KiB, 256 KiB, 512 KiB, 1 MiB and so on up to 8 MiB.
  uint64_t piece = std::min(std::max(static_cast<uint64_t>(firstPiece), item.offset), static_cast<uint64_t>(largestPiece));
  // Under a download rate cap the pieces are at most a second's worth and follow the cap on
  // average: a small piece lands in one burst, which the transfer's own cap cannot slow.
  if (const int64_t rate = HttpClient::DownloadRateLimit(); rate > 0) {
    piece = std::min(piece, static_cast<uint64_t>(rate));
    // The time at which the bytes so far would have arrived at exactly the capped rate, less the
    // present time. At 100000 bytes/s, 300000 bytes fetched in 1 second give a wait of 2 seconds.
    const double wait = item.paceStart + static_cast<double>(item.offset - item.paceBase) / static_cast<double>(rate) - RealClock::Now();
    if (wait > 0.001) {
      // RequestPiece runs again from the top after the wait, so it also picks up a changed rate
      // cap.
      Spawn(RequestPieceLater(weak, i, wait), "bundle download pace");
      return;
    }
  }
  HttpRequest request;
  request.url = item.url;
  request.timeoutSeconds = timeoutSeconds;
  request.downloadPath = item.path + ".download.piece";
  if (item.bundle.size > 0) {
    // Range ends are inclusive, hence the -1. For a file of 600000 bytes the default pieces are
    // 0-262143, 262144-524287 and 524288-599999.
    const uint64_t last = std::min<uint64_t>(item.offset + piece, item.bundle.size) - 1;
    request.headers.emplace_back("Range", fmt::format("bytes={}-{}", item.offset, last));
    // With If-Range the server sends the range only if its file still matches the validator, and
    // the whole file otherwise. Without it, pieces of two different files could be joined.
    if (item.offset > 0 && !item.validator.empty()) request.headers.emplace_back("If-Range", item.validator);
  }
  const int64_t base = static_cast<int64_t>(item.offset);
  request.onProgress = [weak, i, base](int64_t received, int64_t) {
    auto s = weak.lock();
    if (!s || s->stopped || s->items[i].phase != DownloadItem::Phase::Running) return;
    // The request counts from the start of its own piece, so the bytes already held are added.
    s->items[i].received = base + received;
    s->ReportProgress();
  };
  item.request = http->Send(std::move(request), [weak, i](HttpResponse response) {
    if (auto s = weak.lock()) s->PieceFinished(i, std::move(response));
  });
}

void DownloadState::PieceFinished(size_t i, HttpResponse response) {
  if (stopped) return;
  DownloadItem& item = items[i];
  item.request = 0;
  if (!response.success) {
    std::weak_ptr<DownloadState> weak = weak_from_this();
    const std::string partialPath = item.path + ".download";
    std::string error = response.error.empty() ? "download failed" : response.error;
    if (response.status == 416) {
      // The server has no such bytes: what is held is not a prefix of its file.
      error = "the server refused the range asked for (its file changed?); starting the file again";
      // The attempt is failed only after the partial file is discarded; otherwise the retry could
      // find the same bytes and be refused again.
      RunOnAssetWorker([weak, i, partialPath, error] {
        DiscardPartialDownload(partialPath);
        MainThread::Post([weak, i, error] {
          if (auto s = weak.lock(); s && !s->stopped) s->AttemptFailed(i, error);
        });
      });
      return;
    }
    AttemptFailed(i, std::move(error));
    return;
  }
  std::weak_ptr<DownloadState> weak = weak_from_this();
  const std::string partialPath = item.path + ".download";
  const uint64_t offset = item.offset, expected = item.bundle.size;
  // The worker gets copies of all it needs and never reaches into `items`, which the main thread
  // may be changing.
  RunOnAssetWorker([weak, i, partialPath, response = std::move(response), offset, expected] {
    std::string error;
    auto size = AddDownloadPiece(partialPath, partialPath + ".piece", response, offset, expected, &error);
    MainThread::Post([weak, i, size, validator = ResumeValidator(response), error] {
      if (auto s = weak.lock(); s && !s->stopped) s->PieceAdded(i, size, validator, error);
    });
  });
}

void DownloadState::PieceAdded(size_t i, std::optional<uint64_t> size, std::string validator, std::string error) {
  DownloadItem& item = items[i];
  if (!size) {
    AttemptFailed(i, std::move(error));
    return;
  }
  item.offset = *size;
  item.validator = std::move(validator);
  item.received = static_cast<int64_t>(*size);
  ReportProgress();
  // The progress callback may have cancelled the download, and no further request may go out then.
  if (stopped) return;
  if (*size < item.bundle.size) {
    RequestPiece(i);  // the next piece, against the validator the last answer carried
    return;
  }
  CheckWhole(i);
}

void DownloadState::CheckWhole(size_t i) {
  DownloadItem& item = items[i];
  item.phase = DownloadItem::Phase::Checking;
  std::weak_ptr<DownloadState> weak = weak_from_this();
  ManifestBundle bundle = item.bundle;
  std::string path = item.path;
  // A shared copy, so the worker can still use the reader if the downloader goes away meanwhile.
  auto reader = this->reader;
  RunOnAssetWorker([weak, i, bundle, path, reader] {
    std::string temp = path + ".download";
    std::string error;
    auto digest = Sha256File(temp, &error);
    // Size comes before hash: a file of the wrong length would fail the hash as well, and the byte
    // counts tell more.
    if (digest && digest->size != bundle.size) {
      error = fmt::format("received {} bytes, expected {}", digest->size, bundle.size);
    } else if (digest && digest->sha256 != bundle.sha256) {
      error = "the received file does not match its SHA-256";
    } else if (digest) {
      ReplaceFile(temp, path, &error);
    }
    if (error.empty()) {
      // Only after the move into place, so the reader is never told of a file that failed its
      // check.
      reader->Remember(path, bundle);
    }
    // Placed or not to be trusted: either way the next attempt starts from zero.
    DiscardPartialDownload(temp);
    MainThread::Post([weak, i, error] {
      if (auto s = weak.lock()) s->Checked(i, error);
    });
  });
}

void DownloadState::Checked(size_t i, std::string error) {
  if (stopped) return;
  if (!error.empty()) {
    AttemptFailed(i, std::move(error));
    return;
  }
  auto keep = shared_from_this();
  DownloadItem& item = items[i];
  item.phase = DownloadItem::Phase::Done;
  item.received = 0;
  --running;
  ++doneCount;
  // The bytes move from the item to the finished total before progress is reported. The Done phase
  // keeps ReportProgress from counting them twice.
  doneBytes += static_cast<int64_t>(item.bundle.size);
  ReportProgress();
  if (stopped) return;
  StartMore();
  FinishIfAllDone();
}

void DownloadState::AttemptFailed(size_t i, std::string error) {
  auto keep = shared_from_this();
  DownloadItem& item = items[i];
  --running;
  item.received = 0;
  // `attempts` already includes the one that failed: with retries = 1 the first failure gives 1 <=
  // 1 and tries again, the second gives 2 and gives up.
  if (item.attempts <= retries) {
    Log::Warning("package {}: download of {} failed ({}), retrying from {}", package, item.bundle.file, error, item.fallbackUrl);
    // Takes back the slot released above at once, so a retry goes ahead of files still waiting.
    StartAttempt(i);
    return;
  }
  item.phase = DownloadItem::Phase::Failed;
  Log::Error("package {}: download of {} failed: {}", package, item.bundle.file, error);
  if (callbacks && callbacks->OnDownloadError) callbacks->OnDownloadError(item.bundle.file, error);
  if (stopped) return;
  ReportProgress();
  if (stopped) return;
  StartMore();
  FinishIfAllDone();
}

void DownloadState::ReportProgress() {
  if (!callbacks || !callbacks->OnDownloadProgress) return;
  int64_t current = doneBytes;
  for (const auto& item : items) {
    // A failed attempt has its `received` set to 0, so the reported byte count can go down as well
    // as up.
    if (item.phase == DownloadItem::Phase::Running || item.phase == DownloadItem::Phase::Checking) current += item.received;
  }
  callbacks->OnDownloadProgress(static_cast<int>(items.size()), doneCount, totalBytes, current);
}

void DownloadState::FinishIfAllDone() {
  // `ending` keeps a second call from running End again while the completion record is being
  // written.
  if (done || ending || stopped) return;
  for (const auto& item : items) {
    if (item.phase != DownloadItem::Phase::Done && item.phase != DownloadItem::Phase::Failed) return;
  }
  ending = true;
  End(doneCount == static_cast<int>(items.size()));
}

void DownloadState::End(bool ok) {
  auto keep = shared_from_this();
  auto p = owner.lock();
  // The package is gone or has moved to other contents. `lacking` holds indices into the active
  // manifest, so writing ours there would mark the wrong bundles.
  if (!p || p->active != contents) {
    Announce(ok);
    return;
  }
  // What still lacks is what failed; a later downloader tries those again.
  p->lacking.clear();
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].phase != DownloadItem::Phase::Done) p->lacking.push_back(bundleIndices[k]);
  }
  if (!ok) {
    Announce(false);
    return;
  }
  // The version is complete: record it before anyone hears the download is over.
  p->complete = contents;
  auto where = p->locator;
  std::weak_ptr<DownloadState> weak = weak_from_this();
  auto finished = contents;
  // Success is announced only after RecordComplete returns. If Stop() comes first, the record is
  // still written, but waiters get false and OnDownloadOver does not run.
  RunOnAssetWorker([where, finished, weak] {
    RecordComplete(*where, *finished);
    MainThread::Post([weak] {
      if (auto s = weak.lock(); s && !s->stopped) s->Announce(true);
    });
  });
}

void DownloadState::Announce(bool ok) {
  auto keep = shared_from_this();
  // Set before waiters and the callback are told, so that IsDone() and Succeeded() already give
  // the final answer to them.
  done = true;
  succeeded = ok;
  Log::Info("package {}: download {} ({} of {} files)", package, ok ? "finished" : "failed", doneCount, items.size());
  for (auto& w : waiters) w.Resolve(ok);
  waiters.clear();
  if (callbacks && callbacks->OnDownloadOver) callbacks->OnDownloadOver(ok);
}

void DownloadState::Stop() {
  if (stopped) return;
  // Set before the cancels, so a completion handler that runs because of one returns at the top of
  // PieceFinished.
  stopped = true;
  for (auto& item : items) {
    if (item.request != 0) http->Cancel(item.request);
    item.request = 0;
  }
  // A result already announced stays as it was; only an unfinished download turns into a failure.
  if (!done) {
    done = true;
    succeeded = false;
    for (auto& w : waiters) w.Resolve(false);
    waiters.clear();
  }
}

}  // namespace detail

void PackageDownloader::SetPieceBytes(int64_t first, int64_t largest) {
  // At least 1, since an empty piece would make the range's last byte come before its first. The
  // second line keeps the largest from falling below the first.
  state_->firstPiece = std::max<int64_t>(1, first);
  state_->largestPiece = std::max(state_->firstPiece, largest);
}

PackageDownloader::PackageDownloader(std::shared_ptr<detail::DownloadState> state) : state_(std::move(state)) {
  state_->callbacks = this;
}

PackageDownloader::~PackageDownloader() {
  // Cleared first, so nothing in the state can call into the object being destroyed.
  state_->callbacks = nullptr;
  state_->Stop();
}

int PackageDownloader::TotalDownloadCount() const { return static_cast<int>(state_->items.size()); }
int64_t PackageDownloader::TotalDownloadBytes() const { return state_->totalBytes; }
bool PackageDownloader::IsDone() const { return state_->done; }
bool PackageDownloader::Succeeded() const { return state_->done && state_->succeeded; }

void PackageDownloader::Begin() {
  auto s = state_;
  if (s->begun || s->stopped) return;
  s->begun = true;
  if (s->items.empty()) {
    std::weak_ptr<detail::DownloadState> weak = s;
    // Posted and not called directly, so that OnDownloadOver comes after Begin() has returned.
    MainThread::Post([weak] {
      if (auto live = weak.lock(); live && !live->stopped) live->Announce(true);
    });
    return;
  }
  Log::Info("package {}: downloading {} file(s), {} bytes", s->package, s->items.size(), s->totalBytes);
  s->StartMore();
}

void PackageDownloader::Cancel() { state_->Stop(); }

namespace {
// Takes the shared pointer by value: the coroutine's frame then keeps the state alive while it
// waits, even if the downloader is destroyed.
Task<bool> WaitDoneTask(std::shared_ptr<detail::DownloadState> s) {
  if (s->done) co_return s->succeeded;
  Promise<bool> promise;
  Completion<bool> ended = promise.GetCompletion();
  s->waiters.push_back(promise);
  co_return co_await ended;
}
}  // namespace

Task<bool> PackageDownloader::WaitDone() { return WaitDoneTask(state_); }

std::unique_ptr<PackageDownloader> AssetPackage::MakeDownloader(int maxInFlight, int retries, double timeoutSeconds) {
  auto d = std::make_shared<detail::DownloadState>();
  const auto& s = *state_;
  d->package = s.name;
  d->owner = state_;
  // With no slot at all StartMore would never start a file and the download would never end.
  d->maxInFlight = std::max(1, maxInFlight);
  d->retries = std::max(0, retries);
  d->timeoutSeconds = timeoutSeconds;
  d->http = &s.Http();
  d->reader = s.reader;
  // In any other case the item list stays empty, and Begin() then ends with success.
  if (s.initialized && s.settings.mode == PackageMode::Remote && s.active) {
    d->contents = s.active;
    for (size_t index : s.lacking) {
      const ManifestBundle& b = s.active->manifest.bundles[index];
      detail::DownloadItem item;
      item.bundle = b;
      item.path = s.active->bundlePaths[index];
      item.mainUrl = s.settings.remote->MainUrl(b.file);
      item.fallbackUrl = s.settings.remote->FallbackUrl(b.file);
      d->items.push_back(std::move(item));
      d->bundleIndices.push_back(index);
      d->totalBytes += static_cast<int64_t>(b.size);
    }
  }
  // The constructor is private and open to AssetPackage as a friend; std::make_unique could not
  // call it.
  return std::unique_ptr<PackageDownloader>(new PackageDownloader(std::move(d)));
}

}  // namespace engine
