/*
 * Carries one HTTP request through a curl easy handle. Prepare sets the handle up; then, while the
 * worker of HttpClient drives it, OnHeader collects the response headers and OnWrite sends the
 * body to memory or to a temporary file, a choice OpenSink makes at the first body bytes. Finish
 * turns the outcome into an HttpResponse and has CommitDownload rename a complete file into place,
 * or DiscardDownload remove a failed one. Only the HttpRequestState is shared with the main
 * thread.
 */
#include "engine/net/http_transfer.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/net/http_client.h"
#include "engine/net/http_error_text.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool HasHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [k, v] : headers) {
    if (IEquals(k, name)) return true;
  }
  return false;
}

}  // namespace

HttpTransfer::HttpTransfer(HttpRequest request, std::shared_ptr<HttpRequestState> state)
    : request_(std::move(request)), state_(std::move(state)) {}

// The handle goes first because it still refers to the header list and to buffers in this object.
// It must already be off the multi handle, which Run sees to. Removing the temporary file here is
// how a transfer cancelled midway leaves no partial download.
HttpTransfer::~HttpTransfer() {
  if (easy_) curl_easy_cleanup(easy_);
  curl_slist_free_all(headerList_);
  DiscardDownload();
}

bool HttpTransfer::Prepare(std::string* error) {
  easy_ = curl_easy_init();
  if (!easy_) {
    *error = "cannot create a transfer handle";
    return false;
  }
  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Addresses come from configuration and servers; nothing but the web is reachable.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  if (int64_t rate = HttpClient::DownloadRateLimit(); rate > 0 && !request_.downloadPath.empty())
    curl_easy_setopt(e, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(rate));
  if (request_.timeoutSeconds > 0) {
    // Rounds to the nearest millisecond: 2.0006 s gives 2001.1, which is cut to 2001.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeoutSeconds * 1000.0 + 0.5));
  }

  const std::string& m = request_.method;
  if (m == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (m != "GET" || !request_.body.empty()) {
    // libcurl keeps only this pointer, so the body in `request_` has to stay unchanged until the
    // transfer ends. Setting it also selects POST, so any other method, such as PUT or a GET with
    // a body, has to be named through CUSTOMREQUEST.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
  }

  for (const auto& [name, value] : request_.headers) {
    // "Name;" is how libcurl is told to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList_ = curl_slist_append(headerList_, line.c_str());
  }
  // Without this libcurl waits for a "100 Continue" before sending larger bodies.
  if (!HasHeader(request_.headers, "Expect")) headerList_ = curl_slist_append(headerList_, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList_);

  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  return true;
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<HttpTransfer*>(self);
  size_t bytes = size * count;
  std::string_view line = Trim(std::string_view(data, bytes));
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response begins (after a redirect or an interim "100 Continue").
    t->statusLine_ = std::string(line);
    t->headers_.clear();
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon only: `X-Time: 10:30` gives the name `X-Time` and the value
    // `10:30`. The blank line that ends the headers has no colon and is passed over.
    t->headers_.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  }
  return bytes;
}

// Chooses where the body goes, now that the status is known. An error body stays in memory even
// for a download, so that Finish can build the error text from it. The request id in the temporary
// name keeps two downloads of one client to the same path apart.
bool HttpTransfer::OpenSink() {
  sinkOpen_ = true;
  curl_off_t length = -1;
  // A length of -1 means the size is unknown; `total_` then keeps its own -1 for the progress
  // callback.
  if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
    total_ = length;
  }
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  if (request_.downloadPath.empty() || status >= 400) return true;  // body kept in memory

  fs::path target(request_.downloadPath);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  tempPath_ = fmt::format("{}.part-{}", request_.downloadPath, state_->id);
  file_ = std::fopen(tempPath_.c_str(), "wb");
  if (!file_) {
    writeError_ = fmt::format("cannot write {}: {}", tempPath_, std::strerror(errno));
    tempPath_.clear();
    return false;
  }
  return true;
}

