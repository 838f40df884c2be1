// bench-libs: bv_novel
// FindChapterText on the article-extraction benchmark pages (real news pages with hand-written
// ground truth, kept beside the project in ../shared/data/article-extraction or where
// BV_ARTICLE_DATA points). First the quality: the found texts are written as one more output
// next to a copy of the benchmark's stored outputs and scored by the benchmark's own scorer.
// Then the speed: FindChapterText per page beside Mozilla Readability (Node, linkedom) over the
// same pages in the same run, several rounds in one Node process with the first dropped.
// Readability needs `npm ci` in bench/readability once; scripts/measure-article-extraction
// does everything with one command.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "novel/chapter_text_finder.h"
#include "text/gzip.h"
#include "text/html_text.h"

namespace {

namespace fs = std::filesystem;

struct Page {
  std::string key;
  std::string html;  // UTF-8
  bv::UString text;
  bv::UString url;
};

fs::path DataDir() {
  if (const char* dir = std::getenv("BV_ARTICLE_DATA")) return dir;
  return fs::path(BV_SOURCE_DIR) / "../shared/data/article-extraction";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The "url" of a page in ground-truth.json; the file is one level of objects of strings.
std::string UrlOf(const std::string& truth, const std::string& key) {
  const size_t at = truth.find("\"" + key + "\"");
  if (at == std::string::npos) return {};
  const size_t field = truth.find("\"url\": \"", at);
  if (field == std::string::npos) return {};
  std::string url;
  for (size_t i = field + 8; i < truth.size() && truth[i] != '"'; ++i) {
    if (truth[i] == '\\' && i + 1 < truth.size()) ++i;
    url += truth[i];
  }
  return url;
}

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> list;
    const std::string truth = ReadFile(DataDir() / "ground-truth.json");
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(DataDir() / "html", ec))
      files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      Page page;
      page.key = file.filename().string();
      page.key = page.key.substr(0, page.key.find('.'));
      page.html = bv::gzdecode(ReadFile(file));
      page.text = bv::Utf8ToText(page.html);
      page.url = bv::Utf8ToText(UrlOf(truth, page.key));
      list.push_back(std::move(page));
    }
    return list;
  }();
  return pages;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The article text without picture markers: the benchmark's ground truth has no pictures.
std::string WithoutPictures(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[img=")) continue;
    out += line;
    out += '\n';
  }
  return out;
}

void ScoreQuality() {
  const fs::path work = fs::temp_directory_path() / "bv_article_extraction";
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work / "output");
  fs::copy_file(DataDir() / "evaluate.py", work / "evaluate.py");
  fs::copy_file(DataDir() / "ground-truth.json", work / "ground-truth.json");
  for (const auto& entry : fs::directory_iterator(DataDir() / "output", ec))
    fs::copy_file(entry.path(), work / "output" / entry.path().filename());
  const auto writeOutput = [&](const char* name, auto extract) {
    std::ofstream out(work / "output" / (std::string(name) + ".json"), std::ios::binary);
    out << "{\n";
    bool first = true;
    for (const Page& page : Pages()) {
      out << (first ? "" : ",\n") << JsonString(page.key)
          << ": {\"articleBody\": " << JsonString(WithoutPictures(bv::TextToUtf8(extract(page))))
          << "}";
      first = false;
    }
    out << "\n}\n";
  };
  writeOutput("find_chapter_text",
              [](const Page& page) { return bv::FindChapterText(page.text, page.url).text; });
  // The density heuristic the rule-based matchers fall back on, for comparison.
  writeOutput("analyzecontent", [](const Page& page) {
    return bv::html2txt(bv::analyzecontent(page.text, page.url), 1);
  });
  std::cout << "Quality on " << Pages().size() << " pages (the benchmark's scorer):\n"
            << std::flush;
  const std::string command = "cd '" + work.string() + "' && python3 evaluate.py --n-bootstrap 200";
  if (std::system(command.c_str()) != 0) std::cout << "the scorer failed\n";
  std::cout << std::endl;
}

void Report(benchmark::State& state) {
  state.counters["pages"] = static_cast<double>(Pages().size());
  // Seconds per page, shown with an SI prefix (m: milliseconds, u: microseconds).
  state.counters["s/page"] = benchmark::Counter(
      static_cast<double>(Pages().size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Seconds per page, wall clock and processor, for the ratio printed after the run. On a
// shared machine the processor time is the steadier of the two.
double gFinderSeconds = 0, gFinderCpuSeconds = 0;
double gReadabilitySeconds = 0, gReadabilityCpuSeconds = 0;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_FindChapterText(benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state)
    for (const Page& page : Pages())
      benchmark::DoNotOptimize(bv::FindChapterText(page.text, page.url));
  const double pages = static_cast<double>(state.iterations() * Pages().size());
  gFinderSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / pages;
  gFinderCpuSeconds = (ProcessCpuSeconds() - cpuStart) / pages;
  Report(state);
}

constexpr int kRounds = 5;
void BM_ReadabilityNode(benchmark::State& state) {
  const fs::path dir = fs::path(BV_SOURCE_DIR) / "bench/readability";
  if (!fs::exists(dir / "node_modules")) {
    state.SkipWithError("run `npm ci` in bench/readability first");
    return;
  }
  const fs::path pagesDir = fs::temp_directory_path() / "bv_article_pages";
  fs::create_directories(pagesDir);
  const fs::path list = pagesDir / "list.txt";
  {
    std::ofstream listOut(list);
    for (const Page& page : Pages()) {
      const fs::path file = pagesDir / (page.key + ".html");
      std::ofstream(file, std::ios::binary) << page.html;
      listOut << file.string() << "\n";
    }
  }
  const std::string command =
      "node " + (dir / "run.mjs").string() + " " + list.string() + " " + std::to_string(kRounds);
  std::vector<double> rounds, cpuRounds;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    int round = 0, pages = 0, parsed = 0;
    double seconds = 0, cpu = 0;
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
  double total = 0, cpuTotal = 0;
  for (auto _ : state) {
    state.SetIterationTime(rounds[next]);
    total += rounds[next];
    cpuTotal += cpuRounds[next++];
  }
  const double pages = static_cast<double>((next - 1) * Pages().size());
  gReadabilitySeconds = total / pages;
  gReadabilityCpuSeconds = cpuTotal / pages;
  Report(state);
}

BENCHMARK(BM_FindChapterText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadabilityNode)
    ->UseManualTime()
    ->Iterations(kRounds - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (Pages().empty()) {
    std::cerr << "no pages in " << DataDir() << " (set BV_ARTICLE_DATA)\n";
    return 1;
  }
  ScoreQuality();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gFinderSeconds > 0 && gReadabilitySeconds > 0) {
    std::printf(
        "per page: FindChapterText %.2f ms (cpu %.2f ms), Readability %.2f ms (cpu %.2f ms)\n",
        gFinderSeconds * 1e3, gFinderCpuSeconds * 1e3, gReadabilitySeconds * 1e3,
        gReadabilityCpuSeconds * 1e3);
    std::printf("FindChapterText is %.1fx faster (wall), %.1fx (cpu)\n",
                gReadabilitySeconds / gFinderSeconds, gReadabilityCpuSeconds / gFinderCpuSeconds);
  }
  return 0;
}
