// A plugin for the plugin hook's test: it notes its loading and unloading in the file that
// BV_PLUGIN_PROBE names.
#include <cstdio>
#include <cstdlib>

namespace {

void Note(const char* what) {
  const char* path = std::getenv("BV_PLUGIN_PROBE");
  if (!path) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fputs(what, file);
    std::fclose(file);
  }
}

struct Probe {
  Probe() { Note("loaded\n"); }
  ~Probe() { Note("unloaded\n"); }
} probe;

}  // namespace
