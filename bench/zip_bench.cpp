// bench-libs: bv_library
// Packing and unpacking a 100 MB folder of mixed files (text, HTML, incompressible bytes, many
// small files in nested folders) with our archive code beside zip -r and unzip on the same
// folder in the same run; MB/s of folder bytes are printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/zip_file.h"
#include "library/zip_pack.h"
#include "library/zip_unpack.h"
#include "text/match_content.h"

namespace {

namespace fs = std::filesystem;
using bv::library::TZipFile;

// Builds a folder of about 100 MB of mixed files once in a fresh temporary directory, then times
// packing it with our archive code, on one thread and on one per processor, against zip -r, and
// unpacking zip's archive with our code against unzip. Each benchmark goes through TimePasses,
// which runs an untimed step that removes the last output, times only the pass, and stores seconds
// per pass in a global. Space() builds the workspace and zip's archive on first use, so every
// benchmark finds them ready. Once all benchmarks have run, main turns those globals into MB/s and
// time ratios.
std::string Noise(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    // One xorshift step per byte; the byte keeps the low eight bits of the state, so the same seed
    // always gives the same bytes.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    b = static_cast<char>(seed);
  }
  return bytes;
}

std::string Prose(size_t size, unsigned seed) {
  // Ten entries, indexed below by a value taken modulo 10, so every entry can be picked.
  static const char* const kWords[] = {"\xE7\xAC\xAC", "chapter", "\xE7\xAB\xA0", "the", "road",
                                       "\xE5\xA4\xA9", "night",   "river",        "of",  "wind"};
  std::string text;
  // Forcing the low bit means a seed of 0 still starts from a nonzero state.
  unsigned s = seed | 1;
  while (text.size() < size) {
    // A linear congruential step; the higher bits of the state pick the word, and about one word
    // in seven is followed by CRLF instead of a space.
    s = s * 1103515245 + 12345;
    text += kWords[(s >> 16) % 10];
    text += (s >> 8) % 7 == 0 ? "\r\n" : " ";
  }
  // The last word usually runs past size, so the text is cut back to exactly size bytes, which can
  // split a multi-byte word.
  text.resize(size);
  return text;
}

void Write(const fs::path& file, const std::string& bytes) {
  // Nested paths such as small/3/4/note83.txt need their folders made first.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The folder, its archive made by zip, and room for outputs; made once, removed at exit.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "bv_zip_bench.XXXXXX").string();
    // mkdtemp writes the random name into the buffer itself, so it needs the string's writable
    // data.
    root_ = ::mkdtemp(pattern.data());
    const fs::path src = source();
    // 300 files of 200,000 bytes, spread over ten folders text0 to text9.
    for (int i = 0; i < 300; ++i)  // 60 MB of text
      Add(src / ("text" + std::to_string(i % 10)) / ("chapter" + std::to_string(i) + ".txt"),
          Prose(200000, i));
    for (int i = 0; i < 60; ++i)  // 12 MB of HTML
      Add(src / "pages" / ("page" + std::to_string(i) + ".html"),
          "<html><body><div class=\"content\"><p>" + Prose(200000, 1000 + i) + "</p></div>");
    for (int i = 0; i < 10; ++i)  // 23 MB that does not pack
      Add(src / "pictures" / ("image" + std::to_string(i) + ".jpg"), Noise(2300000, 77 + i));
    // i % 20 picks one of 20 folders and i / 20 % 5 one of five subfolders, so the 100 leaf
    // folders hold 20 files each.
    for (int i = 0; i < 2000; ++i)  // 5 MB of small files, nested
      Add(src / "small" / std::to_string(i % 20) / std::to_string(i / 20 % 5) /
              ("note" + std::to_string(i) + ".txt"),
          Prose(2500, 5000 + i));
    // The archive sits under root_ beside src, not inside it, so zip does not pack its own output.
    std::system(
        ("cd '" + src.string() + "' && zip -q -r '" + zipArchive().string() + "' .").c_str());
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path source() const { return root_ / "src"; }
  fs::path zipArchive() const { return root_ / "made-by-zip.zip"; }
  fs::path output(const char* name) const { return root_ / name; }
  uint64_t bytes() const { return bytes_; }

 private:
  void Add(const fs::path& file, const std::string& content) {
    Write(file, content);
    // Only content bytes are counted; this total is the megabytes in every throughput figure.
    bytes_ += content.size();
  }
  fs::path root_;
  uint64_t bytes_ = 0;
};

