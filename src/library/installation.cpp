#include "library/installation.h"

#include <unistd.h>

#include <cstdlib>

namespace bv::library {

namespace fs = std::filesystem;

fs::path ChooseHome(const std::optional<std::string>& homeOption) {
  if (homeOption && !homeOption->empty()) return *homeOption;
  if (const char* env = std::getenv("BRIVET_HOME"); env && *env) return env;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return fs::path(data) / "brivet";
  const char* user = std::getenv("HOME");
  return fs::path(user && *user ? user : "/tmp") / ".local/share/brivet";
}

bool FillHome(const fs::path& home, const fs::path& dist) {
  std::error_code ec;
  if (fs::exists(home, ec) && !fs::is_empty(home, ec)) return true;
  const fs::path parent = home.has_parent_path() ? home.parent_path() : fs::path(".");
  fs::create_directories(parent, ec);
  const fs::path partial =
      parent / ("." + home.filename().string() + ".partial-" + std::to_string(::getpid()));
  fs::remove_all(partial, ec);
  fs::copy(dist, partial, fs::copy_options::recursive, ec);
  if (!ec) fs::rename(partial, home, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return false;
  }
  return true;
}

}  // namespace bv::library
