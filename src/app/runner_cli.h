// The command-line runner: runs a script, template or ".dst" container without a display.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace bv {

// Runs the command line (without the program name); output to `out`, errors to `err`.
// Returns the exit status: 0, 1 after a compile or runtime error, 2 for bad usage.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bv
