// brivet-run: the headless command-line runner.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/runner_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = bv::RunCommandLine(args, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  // Child runners a script left running end with the process, as on the desktop; no global
  // destructor may run under their feet.
  std::_Exit(status);
}
