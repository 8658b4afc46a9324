/*
 * Computes SHA-256 digests with OpenSSL's EVP interface and returns them as lower-case hex. One
 * context is started on construction, fed by Update and restarted by Finish, so an object can
 * digest several inputs in turn. The helpers for memory and whole files are built on that same
 * object.
 */
#include "engine/assets/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace engine {

struct Sha256::Impl {
  EVP_MD_CTX* ctx = nullptr;
  void Start() {
    if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 init failed");
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  if (!impl_->ctx) throw std::bad_alloc();
  impl_->Start();
}

Sha256::~Sha256() { EVP_MD_CTX_free(impl_->ctx); }

void Sha256::Update(const void* data, size_t size) {
  if (size > 0) EVP_DigestUpdate(impl_->ctx, data, size);
}

// Each byte gives two digits, high half first: 0xAB has halves 10 and 11, giving "ab".
std::string Sha256::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(impl_->ctx, digest, &length);
  static const char* kHex = "0123456789abcdef";
  std::string text(length * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  impl_->Start();
  return text;
}

std::string Sha256Hex(const void* data, size_t size) {
  Sha256 h;
  h.Update(data, size);
  return h.Finish();
}

std::optional<FileDigest> Sha256File(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = fmt::format("cannot read {}: {}", path, std::strerror(errno));
    return std::nullopt;
  }
  Sha256 h;
  FileDigest out;
  std::vector<char> buffer(1 << 20);
  size_t n;
  // Reads in pieces of 1 MiB, so memory use does not grow with the file.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    h.Update(buffer.data(), n);
    out.size += n;
  }
  // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
  // before fclose.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    if (error) *error = fmt::format("cannot read {}: read error", path);
    return std::nullopt;
  }
  out.sha256 = h.Finish();
  return out;
}

}  // namespace engine
