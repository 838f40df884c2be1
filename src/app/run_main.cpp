// brivet-run: the headless command-line runner.
#include <iostream>
#include <string>
#include <vector>

#include "app/runner_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return bv::RunCommandLine(args, std::cout, std::cerr);
}
