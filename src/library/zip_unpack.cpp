#include "library/zip_unpack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include "base/file_io.h"
#include "library/zip_names.h"
#include "text/text_case.h"

namespace bv::library {

namespace {

class UnpackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ErrorText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The folders below the target, opened one part at a time relative to their parent and never
// through a link, so that nothing placed in the target (or changed while unpacking) can lead a
// write elsewhere.
class TargetTree {
 public:
  explicit TargetTree(FileDescriptor root) { folders_[""].fd = std::move(root); }

  // The folder the parts name, created when missing. Returns its key for File().
  const std::string& Folder(const std::vector<std::string>& parts, size_t count) {
    if (folders_.size() > kMaxOpenFolders)
      folders_.erase(std::next(folders_.begin()), folders_.end());
    std::string key;
    for (size_t k = 0; k < count; ++k) {
      Entry& parent = folders_.at(key);
      const std::string name = ExistingName(parent, parts[k]);
      std::string childKey = key + "/" + name;
      if (!folders_.count(childKey)) {
        if (::mkdirat(parent.fd.get(), name.c_str(), 0777) == 0) {
          Remember(parent, name);
        } else if (errno != EEXIST) {
          throw UnpackError(ErrorText("cannot create folder \"" + name + "\"", errno));
        }
        FileDescriptor fd(::openat(parent.fd.get(), name.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) {
          throw UnpackError(errno == ELOOP || errno == ENOTDIR
                                ? "\"" + name + "\" is a link or a file, not a folder"
                                : ErrorText("cannot open folder \"" + name + "\"", errno));
        }
        folders_[childKey].fd = std::move(fd);
      }
      key = std::move(childKey);
    }
    return folders_.find(key)->first;
  }

  // Writes the file `name` in the folder from the pieces `fill` produces. A failure of `fill`
  // removes what was written and leaves any older file of that name as it was.
  void WriteFile(const std::string& folderKey, const std::string& name,
                 const std::function<void(const ZipSink&)>& fill) {
    Entry& folder = folders_.at(folderKey);
    const int dir = folder.fd.get();
    const std::string target = ExistingName(folder, name);
    struct stat st;
    if (::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      throw UnpackError("a folder named \"" + target + "\" is in the way");
    const std::string temporary = TemporaryName();
    FileDescriptor out(::openat(dir, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) throw UnpackError(ErrorText("cannot create \"" + target + "\"", errno));
    try {
      fill([&out, &target](std::string_view piece) {
        if (!WriteAll(out.get(), piece))
          throw UnpackError(ErrorText("cannot write \"" + target + "\"", errno));
      });
      if (!out.Close()) throw UnpackError(ErrorText("cannot write \"" + target + "\"", errno));
      if (::renameat(dir, temporary.c_str(), dir, target.c_str()) != 0)
        throw UnpackError(ErrorText("cannot put \"" + target + "\" in place", errno));
    } catch (...) {
      ::unlinkat(dir, temporary.c_str(), 0);
      throw;
    }
    Remember(folder, target);
  }

 private:
  // Enough for deep trees without running out of descriptors; dropping them only costs reopening.
  static constexpr size_t kMaxOpenFolders = 64;

  struct Entry {
    FileDescriptor fd;
    // Upper-case name -> name, read when a name is first missed.
    std::optional<std::unordered_map<UString, std::string>> index;
  };

  static std::string TemporaryName() {
    static std::atomic<unsigned> counter{0};
    return ".bvzip-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  }

  // The name as it exists in the folder: itself, else an existing name equal ignoring case,
  // else itself (to be created).
  static std::string ExistingName(Entry& folder, const std::string& name) {
    struct stat st;
    if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    if (!folder.index) ReadIndex(folder);
    const auto it = folder.index->find(UpperText(Utf8ToText(name)));
    return it == folder.index->end() ? name : it->second;
  }

  static void ReadIndex(Entry& folder) {
    folder.index.emplace();
    const int copy = ::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
      ::close(copy);
      return;
    }
    while (const dirent* d = ::readdir(listing)) {
      const std::string name = d->d_name;
      if (name != "." && name != "..") Remember(folder, name);
    }
    ::closedir(listing);
  }

  static void Remember(Entry& folder, const std::string& name) {
    if (folder.index) folder.index->emplace(UpperText(Utf8ToText(name)), name);
  }

  std::map<std::string, Entry> folders_;
};

}  // namespace

UnpackReport UnpackZip(const TZipFile& zip, const std::filesystem::path& folder,
                       const std::string& namePrefix,
                       const std::function<bool(const UString& name)>& select) {
  UnpackReport report;
  FileDescriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) {
    report.problems.push_back({UString(), ErrorText(folder.string(), errno)});
    return report;
  }
  TargetTree tree(std::move(root));
  std::vector<UString> textParts;
  std::vector<std::string> parts;
  std::string reason;
  for (int i = 0; i < zip.Count(); ++i) {
    const UString name = zip.EntryText(i);
    if (!select(name)) continue;
    if (!SplitUnpackPath(name, textParts, reason)) {
      report.problems.push_back({name, reason});
      continue;
    }
    if (zip.IsLink(i)) {
      report.problems.push_back({name, "a symbolic link; links are not unpacked"});
      continue;
    }
    parts.clear();
    for (const UString& part : textParts)
      parts.push_back(TextToUtf8(part));
    parts.front() = namePrefix + parts.front();
    try {
      if (zip.IsFolder(i)) {
        tree.Folder(parts, parts.size());
        ++report.folders;
      } else {
        const std::string& key = tree.Folder(parts, parts.size() - 1);
        tree.WriteFile(key, parts.back(), [&zip, i](const ZipSink& out) { zip.ReadData(i, out); });
        ++report.files;
      }
    } catch (const std::exception& e) {
      report.problems.push_back({name, e.what()});
    }
  }
  return report;
}

}  // namespace bv::library
