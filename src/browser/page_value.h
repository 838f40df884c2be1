// A value crossing between a page and the host: what a page passes to window.external and what
// the host answers. Objects and arrays travel as JSON text and are read with TJScriptArray.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ustring.h"

namespace bv {

class PageValue {
 public:
  enum class Kind { kUndefined, kNull, kBoolean, kNumber, kText, kObject };

  PageValue() = default;
  static PageValue Null();
  static PageValue Boolean(bool value);
  static PageValue Number(double value);
  static PageValue Integer(std::int64_t value);
  static PageValue Text(UString value);
  // An object or array, kept as its JSON text.
  static PageValue Object(std::string json);

  Kind kind() const { return kind_; }
  bool IsUndefined() const { return kind_ == Kind::kUndefined; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  // The value as a script would read it as text: numbers without a needless fraction, booleans as
  // "true"/"false", objects as their JSON text, null and undefined as "".
  UString AsText() const;
  // Booleans as themselves, numbers as non-zero, texts "true"/"false" or a number text; anything
  // else false.
  bool AsBoolean() const;
  // Numbers truncated, number texts read, booleans 1/0; `fallback` for anything else.
  std::int64_t AsInteger(std::int64_t fallback = 0) const;
  const std::string& Json() const { return json_; }

  // The value as JSON (undefined has no JSON form and gives "").
  std::string ToJson() const;
  // One JSON value (as the bridge sends them); a malformed text gives undefined.
  static PageValue FromJson(std::string_view json);
  // A JSON array of arguments; anything but an array gives no arguments.
  static std::vector<PageValue> ArgumentsFromJson(std::string_view json);

 private:
  Kind kind_ = Kind::kUndefined;
  bool boolean_ = false;
  double number_ = 0;
  bool integral_ = false;
  std::int64_t integer_ = 0;
  UString text_;
  std::string json_;
};

}  // namespace bv
