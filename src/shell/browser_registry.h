// The browsers of a process by name (lower case) and by identity number, in the order they were
// registered; lookups by name go from the newest to the oldest.
#pragma once

#include <vector>

#include "browser/bv_web.h"

namespace bv::shell {

class TBrowserRegistry {
 public:
  // An existing name keeps its browser (answered); else the browser gets the name.
  TBvWB& Register(UStringView name, TBvWB& browser);
  // By name, or by identity number when the name is a number.
  TBvWB* Find(UStringView name) const;
  // Removes the first entry of that name or number; the caller frees the browser.
  TBvWB* Unregister(UStringView nameOrNumber);
  void Remove(const TBvWB& browser);
  const std::vector<TBvWB*>& Browsers() const { return browsers_; }

  // A browser's identity number: positive, fixed for its life, never reused.
  static int IdentityOf(const TBvWB& browser);

 private:
  TBvWB* FindByIdentity(UStringView number) const;
  std::vector<TBvWB*> browsers_;
};

}  // namespace bv::shell
