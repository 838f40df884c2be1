// What a bv: address yields: a file of the installation (theme placeholders substituted,
// template includes expanded, its encoding kept), bytes from a database ("bv:SQL:..."), or
// nothing.
#pragma once

#include <functional>
#include <string>

#include "base/ustring.h"
#include "browser/content_path.h"

namespace bv {

struct ContentSite {
  ContentFolders folders;
  ThemeValues theme;
  // Receives lines for the handler's log (failed queries); may be empty.
  std::function<void(UStringView)> log;
};

// The bytes to answer `url` with; empty for anything that is not a file inside the installation
// folder or a database address. The query and fragment of an address are not part of its path,
// and a colon in them does not make it another kind of address.
std::string PageContent(UStringView url, const ContentSite& site);

}  // namespace bv