const Workspace& Space() {
  static const Workspace space;
  return space;
}

// Each stays 0 until its benchmark runs; Print skips any pair with a 0.
double g_packOurs = 0, g_packOursOneThread = 0, g_packZip = 0, g_unpackOurs = 0, g_unpackUnzip = 0;

// Times each pass; `prepare` runs before the clock starts.
template <typename Prepare, typename Pass>
void TimePasses(benchmark::State& state, double& secondsPerPass, Prepare prepare, Pass pass) {
  double total = 0;
  for (auto _ : state) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    pass();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With UseManualTime, this reported time is what the benchmark shows, so the prepare step is
    // left out.
    state.SetIterationTime(seconds);
    total += seconds;
  }
  secondsPerPass = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Space().bytes()));
}

void Remove(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// state.range(0) threads compress (0: one per processor).
void BM_Pack_Ours(benchmark::State& state) {
  const fs::path archive = Space().output("ours.zip");
  const unsigned threads = static_cast<unsigned>(state.range(0));
  int added = 0;
  TimePasses(
      state, threads == 1 ? g_packOursOneThread : g_packOurs, [&] { Remove(archive); },
      [&] {
        TZipFile zip;
        const auto report = bv::library::AddFolder(
            zip, Space().source(), u"", true,
            [](const bv::UString& name) { return !bv::matchcontent(name, u"(*)").empty(); },
            threads);
        zip.Save(archive);
        added = report.added;
      });
  // Size of the archive left by the last pass.
  state.SetLabel(std::to_string(added) + " files, " + std::to_string(fs::file_size(archive) >> 20) +
                 " MB archive");
}
BENCHMARK(BM_Pack_Ours)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Pack_ZipR(benchmark::State& state) {
  const fs::path archive = Space().output("zip.zip");
  const std::string command =
      "cd '" + Space().source().string() + "' && zip -q -r '" + archive.string() + "' .";
  TimePasses(
      state, g_packZip, [&] { Remove(archive); }, [&] { std::system(command.c_str()); });
  state.SetLabel(std::to_string(fs::file_size(archive) >> 20) + " MB archive");
}
BENCHMARK(BM_Pack_ZipR)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Both unpack the archive zip made.
void BM_Unpack_Ours(benchmark::State& state) {
  const fs::path out = Space().output("out-ours");
  bool ok = false;
  TimePasses(
      state, g_unpackOurs,
      [&] {
        Remove(out);
        fs::create_directories(out);
      },
      [&] {
        TZipFile zip;
        zip.Load(Space().zipArchive());
        ok = bv::library::UnpackZip(zip, out, "", [](const bv::UString&) { return true; }).ok();
      });
  state.SetLabel(ok ? "all entries" : "ENTRIES LEFT OUT");
}
BENCHMARK(BM_Unpack_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Unpack_Unzip(benchmark::State& state) {
  const fs::path out = Space().output("out-unzip");
  const std::string command =
      "unzip -q -o '" + Space().zipArchive().string() + "' -d '" + out.string() + "'";
  // Removing the folder first means unzip writes every file fresh instead of overwriting.
  TimePasses(
      state, g_unpackUnzip, [&] { Remove(out); }, [&] { std::system(command.c_str()); });
}
BENCHMARK(BM_Unpack_Unzip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void Print(const char* what, const char* peer, double ours, double theirs) {
  // A benchmark left out by a filter leaves its figure at 0, and its line is not printed.
  if (ours <= 0 || theirs <= 0) return;
  const double mb = static_cast<double>(Space().bytes()) / 1e6;
  // For example, 100 MB packed by ours in 2 s and by zip in 4 s prints 50 MB/s, 25 MB/s and 0.50x.
  std::printf("%s %.0f MB: ours %.0f MB/s, %s %.0f MB/s, ours takes %.2fx its time\n", what, mb,
              mb / ours, peer, mb / theirs, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // These lines follow the benchmark library's own report, as they come after
  // RunSpecifiedBenchmarks.
  Print("pack", "zip -r", g_packOurs, g_packZip);
  Print("pack on one thread", "zip -r", g_packOursOneThread, g_packZip);
  Print("unpack", "unzip", g_unpackOurs, g_unpackUnzip);
  return 0;
}
