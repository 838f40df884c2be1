// fuzz-libs: bv_text
// Untrusted gzip and Base64 input: corrupt, truncated or hostile frames must give a neutral
// result within the output ceiling.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "text/base64.h"
#include "text/gzip.h"

namespace {

// Output ceiling of 4u << 20 = 4194304 bytes. It is handed to SetGzipOutputLimit and checked
// against what Gunzip leaves in out.
constexpr std::size_t kLimit = 4u << 20;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function-local static is initialised once per process, so the limit is set before the first
  // input rather than on every call.
  static const bool limited = (bv::SetGzipOutputLimit(kLimit), true);
  (void)limited;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string out;
  const bv::GunzipStatus status = bv::Gunzip(bytes, out);
  // The ceiling holds whatever status Gunzip returns, including partial output from a broken
  // frame.
  Check(out.size() <= kLimit);
  if (status == bv::GunzipStatus::kOk) {
    // Only on success must the decoded bytes survive an encode/decode round trip.
    Check(bv::gzdecode(bv::gzencode(out)) == out);
  } else {
    // gzdecode must agree with Gunzip and throw EDecompressionError on the same bytes. A normal
    // return aborts, and any other exception type escapes the target.
    try {
      bv::gzdecode(bytes);
      Check(false);
    } catch (const bv::EDecompressionError&) {
    }
  }

  const std::string decoded = bv::base64decode(bytes);
  // Base64 gives at most 3 bytes per 4 input characters. For example, 10 input bytes allow 10 / 4
  // * 3 = 6 decoded bytes.
  Check(decoded.size() <= size / 4 * 3);
  std::istringstream in{std::string(bytes)};
  std::ostringstream streamOut;
  // The stream decoder's result must equal the number of bytes it actually wrote.
  Check(bv::Base64DecodeStream(in, streamOut) == static_cast<std::int64_t>(streamOut.str().size()));
  Check(bv::base64decode(bv::base64encode(bytes)) == bytes);
  return 0;
}
