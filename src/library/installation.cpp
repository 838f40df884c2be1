/*
 * Keeps the writable home folder in step with the read-only distribution folder, and chooses where
 * that home lives. FillHome stages a first copy in a hidden sibling folder and renames it into
 * place, or hands a non-empty home to UpdateHome. UpdateHome walks the distribution's regular
 * files and compares three MD5 digests for each: the distribution's copy, the home's copy and the
 * one recorded at install time. From these it decides whether to copy. The digests live in the
 * .installed record, which is read at the start and written back at the end.
 */
#include "library/installation.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "base/file_io.h"
#include "text/md5.h"

namespace bv::library {

namespace fs = std::filesystem;

namespace {

using Record = std::map<std::string, std::string>;  // relative path -> md5 as installed

Record ReadRecord(const fs::path& home) {
  Record record;
  std::string bytes;
  if (!ReadWholeFile(home / kInstalledList, bytes)) return record;
  std::istringstream lines(bytes);
  std::string line;
  while (std::getline(lines, line)) {
    // A line is 32 digest characters, a space, then the path. Shorter lines, or lines without a
    // space at index 32, are skipped. A path that repeats keeps its last digest.
    if (line.size() > 33 && line[32] == ' ') record[line.substr(33)] = line.substr(0, 32);
  }
  return record;
}

bool WriteRecord(const fs::path& home, const Record& record) {
  std::string bytes;
  for (const auto& [path, digest] : record)
    bytes += digest + " " + path + "\n";
  return ReplaceFile(home / kInstalledList, bytes);
}

// Files the user's work lives in: only ever added, never replaced.
bool IsUserData(const fs::path& relative) {
  // Only folder components count, so a file that is itself named data is not user data, but a data
  // folder at any depth is.
  for (const fs::path& part : relative.parent_path()) {
    if (part == "data") return true;
  }
  const std::string ext = relative.extension().string();
  return ext == ".db" || ext == ".log";
}

bool IsSetting(const fs::path& relative) {
  const std::string ext = relative.extension().string();
  return ext == ".cfg" || ext == ".ini";
}

// Every regular file below `dist`, as paths relative to it.
std::vector<fs::path> DistFiles(const fs::path& dist, std::error_code& ec) {
  std::vector<fs::path> files;
  fs::recursive_directory_iterator it(dist, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) files.push_back(it->path().lexically_relative(dist));
  }
  return files;
}

bool CopyInto(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  std::string bytes;
  return ReadWholeFile(from, bytes) && ReplaceFile(to, bytes);
}

bool UpdateHome(const fs::path& home, const fs::path& dist) {
  std::error_code ec;
  const std::vector<fs::path> files = DistFiles(dist, ec);
  if (ec) return false;
  Record record = ReadRecord(home);
  bool ok = true;
  for (const fs::path& relative : files) {
    const std::string key = relative.generic_string();
    const std::string fresh = Md5FileHex(dist / relative);
    const fs::path target = home / relative;
    const auto known = record.find(key);
    bool copy = false;
    if (!fs::exists(target, ec)) {
      copy = true;
    } else if (!IsUserData(relative)) {
      const std::string current = Md5FileHex(target);
      if (current == fresh) {
        // An identical file is recorded even when nothing is copied, so a file from a home older
        // than the record gains a digest for later updates.
        record[key] = fresh;
      } else if (known != record.end()) {
        // For example, recorded A, distribution B, home A: the file is copied. Recorded A,
        // distribution B, home C: the user's edit is kept.
        copy = known->second != fresh && current == known->second;
      } else {
        copy = !IsSetting(relative);
      }
    }
    if (!copy) continue;
    if (CopyInto(dist / relative, target)) {
      record[key] = fresh;
    } else {
      ok = false;
    }
  }
  // The record is written even after failed copies, so the files that did copy are remembered.
  return WriteRecord(home, record) && ok;
}

}  // namespace

fs::path ChooseHome(const std::optional<std::string>& homeOption) {
  if (homeOption && !homeOption->empty()) return *homeOption;
  if (const char* env = std::getenv("BRIVET_HOME"); env && *env) return env;
  // XDG_DATA_HOME is used only when it is an absolute path.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return fs::path(data) / "brivet";
  const char* user = std::getenv("HOME");
  return fs::path(user && *user ? user : "/tmp") / ".local/share/brivet";
}

bool FillHome(const fs::path& home, const fs::path& dist) {
  std::error_code ec;
  if (fs::exists(home, ec) && !fs::is_empty(home, ec)) return UpdateHome(home, dist);
  const fs::path parent = home.has_parent_path() ? home.parent_path() : fs::path(".");
  fs::create_directories(parent, ec);
  const fs::path partial =
      parent / ("." + home.filename().string() + ".partial-" + std::to_string(::getpid()));
  fs::remove_all(partial, ec);
  fs::copy(dist, partial, fs::copy_options::recursive, ec);
  // The record of the copy, so later starts know which files the user has not changed.
  if (!ec && !UpdateHome(partial, dist)) ec = std::make_error_code(std::errc::io_error);
  if (!ec) fs::rename(partial, home, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return false;
  }
  return true;
}

}  // namespace bv::library
