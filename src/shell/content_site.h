// The content provider of the bv: scheme: files of the installation with the current theme's
// placeholders and template includes, and database addresses.
#pragma once

#include <string>

#include "base/ustring.h"

namespace bv::shell {

void BvPageContent(const UString& url, std::string& content);

}  // namespace bv::shell
