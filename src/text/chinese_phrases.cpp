/*
 * Converts Chinese text between simplified and traditional script through OpenCC when the build
 * includes it, and returns nothing when it does not. Text holding a lone surrogate is refused
 * before any conversion. One lazily opened, process-wide converter serves each direction. The text
 * is split at NULs, and each run goes through UTF-8 and is converted and decoded back in turn.
 */
#include "text/chinese_phrases.h"

#include <mutex>

#ifdef BV_WITH_OPENCC
#include <opencc/opencc.h>
#endif

namespace bv {

namespace {

// A high surrogate directly followed by a low one is a pair, and both units are skipped. Any other
// unit in D800 to DFFF is lone: "D800 DC00" gives false, while "DC00" alone gives true.
bool HasLoneSurrogate(UStringView text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

#ifdef BV_WITH_OPENCC
// One converter per direction for the whole process, opened on first use.
class Converter {
 public:
  explicit Converter(const char* config) : handle_(opencc_open(config)) {}
  ~Converter() {
    if (Ready()) opencc_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // opencc_open signals failure with the handle -1. Ready therefore gates both closing the handle
  // and using it.
  bool Ready() const { return handle_ != reinterpret_cast<opencc_t>(-1); }

  std::optional<std::string> Convert(const std::string& utf8) {
    // Both converters are shared by every thread, so calls on one handle are serialised.
    std::lock_guard<std::mutex> lock(mutex_);
    char* out = opencc_convert_utf8(handle_, utf8.data(), utf8.size());
    if (!out) return std::nullopt;
    std::string result(out);
    opencc_convert_utf8_free(out);
    return result;
  }

 private:
  opencc_t handle_;
  std::mutex mutex_;
};

Converter& ConverterFor(ChineseScript target) {
  // Each static opens its configuration once, on the first call for that direction. If opening
  // fails, that direction stays unavailable for the rest of the process.
  static Converter toTraditional("s2t.json");
  static Converter toSimplified("t2s.json");
  return target == ChineseScript::kTraditional ? toTraditional : toSimplified;
}
#endif

}  // namespace

std::optional<UString> ConvertChinesePhrases([[maybe_unused]] UStringView text,
                                             [[maybe_unused]] ChineseScript target) {
#ifdef BV_WITH_OPENCC
  if (HasLoneSurrogate(text)) return std::nullopt;
  Converter& converter = ConverterFor(target);
  if (!converter.Ready()) return std::nullopt;
  // OpenCC's C API stops at a NUL: keep each NUL and convert the runs between them.
  UString out;
  size_t start = 0;
  // The comparison is <= so that the run after the last NUL is converted too. "a\0" gives "a",
  // then a NUL, then an empty final run, and empty text yields empty output.
  while (start <= text.size()) {
    size_t end = text.find(u'\0', start);
    if (end == UStringView::npos) end = text.size();
    if (end > start) {
      const auto converted = converter.Convert(TextToUtf8(text.substr(start, end - start)));
      if (!converted) return std::nullopt;
      out += Utf8ToText(*converted);
    }
    if (end < text.size()) out.push_back(u'\0');
    start = end + 1;
  }
  return out;
#else
  (void)HasLoneSurrogate;
  return std::nullopt;
#endif
}

}  // namespace bv
