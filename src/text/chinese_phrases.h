// Phrase-aware simplified <-> traditional conversion through OpenCC: 头发 -> 頭髮 but
// 发展 -> 發展, which no one-character table can tell apart.
#pragma once

#include <optional>

#include "base/ustring.h"

namespace bv {

enum class ChineseScript { kTraditional, kSimplified };

// The text converted to `target`; nothing when OpenCC or its dictionaries are not there (or the
// text holds a lone surrogate, which UTF-8 cannot carry), so the caller falls back on its table.
std::optional<UString> ConvertChinesePhrases(UStringView text, ChineseScript target);

}  // namespace bv
