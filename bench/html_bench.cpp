// bench-libs: bv_text
// html2txt and analyzecontent over real HTML pages nobody here wrote (the HTML documentation
// under /usr/share/doc), and Mozilla Readability (Node, linkedom) over the same files in the same
// run: several rounds in one Node process, the first (start-up and warm-up) dropped, and the
// ratio printed at the end. Readability needs `npm install` in bench/readability once.
// Then the HTML steps on pages where every comment, heading or closing tag is different, beside
// the same pages with one repeated: the cost must follow the page's size, not the number of
// distinct matches.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/html_text.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Corpus {
  std::vector<std::string> paths;
  std::vector<bv::UString> pages;
  size_t bytes = 0;
};

const Corpus& Pages() {
  static const Corpus corpus = [] {
    Corpus c;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!it->is_regular_file() || it->path().extension() != ".html" || it->file_size() < 4096)
        continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      c.paths.push_back(it->path().string());
      c.bytes += bytes.str().size();
      c.pages.push_back(bv::Utf8ToText(bytes.str()));
    }
    return c;
  }();
  return corpus;
}

void Report(benchmark::State& state) {
  const Corpus& c = Pages();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["pages/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * c.pages.size()), benchmark::Counter::kIsRate);
  state.counters["pages"] = static_cast<double>(c.pages.size());
}

// Seconds per pass over the corpus, wall clock and processor, for the ratio printed after the
// run. On a shared machine the processor time is the steadier of the two.
double gAnalyzeSeconds = 0;
double gAnalyzeCpuSeconds = 0;
double gReadabilitySeconds = 0;
double gReadabilityCpuSeconds = 0;
int gReadabilityRounds = 0;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_Html2Txt(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& page : Pages().pages)
      benchmark::DoNotOptimize(bv::html2txt(page));
  Report(state);
}

void BM_AnalyzeContent(benchmark::State& state) {
  const Clock::time_point start = Clock::now();
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state)
    for (const auto& page : Pages().pages)
      benchmark::DoNotOptimize(bv::analyzecontent(page, u"http://localhost/doc/page.html"));
  const auto iterations = static_cast<double>(state.iterations());
  gAnalyzeSeconds = std::chrono::duration<double>(Clock::now() - start).count() / iterations;
  gAnalyzeCpuSeconds = (ProcessCpuSeconds() - cpuStart) / iterations;
  Report(state);
}

// One Node process parses the corpus kRounds times; every round but the first is an iteration.
constexpr int kRounds = 4;
void BM_ReadabilityNode(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::path(BV_SOURCE_DIR) / "bench/readability";
  if (!std::filesystem::exists(dir / "node_modules")) {
    state.SkipWithError("run `npm install` in bench/readability first");
    return;
  }
  const std::string list = (std::filesystem::temp_directory_path() / "bv_html_pages.txt").string();
  {
    std::ofstream out(list);
    for (const auto& p : Pages().paths)
      out << p << "\n";
  }
  const std::string command =
      "node " + (dir / "run.mjs").string() + " " + list + " " + std::to_string(kRounds);
  std::vector<double> rounds;
  std::vector<double> cpuRounds;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    int round = 0;
    int pages = 0;
    int parsed = 0;
    double seconds = 0;
    double cpu = 0;
    while (std::fscanf(pipe, " round %d pages %d seconds %lf cpu %lf parsed %d", &round, &pages,
                       &seconds, &cpu, &parsed) == 5) {
      rounds.push_back(seconds);
      cpuRounds.push_back(cpu);
    }
    pclose(pipe);
  }
  if (rounds.size() != static_cast<size_t>(kRounds)) {
    state.SkipWithError("the Node peer failed");
    return;
  }
  size_t next = 1;  // the first round is start-up and warm-up
  double total = 0;
  double cpuTotal = 0;
  for (auto _ : state) {
    state.SetIterationTime(rounds[next]);
    cpuTotal += cpuRounds[next];
    total += rounds[next++];
  }
  gReadabilityRounds = static_cast<int>(next - 1);
  gReadabilitySeconds = total / gReadabilityRounds;
  gReadabilityCpuSeconds = cpuTotal / gReadabilityRounds;
  Report(state);
}

BENCHMARK(BM_Html2Txt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadabilityNode)
    ->UseManualTime()
    ->Iterations(kRounds - 1)
    ->Unit(benchmark::kMillisecond);

bv::UString Number(int i) {
  return bv::AsciiToText(std::to_string(i));
}

// About 1 MB: 16,000 text blocks, each followed by a comment that differs from all others, or
// by the same comment every time.
bv::UString CommentedPage(bool distinct) {
  const bv::UString text =
      u"\u5c71\u98ce\u5439\u8fc7\u6751\u53e3\u7684\u8001\u6811\uff0c\u4ed6\u8fc8\u51fa\u4e86"
      u"\u7b2c\u4e00\u6b65";
  bv::UString page = u"<html><head><title>Chapter 12</title></head><body>";
  for (int i = 0; i < 16000; ++i)
    page += u"<div class=\"c\"><p>" + text + u"</p></div><!-- ad " + Number(distinct ? i : 0) +
            u" -->\n";
  return page + u"</body></html>";
}

// About 28 KB: 800 second-level headings, all different or all the same.
bv::UString HeadingsPage(bool distinct) {
  bv::UString page = u"<html><head><title>Book_Site</title></head><body>";
  for (int i = 0; i < 800; ++i)
    page += u"<h2>Part " + Number(distinct ? i : 0) + u" of it</h2>\n";
  return page + u"</body></html>";
}

void BM_AnalyzeContentComments(benchmark::State& state) {
  const bv::UString page = CommentedPage(state.range(0) != 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::analyzecontent(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_AnalyzeContentComments)
    ->ArgName("distinct")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_Html2TxtComments(benchmark::State& state) {
  const bv::UString page = CommentedPage(state.range(0) != 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::html2txt(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Html2TxtComments)->ArgName("distinct")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AnalyzeTitleHeadings(benchmark::State& state) {
  const bv::UString page = HeadingsPage(state.range(0) != 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::analyzetitle(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_AnalyzeTitleHeadings)
    ->ArgName("distinct")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gAnalyzeSeconds > 0 && gReadabilitySeconds > 0) {
    const double pages = static_cast<double>(Pages().pages.size());
    std::printf(
        "\n%.0f pages, Readability as the mean of rounds 2-%d in one Node process:\n"
        "  wall clock: analyzecontent %.1f pages/s, Readability %.1f pages/s, %.1fx as fast\n"
        "  processor:  analyzecontent %.1f pages/s, Readability %.1f pages/s, %.1fx as fast\n",
        pages, gReadabilityRounds + 1, pages / gAnalyzeSeconds, pages / gReadabilitySeconds,
        gReadabilitySeconds / gAnalyzeSeconds, pages / gAnalyzeCpuSeconds,
        pages / gReadabilityCpuSeconds, gReadabilityCpuSeconds / gAnalyzeCpuSeconds);
  }
  return 0;
}
