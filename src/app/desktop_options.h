// The desktop program's command line: options, then the process role's parameters.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/ustring.h"

namespace bv {

struct DesktopOptions {
  std::optional<std::string> home;
  std::optional<UString> page;
  // Developer and test hook: once the first page is shown, run this as the body of a function in
  // it and print "eval: " and the answer as JSON on standard output.
  std::optional<UString> evalOnLoad;
  std::vector<UString> params;
  bool help = false;
  std::string error;  // not empty for a bad command line
};

DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args);

extern const char kDesktopHelp[];

}  // namespace bv
