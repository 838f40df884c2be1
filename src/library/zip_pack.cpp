/*
 * Adds a folder's files to an archive. Plan walks the folder tree and collects each selected file
 * with its archive name. AddFolder drops names already in the archive or already planned, and
 * DeflateAll compresses the rest on worker threads. AddFolder then appends the results in plan
 * order on the calling thread, so only compression runs in parallel and the TZipFile is touched
 * from one thread. Each file keeps its own failure, which ends up in the report without stopping
 * the others.
 */
#include "library/zip_pack.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <utility>

#include "library/zip_names.h"

namespace bv::library {

namespace fs = std::filesystem;

namespace {

// A worker sets error when reading or deflating fails. An empty error means deflated holds the
// file's data.
struct PlannedFile {
  fs::path source;
  UString name;
  DeflatedData deflated;
  std::string error;
};

// Visible entries of a folder of one kind, following links, in name order.
std::vector<UString> Listing(const fs::path& folder, bool folders) {
  std::vector<UString> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A leading dot hides a name. is_directory and is_regular_file follow links, so a link to a
    // folder is listed as a folder, and errors make an entry count as neither.
    if (name.empty() || name[0] == '.') continue;
    std::error_code kindError;
    const bool wanted = folders ? it->is_directory(kindError) : it->is_regular_file(kindError);
    if (wanted) names.push_back(Utf8ToText(name));
  }
  // Sorting makes the order independent of the order the directory returns entries in.
  std::sort(names.begin(), names.end());
  return names;
}

void Plan(const fs::path& folder, const UString& target, bool recurse,
          const std::function<bool(const UString&)>& select,
          std::set<std::pair<dev_t, ino_t>>& visited, std::vector<PlannedFile>& plan) {
  struct stat st;
  // The device and inode set stops link cycles and folders reached twice. A folder that stat
  // cannot read is skipped without a problem entry.
  if (::stat(folder.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return;
  for (const UString& name : Listing(folder, false)) {
    if (select(name)) plan.push_back({folder / TextToUtf8(name), target + name, {}, {}});
  }
  if (!recurse) return;
  for (const UString& name : Listing(folder, true))
    Plan(folder / TextToUtf8(name), target + name + u"/", recurse, select, visited, plan);
}

// Deflates every planned file, a few at a time; one that fails keeps its error.
void DeflateAll(std::vector<PlannedFile>& plan, unsigned threads) {
  // Zero threads means the processor count clamped to 1..4, e.g. 8 processors give 4 threads, and
  // an unknown count (0) gives 1.
  if (threads == 0) threads = std::min(std::max(1u, std::thread::hardware_concurrency()), 4u);
  // There are never more workers than files. An empty plan starts no helper, and work() returns at
  // once.
  const size_t workers = std::min<size_t>(threads, plan.size());
  std::atomic<size_t> next{0};
  std::atomic<uint64_t> total{0};
  auto work = [&] {
    // Each worker claims the next index atomically, so every file is deflated by one thread
    // exactly once.
    for (size_t k = next++; k < plan.size(); k = next++) {
      PlannedFile& file = plan[k];
      try {
        // The limit is compared with the compressed bytes counted before this file starts. Once
        // the total exceeds it, each later file records this error instead of being read.
        if (total.load() > ZipArchiveLimit())
          throw EZipFileError("the archive would grow beyond " + std::to_string(ZipArchiveLimit()) +
                              " bytes");
        file.deflated = DeflateFile(file.source);
        total += file.deflated.data.size();
      } catch (const std::exception& e) {
        file.error = e.what();
      }
    }
  };
  // The jthreads join when helpers is destroyed at return, so every file is finished before
  // DeflateAll returns. The calling thread works as one of the workers.
  std::vector<std::jthread> helpers;
  for (size_t w = 1; w < workers; ++w)
    helpers.emplace_back(work);
  work();
}

}  // namespace

PackReport AddFolder(TZipFile& zip, const fs::path& folder, const UString& target, bool recurse,
                     const std::function<bool(const UString&)>& select, unsigned threads) {
  PackReport report;
  std::vector<PlannedFile> plan;
  std::set<std::pair<dev_t, ino_t>> visited;
  Plan(folder, target, recurse, select, visited, plan);
  // Names already taken are known before any work is spent on their files.
  std::vector<PlannedFile> fresh;
  std::set<std::string> planned;
  for (PlannedFile& file : plan) {
    // Existing entries are found by IndexOf with the normalised code-page name. Within one plan
    // the ASCII upper-case key makes "A.txt" and "a.txt" collide, and the later one is reported.
    const std::string name = NormaliseZipName(EncodeZipName(file.name));
    std::string key = name;
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    if (zip.IndexOf(name) >= 0 || !planned.insert(key).second) {
      report.problems.push_back({file.name, "an entry of that name is already in the archive"});
    } else {
      fresh.push_back(std::move(file));
    }
  }
  DeflateAll(fresh, threads);
  // Entries are appended in plan order, so the archive order follows Plan's walk whatever order
  // the threads finished in.
  for (PlannedFile& file : fresh) {
    try {
      if (!file.error.empty()) throw EZipFileError(file.error);
      zip.AddDeflated(EncodeZipName(file.name), 0, std::move(file.deflated));
      ++report.added;
    } catch (const std::exception& e) {
      report.problems.push_back({file.name, e.what()});
    }
  }
  return report;
}

}  // namespace bv::library
