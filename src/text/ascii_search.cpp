#include "text/ascii_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bv {

namespace {

inline bool IsAsciiLowerLetter(char16_t c) {
  return c >= u'a' && c <= u'z';
}

// A code unit equals lower-case letter c ignoring ASCII case exactly when (unit | 0x20) == c.
inline bool SameIgnoringAsciiCase(char16_t unit, char16_t lowered, bool letter) {
  return letter ? static_cast<char16_t>(unit | 0x20) == lowered : unit == lowered;
}

bool TailMatches(const char16_t* at, UStringView needle) {
  for (size_t i = 1; i + 1 < needle.size(); ++i) {
    char16_t c = needle[i];
    if (!SameIgnoringAsciiCase(at[i], c, IsAsciiLowerLetter(c))) return false;
  }
  return true;
}

}  // namespace

size_t FindAsciiCaseless(UStringView text, UStringView needle, size_t from) {
  const size_t n = text.size();
  const size_t m = needle.size();
  if (m == 0 || from > n || n - from < m) return UStringView::npos;

  // Candidates must agree on the needle's first and last unit; both are tested for 8 positions
  // at once, which skips most of an HTML page without looking at it twice.
  const char16_t first = needle[0];
  const char16_t last = needle[m - 1];
  const bool firstLetter = IsAsciiLowerLetter(first);
  const bool lastLetter = IsAsciiLowerLetter(last);
  const char16_t* data = text.data();
  const size_t end = n - m + 1;  // one past the last possible start
  size_t i = from;

#if defined(__SSE2__)
  const __m128i firstVec = _mm_set1_epi16(static_cast<short>(first));
  const __m128i lastVec = _mm_set1_epi16(static_cast<short>(last));
  const __m128i firstFold = _mm_set1_epi16(firstLetter ? 0x20 : 0);
  const __m128i lastFold = _mm_set1_epi16(lastLetter ? 0x20 : 0);
  for (; i + 8 <= end; i += 8) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
    __m128i eqA = _mm_cmpeq_epi16(_mm_or_si128(a, firstFold), firstVec);
    __m128i eqB = _mm_cmpeq_epi16(_mm_or_si128(b, lastFold), lastVec);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(eqA, eqB)));
    while (mask != 0) {
      unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      size_t at = i + bit / 2;
      if (TailMatches(data + at, needle)) return at;
      mask &= ~(3u << bit);
    }
  }
#endif
  for (; i < end; ++i) {
    if (SameIgnoringAsciiCase(data[i], first, firstLetter) &&
        SameIgnoringAsciiCase(data[i + m - 1], last, lastLetter) && TailMatches(data + i, needle))
      return i;
  }
  return UStringView::npos;
}

}  // namespace bv
