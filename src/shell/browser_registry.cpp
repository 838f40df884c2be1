/*
 * Keeps a process's browsers in registration order and gives out identity numbers from one
 * process-wide map keyed by browser address. A lookup by a string of digits matches the identity;
 * any other lookup matches the lower-cased name.
 */
#include "shell/browser_registry.h"

#include <algorithm>
#include <map>

#include "base/ascii_text.h"

namespace bv::shell {

namespace {

bool IsNumber(UStringView text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiDigit<char16_t>);
}

std::map<const TBvWB*, int>& Identities() {
  static std::map<const TBvWB*, int> identities;  // user-interface thread only
  return identities;
}

}  // namespace

int TBrowserRegistry::IdentityOf(const TBvWB& browser) {
  static int last = 0;
  // The first call for a browser stores the next number, so the first browser gets 1 and the
  // second 2; a repeated call returns the stored number.
  auto [it, added] = Identities().try_emplace(&browser, 0);
  if (added) it->second = ++last;
  return it->second;
}

TBvWB& TBrowserRegistry::Register(UStringView name, TBvWB& browser) {
  const UString lower = AsciiLower(name);
  if (TBvWB* existing = Find(lower)) return *existing;
  browser.SetName(lower);
  browsers_.push_back(&browser);
  IdentityOf(browser);
  return browser;
}

TBvWB* TBrowserRegistry::FindByIdentity(UStringView number) const {
  for (TBvWB* browser : browsers_) {
    auto it = Identities().find(browser);
    // The number text is compared with the identity's decimal form, so "01" does not find identity
    // 1.
    if (it != Identities().end() && UString(number) == Utf8ToText(std::to_string(it->second)))
      return browser;
  }
  return nullptr;
}

TBvWB* TBrowserRegistry::Find(UStringView name) const {
  if (name.empty()) return nullptr;
  if (IsNumber(name)) return FindByIdentity(name);
  const UString lower = AsciiLower(name);
  for (auto it = browsers_.rbegin(); it != browsers_.rend(); ++it)
    if ((*it)->Name() == lower) return *it;
  return nullptr;
}

TBvWB* TBrowserRegistry::Unregister(UStringView nameOrNumber) {
  TBvWB* found = nullptr;
  if (IsNumber(nameOrNumber)) {
    found = FindByIdentity(nameOrNumber);
  } else {
    const UString lower = AsciiLower(nameOrNumber);
    for (TBvWB* browser : browsers_)
      if (browser->Name() == lower) {
        found = browser;
        break;
      }
  }
  if (found) Remove(*found);
  return found;
}

void TBrowserRegistry::Remove(const TBvWB& browser) {
  std::erase(browsers_, &browser);
  // The counter keeps rising, so a later browser at the same address gets a fresh number.
  Identities().erase(&browser);
}

}  // namespace bv::shell
