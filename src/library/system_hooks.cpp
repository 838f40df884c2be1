#include "library/system_hooks.h"

namespace bv::library {

namespace {

CookieSource& Source() {
  static CookieSource source;
  return source;
}

}  // namespace

// Set once at start-up, before scripts run, so reading it needs no lock.
void SetCookieSource(CookieSource source) {
  Source() = std::move(source);
}

const CookieSource& GetCookieSource() {
  return Source();
}

}  // namespace bv::library
