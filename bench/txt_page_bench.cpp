// bench-libs: bv_data
// getRead's page index on a generated 50 MB TXT novel in GBK (chapters of indented paragraphs
// with blank lines between them): the first call of a page size builds the index (one read, one
// MD5 pass, one decode and scan of the file), later calls read one page (a stat and ~15 KB of
// the file). Peers in the same run, over the same file: reading it in blocks as `cat` does,
// counting its lines in our code and with `wc -l` itself, and its MD5 digest (what checking the
// digest on every call would cost). The index's memory is printed as a fraction of the file.
// BV_TXT_BENCH_MB changes the size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "data/txt_page_index.h"
#include "text/md5.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kPerSize = 5000;

size_t FileBytes() {
  const char* mb = std::getenv("BV_TXT_BENCH_MB");
  return static_cast<size_t>(mb && std::atoi(mb) > 0 ? std::atoi(mb) : 50) << 20;
}

// A common GBK character (rows B0-D7 hold the most used ones).
void AppendHanzi(std::string& out, std::mt19937& random) {
  out += static_cast<char>(0xB0 + random() % 40);
  out += static_cast<char>(0xA1 + random() % 94);
}

std::string MakeNovel(size_t bytes) {
  std::mt19937 random(7);
  std::string text;
  text.reserve(bytes + 4096);
  for (int chapter = 1; text.size() < bytes; ++chapter) {
    text += "\xB5\xDA" + std::to_string(chapter) + "\xD5\xC2 ";  // 第N章
    for (int i = 0; i < 6; ++i)
      AppendHanzi(text, random);
    text += "\r\n\r\n";
    for (int paragraph = 0; paragraph < 30 && text.size() < bytes; ++paragraph) {
      text += "\xA1\xA1\xA1\xA1";  // two ideographic spaces
      const int length = 40 + static_cast<int>(random() % 300);
      for (int i = 0; i < length; ++i) {
        if (i % 23 == 22) {
          text += "\xA3\xAC";  // ，
        } else {
          AppendHanzi(text, random);
        }
      }
      text += "\xA1\xA3\r\n\r\n";  // 。
    }
  }
  return text;
}

struct Novel {
  fs::path folder;
  fs::path file;
  size_t size = 0;
  Clock::time_point written;
};

const Novel& TheNovel() {
  static const Novel novel = [] {
    Novel n;
    n.folder = fs::temp_directory_path() / ("bv_txt_bench_" + std::to_string(getpid()));
    fs::create_directories(n.folder);
    n.file = n.folder / "novel.txt";
    const std::string text = MakeNovel(FileBytes());
    bv::WriteWholeFile(n.file, text);
    n.size = text.size();
    n.written = Clock::now();
    return n;
  }();
  return novel;
}

const bv::UString& NovelPath() {
  static const bv::UString path = bv::Utf8ToText(TheNovel().file.string());
  return path;
}

bv::TxtPage ReadPage(int64_t page) {
  bv::TxtPage result;
  bv::UString error;
  if (!bv::TxtPageIndex::Instance().Read(NovelPath(), page, bv::PagePast::kFirstPage, kPerSize,
                                         result, error))
    std::abort();
  return result;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheNovel().size));
  state.counters["file_MB"] = static_cast<double>(TheNovel().size) / (1 << 20);
}

// Reads the file in blocks of 1 MB, as `cat` does, handing each block to `use`.
template <class Use>
void ReadBlocks(Use use) {
  bv::FileDescriptor fd(::open(TheNovel().file.c_str(), O_RDONLY | O_CLOEXEC));
  static std::vector<char> block(size_t{1} << 20);
  for (ssize_t got; (got = ::read(fd.get(), block.data(), block.size())) > 0;)
    use(std::string_view(block.data(), static_cast<size_t>(got)));
}

void PeerReadBlocks(benchmark::State& state) {
  for (auto _ : state) {
    size_t bytes = 0;
    ReadBlocks([&](std::string_view block) { bytes += block.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  SetBytes(state);
}

void PeerCountLines(benchmark::State& state) {
  for (auto _ : state) {
    size_t lines = 0;
    ReadBlocks([&](std::string_view block) {
      for (const char *p = block.data(), *end = p + block.size();
           (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
        ++lines;
    });
    benchmark::DoNotOptimize(lines);
  }
  SetBytes(state);
}

// The tool itself, started for each count.
void PeerWcTool(benchmark::State& state) {
  const std::string command = "wc -l '" + TheNovel().file.string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("wc failed");
  SetBytes(state);
}

void PeerMd5(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::Md5FileHex(TheNovel().file));
  SetBytes(state);
}

void GetReadFirstCall(benchmark::State& state) {
  int32_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bv::TxtPageIndex::Instance().Clear();
    state.ResumeTiming();
    pages = ReadPage(1).pageCount;
  }
  SetBytes(state);
  state.counters["pages"] = pages;
}

void GetReadLaterCall(benchmark::State& state) {
  // An index made within two seconds of the file's last change checks the digest again, as
  // file times tick coarsely; wait that out so calls take the stamp path.
  const auto settled = TheNovel().written + std::chrono::milliseconds(2100);
  if (Clock::now() < settled) std::this_thread::sleep_until(settled);
  bv::TxtPageIndex& index = bv::TxtPageIndex::Instance();
  const int32_t pages = ReadPage(1).pageCount;
  ReadPage(1);  // refreshes an entry made while the file was new
  std::mt19937 random(11);
  size_t pageChars = 0;
  for (auto _ : state) {
    const bv::TxtPage page = ReadPage(1 + static_cast<int64_t>(random() % pages));
    pageChars += page.text.size();
  }
  const size_t indexBytes = index.EntryBytes(NovelPath());
  state.counters["pages"] = pages;
  state.counters["page_chars"] = static_cast<double>(pageChars) / state.iterations();
  state.counters["index_KB"] = static_cast<double>(indexBytes) / 1024;
  state.counters["index_%_of_file"] = 100.0 * indexBytes / TheNovel().size;
}

BENCHMARK(PeerReadBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerCountLines)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerWcTool)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerMd5)->Unit(benchmark::kMillisecond);
BENCHMARK(GetReadFirstCall)->Unit(benchmark::kMillisecond);
BENCHMARK(GetReadLaterCall)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheNovel();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(TheNovel().folder, ec);
  return 0;
}
