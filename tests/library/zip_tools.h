// Helpers of the archive tests: running the system's zip tools and Python, and comparing folder
// trees.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "library/library_harness.h"

namespace bv::library::testing {

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and error
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
    result.output.append(buffer, n);
  const int raw = pclose(pipe.release());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

inline bool HaveTool(const char* name) {
  return RunCommand(std::string("command -v ") + name).status == 0;
}

// Relative path -> contents for files, "path/" -> "" for folders; links as "path@" -> target.
inline std::map<std::string, std::string> FileTree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      tree[relative + "@"] = fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[relative + "/"] = "";
    } else {
      tree[relative] = ReadBytes(it->path().string());
    }
  }
  return tree;
}

// A few kinds of content: text that packs well, bytes that do not, nothing at all.
inline std::string Noise(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    b = static_cast<char>(seed);
  }
  return bytes;
}

inline std::string Prose(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i)
    text += "\xE7\xAC\xAC" + std::to_string(i) + " line of the chapter\r\n";
  return text;
}

}  // namespace bv::library::testing
