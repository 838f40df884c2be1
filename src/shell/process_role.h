// The two roles of a process, fixed by the first command-line parameter for its whole life: the
// hub ("mainapp", any case) or an app (any other name; none means "default").
#pragma once

#include <vector>

#include "base/ustring.h"

namespace bv::shell {

struct ProcessRole {
  bool isHub = false;
  UString appName;      // lower case
  UString secondParam;  // hub: the starting app's block name; app: a layout file
};

ProcessRole ReadProcessRole(const std::vector<UString>& params);

// An app's layout file: the second parameter when it is an absolute path of an existing file,
// else system/layout/<app>.cfg of the installation folder. Empty for the hub.
UString LayoutFileFor(const ProcessRole& role);

}  // namespace bv::shell