size_t HttpTransfer::OnWrite(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<HttpTransfer*>(self);
  size_t bytes = size * count;
  if (!t->sinkOpen_ && !t->OpenSink()) return 0;  // makes libcurl stop with a write error
  if (t->file_) {
    if (std::fwrite(data, 1, bytes, t->file_) != bytes) {
      t->writeError_ = fmt::format("cannot write {}: {}", t->tempPath_, std::strerror(errno));
      // Returning less than `bytes` ends the transfer with a write error, and Finish then reports
      // `writeError_` instead of libcurl's general text.
      return 0;
    }
  } else {
    t->body_.append(data, bytes);
  }
  t->received_ += static_cast<int64_t>(bytes);
  t->ReportProgress();
  return bytes;
}

// Called for each chunk but keeps at most one call queued. If the count reaches 10, 20 and then 30
// KB before the main thread gets to it, the callback runs once, with 30 KB.
void HttpTransfer::ReportProgress() {
  if (!state_->onProgress) return;
  state_->received = received_;
  state_->total = total_;
  if (state_->progressQueued.exchange(true)) return;  // the queued call will read the latest values
  MainThread::Post([s = state_] {
    // Cleared before the values are read, so a chunk arriving during the callback queues another
    // call and the final count is not lost.
    s->progressQueued = false;
    if (!s->cancelled && s->onProgress) s->onProgress(s->received.load(), s->total.load());
  });
}

bool HttpTransfer::CommitDownload(std::string* error) {
  if (!file_) {  // an empty body never opened the file
    tempPath_ = fmt::format("{}.part-{}", request_.downloadPath, state_->id);
    std::error_code ec;
    fs::path target(request_.downloadPath);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    file_ = std::fopen(tempPath_.c_str(), "wb");
    if (!file_) {
      *error = fmt::format("cannot write {}: {}", tempPath_, std::strerror(errno));
      tempPath_.clear();
      return false;
    }
  }
  // On disk before the rename, so a crash never leaves a short file under the final name.
  bool written = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  // fclose is the left operand so that it runs even when the flush failed; otherwise the file
  // would stay open.
  written = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  if (!written) {
    *error = fmt::format("cannot write {}: {}", tempPath_, std::strerror(errno));
    DiscardDownload();
    return false;
  }
  bool moved = ReplaceFile(tempPath_, request_.downloadPath, error);
  tempPath_.clear();  // moved into place, or removed by ReplaceFile
  return moved;
}

void HttpTransfer::DiscardDownload() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!tempPath_.empty()) {
    std::error_code ec;
    fs::remove(tempPath_, ec);
    tempPath_.clear();
  }
}

// Call it once, as it moves the headers and body out. Cancellation is tested first so that no file
// is put in place for a request already given up, and a download is committed only after both the
// transport result and the status have passed.
HttpResponse HttpTransfer::Finish(CURLcode result) {
  HttpResponse r;
  if (state_->cancelled) {
    DiscardDownload();
    r.error = "cancelled";
    return r;
  }
  if (result != CURLE_OK) {
    DiscardDownload();
    r.transportError = static_cast<int>(result);
    if (!writeError_.empty()) {
      r.error = writeError_;
    } else {
      std::string_view detail = Trim(errorBuffer_);
      r.error = detail.empty() ? curl_easy_strerror(result) : std::string(detail);
    }
    Log::Warning("web: {} {} failed: {} (code {})", request_.method, request_.url, r.error, r.transportError);
    return r;
  }
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &r.status);
  r.statusLine = std::move(statusLine_);
  r.headers = std::move(headers_);
  if (r.status >= 400) {
    DiscardDownload();
    // Has to come before `body_` is moved away, since the text is built from it.
    r.error = HttpErrorText(r.statusLine, r.status, body_);
    r.body = std::move(body_);
    Log::Warning("web: {} {} answered {}", request_.method, request_.url, r.error);
    return r;
  }
  if (!request_.downloadPath.empty()) {
    if (!CommitDownload(&r.error)) {
      Log::Error("web: download of {} failed: {}", request_.url, r.error);
      return r;
    }
  } else {
    r.body = std::move(body_);
  }
  r.success = true;
  return r;
}

}  // namespace engine
