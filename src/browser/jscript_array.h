// TJScriptArray: reads an object or array that a page passed to the host, by property name.
#pragma once

#include <memory>

#include "browser/page_value.h"

namespace bv {

class TJScriptArray {
 public:
  // A value that is no object or array gives an empty reader (Length 0, every property Null).
  explicit TJScriptArray(const PageValue& value);
  ~TJScriptArray();
  TJScriptArray(const TJScriptArray&) = delete;
  TJScriptArray& operator=(const TJScriptArray&) = delete;

  // The object's "length" property read as an integer (an array's element count); 0 otherwise.
  int Length() const { return length_; }
  // The named property (an array's elements are named "0", "1", ...); Null when absent.
  PageValue ReadProperty(UStringView name) const;
  static bool IsJScriptArray(const PageValue& value);

 private:
  struct Node;
  std::unique_ptr<Node> node_;
  int length_ = 0;
};

}  // namespace bv
