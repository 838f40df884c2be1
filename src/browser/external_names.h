// The names window.external knows. A name's position is its dispatch id: the control's own
// eleven first, then what its owner adds. Lookup ignores ASCII case.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv {

inline constexpr int kOwnExternalNameCount = 11;
// "urlencode" ... "hash", in dispatch-id order.
const std::vector<UString>& OwnExternalNames();

class ExternalNames {
 public:
  ExternalNames();
  // Appends in order; duplicates are kept (the first one wins at lookup).
  void AddNames(const std::vector<UString>& names);
  // The name's dispatch id, -1 when unknown.
  int DispatchId(UStringView name) const;
  // "" for an id out of range.
  const UString& Name(int id) const;
  int Count() const { return static_cast<int>(names_.size()); }

 private:
  std::vector<UString> names_;
};

}  // namespace bv
