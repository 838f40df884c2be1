// bench-libs: bv_text
// MD5 of a 100 MB file with our code beside the system's md5sum on the same file in the same run
// (the ratio is printed at the end), plus Base64 and gzip on 1 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "text/base64.h"
#include "text/gzip.h"
#include "text/md5.h"

namespace {

// 100 << 20 is 104,857,600 bytes. This one constant sizes the written file and the bytes that
// TimePasses counts for each pass. main divides it by 1e6, so the printed MB/s use decimal
// megabytes, about 104.9 per pass.
constexpr size_t kFileSize = 100u << 20;

// An xorshift generator with shifts 13, 17 and 5 runs from a fixed seed, so every run writes the
// same bytes and the digest labels can be compared between runs. Only the low byte of each state
// goes into the buffer.
std::string PseudoRandomBytes(size_t size) {
  std::string bytes(size, '\0');
  unsigned seed = 2463534242u;
  for (char& b : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    b = static_cast<char>(seed);
  }
  return bytes;
}

// The 100 MB file, written once and removed at exit.
class BigFile {
 public:
  // The whole content is built in memory before it is written, so construction briefly holds about
  // 100 MB twice over. The process id in the file name keeps concurrent runs from sharing one
  // file.
  BigFile()
      : path_(std::filesystem::temp_directory_path() /
              ("bv_digest_bench_" + std::to_string(::getpid()) + ".bin")) {
    const std::string bytes = PseudoRandomBytes(kFileSize);
    std::ofstream(path_, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~BigFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A function-local static, so the file is written on the first call and removed when statics are
// destroyed after main returns. Both MD5 benchmarks call this before TimePasses, so writing the
// file is never part of a timed pass.
const BigFile& File() {
  static const BigFile file;
  return file;
}

// Seconds per pass of each peer, for the ratio printed after the run.
double g_ourSeconds = 0;
double g_md5sumSeconds = 0;

// Each pass is timed with steady_clock and reported as manual iteration time, so the registration
// needs UseManualTime. The sum is also kept here so the average per pass is still available to
// main. Bytes processed are counted as kFileSize for every iteration, so this fits only passes
// over the whole file.
template <typename Pass>
void TimePasses(benchmark::State& state, double& secondsPerPass, Pass pass) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // The library may call a benchmark function more than once. Each call overwrites this value, so
  // the figure comes from the last call the library makes.
  secondsPerPass = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kFileSize));
}

void BM_Md5File_Ours(benchmark::State& state) {
  const auto& path = File().path();
  std::string digest;
  // The label shows the hex digest from the last pass, so the two MD5 runs can be checked against
  // each other by eye.
  TimePasses(state, g_ourSeconds, [&] { digest = bv::Md5FileHex(path); });
  state.SetLabel(digest);
}
// MinTime(2) keeps iterating until at least two seconds of the manual time have been gathered.
BENCHMARK(BM_Md5File_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Md5File_Md5sum(benchmark::State& state) {
  // Every pass starts md5sum through popen, so the timing covers starting the process as well as
  // hashing the file.
  const std::string command = "md5sum " + File().path().string();
  std::string digest;
  TimePasses(state, g_md5sumSeconds, [&] {
    // pclose as the deleter waits for the child to exit, so a pass ends only after md5sum has
    // finished.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[256] = {};
    // md5sum prints the 32 hex digits of the digest first, and assign keeps only those. If popen
    // fails or nothing is read, digest keeps its earlier value.
    if (pipe && std::fgets(line, sizeof line, pipe.get())) digest.assign(line, 32);
  });
  state.SetLabel(digest);
}
BENCHMARK(BM_Md5File_Md5sum)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// The text is built once, on first use. Lines with their running offset are appended until the
// size reaches 1 << 20, so the result slightly exceeds 1 MiB. This is why the benchmarks count
// bytes with size() rather than the constant.
const std::string& Megabyte() {
  static const std::string bytes = [] {
    std::string text;
    while (text.size() < (1u << 20))
      text += "<p>\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 chapter text, line " +
              std::to_string(text.size()) + "</p>\n";
    return text;
  }();
  return bytes;
}

void BM_Md5_Memory1MB(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::Md5Hex(Megabyte()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Megabyte().size()));
}
BENCHMARK(BM_Md5_Memory1MB)->Unit(benchmark::kMicrosecond);

void BM_Base64_Encode1MB(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::base64encode(Megabyte()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Megabyte().size()));
}
BENCHMARK(BM_Base64_Encode1MB)->Unit(benchmark::kMicrosecond);

void BM_Base64_Decode1MB(benchmark::State& state) {
  // The text is encoded once, outside the timed loop. Bytes processed count the encoded text,
  // about 4/3 of the input, not the decoded output.
  static const std::string text = bv::base64encode(Megabyte());
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::base64decode(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Base64_Decode1MB)->Unit(benchmark::kMicrosecond);

void BM_Gzip_Encode1MB(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::gzencode(Megabyte()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Megabyte().size()));
}
BENCHMARK(BM_Gzip_Encode1MB)->Unit(benchmark::kMicrosecond);

void BM_Gzip_Decode1MB(benchmark::State& state) {
  // The input is compressed once, outside the loop. Unlike the Base64 decode, bytes processed here
  // count the uncompressed megabyte.
  static const std::string frame = bv::gzencode(Megabyte());
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::gzdecode(frame));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Megabyte().size()));
}
BENCHMARK(BM_Gzip_Decode1MB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so any argument left over is unrecognised
  // and ends the run with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The summary line is printed only when both MD5 benchmarks ran.
  if (g_ourSeconds > 0 && g_md5sumSeconds > 0) {
    const double mb = static_cast<double>(kFileSize) / 1e6;
    // Example: ours 0.20 s and md5sum 0.25 s per pass give 104.86/0.20 = 524 MB/s, 419 MB/s and
    // 0.80x.
    std::printf("MD5 of 100 MB: ours %.0f MB/s, md5sum %.0f MB/s, ours takes %.2fx md5sum's time\n",
                mb / g_ourSeconds, mb / g_md5sumSeconds, g_ourSeconds / g_md5sumSeconds);
  }
  return 0;
}
