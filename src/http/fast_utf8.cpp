/*
 * Converts UTF-8 bytes to UTF-16 text. The buffer is sized up front to one unit per byte, which
 * always suffices because no sequence yields more code units than it has bytes. ASCII runs are
 * copied in wide steps, and the buffer is then shrunk to what was written.
 */
#include "http/fast_utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bv {

bool DecodeUtf8Strict(std::string_view bytes, UString& out) {
  out.resize(bytes.size());
  char16_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
#if defined(__SSE2__)
    // Sixteen ASCII bytes at a time, widened to sixteen code units.
    while (end - p >= 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Any byte with its high bit set ends the wide path, and the scalar code below handles that
      // byte.
      if (_mm_movemask_epi8(chunk) != 0) break;
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(chunk, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(chunk, zero));
      o += 16;
      p += 16;
    }
#endif
    // Eight ASCII bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k)
        o[k] = p[k];
      o += 8;
      p += 8;
    }
    if (p == end) break;
    const unsigned c = *p;
    if (c < 0x80) {
      *o++ = static_cast<char16_t>(c);
      ++p;
      continue;
    }
    // Multi-byte sequences and stray high bytes go to the shared decoder; a zero length from it
    // means the input is invalid.
    const Utf8Sequence s = DecodeUtf8Sequence(p, static_cast<size_t>(end - p));
    if (s.length == 0) return false;
    o = WriteUtf16(o, s.codePoint);
    p += s.length;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return true;
}

}  // namespace bv
