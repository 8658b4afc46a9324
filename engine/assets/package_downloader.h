#pragma once
// Fetches the bundles a package's cache lacks (made by AssetPackage::MakeDownloader).
//
// Each file is downloaded under a temporary name, checked against the manifest's size and
// SHA-256 on a worker, and only then renamed into the cache, so a half-written or damaged
// file never counts as cached. It arrives in pieces of at most SetPieceBytes() bytes (HTTP
// Range requests, If-Range against the server's validator; engine/assets/partial_download.h):
// a transfer cut part-way keeps the pieces that arrived, and the next attempt — or the next
// start of the app — asks for the rest only. A failed attempt (transport error, HTTP error
// status, wrong size or hash) is retried from the fallback URL up to `retries` times; a
// file whose whole fails its hash starts again from zero. A file that still fails is
// reported through OnDownloadError and the others carry on. When every file has succeeded
// or failed, OnDownloadOver(all succeeded) runs once.
//
// Callbacks run on the main thread, never inside Begin(). Destroying the downloader or
// calling Cancel() stops the transfers; no callback runs afterwards, and WaitDone() yields
// false. Main-thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/task/task.h"

namespace engine {
namespace detail {
struct DownloadState;
}

class PackageDownloader {
 public:
  ~PackageDownloader();
  PackageDownloader(const PackageDownloader&) = delete;
  PackageDownloader& operator=(const PackageDownloader&) = delete;

  // A file's first request asks for kFirstPieceBytes; each later one for as many bytes as
  // are already on the device, up to kLargestPieceBytes. A cut transfer so loses at most
  // what it had (and one piece), and a file takes a handful of requests, not hundreds.
  static constexpr int64_t kFirstPieceBytes = 256 * 1024;
  static constexpr int64_t kLargestPieceBytes = 8 * 1024 * 1024;

  int TotalDownloadCount() const;
  int64_t TotalDownloadBytes() const;

  // A file's first attempt starts: its name and size in bytes.
  std::function<void(const std::string& fileName, int64_t sizeBytes)> OnStartDownloadFile;
  // Files and bytes so far (bytes include files still in flight).
  std::function<void(int totalCount, int currentCount, int64_t totalBytes, int64_t currentBytes)> OnDownloadProgress;
  // A file failed for good; `error` says why.
  std::function<void(const std::string& fileName, const std::string& error)> OnDownloadError;
  std::function<void(bool succeeded)> OnDownloadOver;

  // Before Begin(): the first and the largest piece (at least 1 byte each).
  void SetPieceBytes(int64_t first, int64_t largest);

  // Starts the transfers (once; later calls do nothing). With nothing to fetch the download
  // ends at once with success.
  void Begin();
  void Cancel();
  bool IsDone() const;
  // Every file arrived and checked out (meaningful once IsDone()).
  bool Succeeded() const;
  // Resumes when the download has ended (at once if it has): true when it succeeded.
  Task<bool> WaitDone();

 private:
  friend class AssetPackage;
  explicit PackageDownloader(std::shared_ptr<detail::DownloadState> state);
  std::shared_ptr<detail::DownloadState> state_;
};

}  // namespace engine
