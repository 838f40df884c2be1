// What the library needs from other parts of the program and cannot know itself: the browser's
// cookies belong to the desktop shell, which plugs its cookie store in here at start-up.
#pragma once

#include <functional>

#include "base/ustring.h"

namespace bv::library {

// The cookies the program's browser holds for an address, as one "name=value; ..." text.
using CookieSource = std::function<UString(const UString& url)>;

void SetCookieSource(CookieSource source);
// Empty until the shell sets one; getcookie then gives empty text.
const CookieSource& GetCookieSource();

}  // namespace bv::library
