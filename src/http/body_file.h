// A response body received straight into a save file: the bytes go to a temporary file beside
// the target as they arrive, with no in-memory ceiling, and become the target's content once the
// response is complete (decompressed, and Base64 when asked). Temporaries never outlive it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/ustring.h"

namespace bv {

class TBodyFile {
 public:
  // Creates the target's folder when missing.
  explicit TBodyFile(std::filesystem::path target);
  ~TBodyFile();
  TBodyFile(const TBodyFile&) = delete;
  TBodyFile& operator=(const TBodyFile&) = delete;

  // Appends received bytes; false (which ends the transfer) when they cannot be written.
  bool Append(std::string_view bytes);

  // Undoes the content encoding (bytes that are not in it stay as received), turns the body
  // into unpadded Base64 when asked, and moves it over the target. False when the target could
  // not be written; the body can still be read.
  bool Finish(UStringView contentEncoding, bool base64);

  // After Finish: the first bytes of the body before any Base64 (for its format), and the size
  // and the bytes of what the target received.
  const std::string& Head() const { return head_; }
  std::uintmax_t Size() const;
  bool Read(std::string& bytes) const;

 private:
  std::filesystem::path Temporary(const char* tag) const;

  std::filesystem::path target_;
  std::string unique_;  // names this object's temporaries
  std::filesystem::path wire_;
  std::filesystem::path body_;  // where the finished body lies: the target, or a temporary
  std::ofstream out_;
  std::string head_;
};

}  // namespace bv
