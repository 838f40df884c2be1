/*
 * Streams a response body into a temporary file beside the target, then Finish turns it into the
 * target's content. Finish tries to inflate the received bytes into a second temporary, keeps the
 * first bytes, optionally Base64-encodes into a third temporary, and renames the result over the
 * target. body_ follows whichever file holds the finished body, so Size and Read still work when
 * the rename fails. Append writes to the stream that Finish closes.
 */
#include "http/body_file.h"

#include <unistd.h>

#include <atomic>

#include "http/body_decode.h"
#include "text/base64.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

std::string FirstBytes(const fs::path& file, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

// The process id plus a counter shared by every instance keeps two objects for the same target,
// here or in another running process, from sharing temporaries.
TBodyFile::TBodyFile(fs::path target) : target_(std::move(target)) {
  static std::atomic<unsigned> counter{0};
  unique_ = std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
  std::error_code ec;
  if (target_.has_parent_path()) fs::create_directories(target_.parent_path(), ec);
  wire_ = Temporary("wire");
  out_.open(wire_, std::ios::binary | std::ios::trunc);
}

TBodyFile::~TBodyFile() {
  out_.close();
  std::error_code ec;
  // Every possible temporary is removed, whatever stage Finish reached; names that no longer exist
  // only set `ec`, which is ignored.
  for (const fs::path& temporary : {wire_, Temporary("body"), Temporary("base64")})
    fs::remove(temporary, ec);
}

fs::path TBodyFile::Temporary(const char* tag) const {
  fs::path path = target_;
  path += "." + unique_ + "." + tag + ".part";
  return path;
}

bool TBodyFile::Append(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out_);
}

bool TBodyFile::Finish(UStringView contentEncoding, bool base64) {
  out_.close();
  body_ = wire_;
  const fs::path inflated = Temporary("body");
  // When the encoding is not gzip or deflate, or the data does not inflate, body_ stays on the
  // received bytes.
  if (DecompressBodyFile(contentEncoding, wire_, inflated)) body_ = inflated;
  // Only two bytes decide the format; a third tells that the body is longer than two.
  head_ = FirstBytes(body_, 3);
  if (base64) {
    const fs::path encoded = Temporary("base64");
    std::ifstream in(body_, std::ios::binary);
    std::ofstream out(encoded, std::ios::binary | std::ios::trunc);
    Base64EncodeStream(in, out, false);
    out.close();
    if (!out) return false;
    body_ = encoded;
  }
  std::error_code ec;
  fs::rename(body_, target_, ec);
  if (ec) return false;
  body_ = target_;
  return true;
}

std::uintmax_t TBodyFile::Size() const {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(body_, ec);
  return ec ? 0 : size;
}

bool TBodyFile::Read(std::string& bytes) const {
  std::ifstream in(body_, std::ios::binary);
  if (!in) return false;
  bytes.assign(static_cast<std::size_t>(Size()), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<std::size_t>(in.gcount()) == bytes.size();
}

}  // namespace bv
