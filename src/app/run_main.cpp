// The headless command-line runner. Until the script runner exists it only says what it is.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  std::printf("brivet-run %s: runs scripts, templates and .dst containers without a display.\n",
              BV_VERSION);
  if (argc > 1 && std::strcmp(argv[1], "--version") != 0)
    std::printf("The script runner is not built yet; nothing to run.\n");
  return 0;
}
