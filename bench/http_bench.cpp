// bench-libs: bv_http bv_http_testing
// Page requests against the local server: 1,000 GETs of a 50 KB page through Request beside a
// plain libcurl loop sending the same headers (the ratio is printed at the end), and a page
// cache hit through Request; a 200 MB download with DownloadFile beside `curl -o` (MB/s and
// the ratio printed at the end). The page is served gzip-compressed from bytes compressed once,
// so that the server's own work does not hide the difference between the two clients.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "http/http_thread.h"
#include "http/test_server.h"
#include "text/gzip.h"

namespace {

using Clock = std::chrono::steady_clock;

// 51,200 bytes. Each client checks the decoded body against this exact size to catch a wrong or
// partial page.
constexpr std::size_t kPageSize = 51200;
const std::string kPagePath = "/compressed-page";

bv::testing::TestServer& Server() {
  // The server and its route are function-local statics, so the server starts and the page is
  // compressed once, on first use by whichever benchmark runs first.
  static bv::testing::TestServer server;
  static const bool routed = [] {
    std::string page = "<html><head><title>page</title></head><body>";
    while (page.size() < kPageSize)
      page += "<p>0123456789 abcdefghijklmnopqrstuvwxyz " + std::to_string(page.size()) + "</p>\n";
    // The loop can overshoot by one paragraph; resize trims the page to exactly kPageSize so the
    // size checks can compare for equality.
    page.resize(kPageSize);
    // The bytes are compressed once here and captured by value in the handler, so each request
    // only sends stored bytes.
    const std::string compressed = bv::gzencode(page);
    // A content type the server library does not compress again by itself.
    server.Server().Get(kPagePath, [compressed](const httplib::Request&, httplib::Response& res) {
      // The handler sets the gzip encoding itself, so each client has to decode it to get
      // kPageSize bytes back.
      res.set_header("Content-Encoding", "gzip");
      res.set_content(compressed, "application/octet-stream");
    });
    return true;
  }();
  (void)routed;
  return server;
}
void BM_Request50KB(benchmark::State& state) {
  bv::THttpThread thread;
  const bv::UString url = Server().UrlText(kPagePath);
  bv::UString result;
  for (auto _ : state) {
    thread.Request(url, u"", result);
    if (result.size() != kPageSize) state.SkipWithError("wrong page");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Request50KB)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// This is libcurl's write callback. Returning a count other than size * count would make libcurl
// abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The same request with libcurl alone: one easy handle, connection reuse, gzip decoded by curl.
class PlainCurl {
 public:
  // One easy handle serves every Get, so libcurl can keep the connection open between requests.
  PlainCurl() : easy_(curl_easy_init()), url_(Server().Url(kPagePath)) {
    headers_ = curl_slist_append(headers_, "Accept: */*");
    headers_ = curl_slist_append(headers_, "Connection: Keep-Alive");
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Mozilla/5.0");
    // libcurl advertises gzip and decodes the response, so body_ holds the plain page.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip");
    // An empty proxy string turns proxies off, including any set in the environment, so the client
    // talks to the local server directly.
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
  }
  ~PlainCurl() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(easy_);
  }
  bool Get() {
    body_.clear();
    // A Get counts as good only when curl reports success and the decoded body has the exact page
    // size.
    return curl_easy_perform(easy_) == CURLE_OK && body_.size() == kPageSize;
  }

 private:
  CURL* easy_;
  std::string url_;
  curl_slist* headers_ = nullptr;
  std::string body_;
};

void BM_PlainCurl50KB(benchmark::State& state) {
  PlainCurl curl;
  for (auto _ : state) {
    if (!curl.Get()) state.SkipWithError("wrong page");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCurl50KB)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 1,000 requests of each peer in alternating blocks of 50, so that load from other work on the
// machine falls on both alike; prints requests/s of each and the ratio.
void CompareInterleaved() {
  bv::THttpThread thread;
  PlainCurl curl;
  const bv::UString url = Server().UrlText(kPagePath);
  bv::UString result;
  double requestSeconds = 0;
  double curlSeconds = 0;
  // 20 rounds of 50 give the 1,000 requests per peer that the printout divides by.
  for (int round = 0; round < 20; ++round) {
    auto start = Clock::now();
    for (int i = 0; i < 50; ++i)
      thread.Request(url, u"", result);
    requestSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    for (int i = 0; i < 50; ++i)
      curl.Get();
    curlSeconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  // The ratio is curlSeconds / requestSeconds. For example, curl at 0.5 s and Request at 0.625 s
  // gives 0.80, meaning Request reaches 80% of curl's rate.
  std::printf(
      "\n1,000 GETs of a 50 KB page, interleaved: Request %.0f requests/s, plain libcurl "
      "%.0f requests/s, ratio %.2f (goal >= 0.8)\n",
      1000 / requestSeconds, 1000 / curlSeconds, curlSeconds / requestSeconds);
}

// A 50 KB page answered from the page cache.
void BM_RequestCacheHit50KB(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bv_http_bench_" + std::to_string(::getpid()));
  bv::THttpThread thread;
  thread.CacheDir = bv::Utf8ToText(dir.string()) + u"/";
  const bv::UString url = Server().UrlText(kPagePath);
  bv::UString result;
  // This untimed first request fetches the page, so the timed requests with the same arguments can
  // be answered from CacheDir.
  thread.Request(url, u"", result, 3600, u":bench");
  for (auto _ : state) {
    thread.Request(url, u"", result, 3600, u":bench");
    if (result.size() != kPageSize) state.SkipWithError("wrong page");
  }
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RequestCacheHit50KB)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The size is decimal, 200,000,000 bytes, to match the 1e6 bytes per MB in the final report.
constexpr std::size_t kBigSize = 200u * 1000 * 1000;
// 1e9 marks "not run". std::min keeps the best of the three iterations, and main reports only when
// both values have dropped below the sentinel.
double gDownloadSeconds = 1e9;
double gCurlOSeconds = 1e9;
long gDownloadRssGrowthKb = 0;

void ServeBigFile() {
  static const bool served = [] {
    bv::testing::ServedFile file;
    file.bytes = std::make_shared<const std::string>(bv::testing::PatternBytes(kBigSize));
    Server().SetFile("big", file);
    return true;
  }();
  (void)served;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is the peak resident size, in KB on Linux. The difference taken around a benchmark
  // therefore shows only how much the peak rose, and it is zero if an earlier peak was higher.
  return usage.ru_maxrss;
}

std::filesystem::path BigTarget(const char* name) {
  return std::filesystem::temp_directory_path() /
         ("bv_http_bench_" + std::to_string(::getpid()) + "_" + name);
}

void BM_DownloadFile200MB(benchmark::State& state) {
  ServeBigFile();
  const auto target = BigTarget("download");
  const long rssBefore = PeakRssKb();
  for (auto _ : state) {
    // The target is removed and a new THttpThread is made for each iteration, so every download
    // starts from scratch.
    std::filesystem::remove(target);
    bv::THttpThread thread;
    const auto start = Clock::now();
    const std::int64_t got =
        thread.DownloadFile(Server().UrlText("/files/big"), bv::Utf8ToText(target.string()), true);
    gDownloadSeconds =
        std::min(gDownloadSeconds, std::chrono::duration<double>(Clock::now() - start).count());
    if (got != static_cast<std::int64_t>(kBigSize)) state.SkipWithError("incomplete download");
  }
  gDownloadRssGrowthKb = PeakRssKb() - rssBefore;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigSize));
  std::filesystem::remove(target);
}
BENCHMARK(BM_DownloadFile200MB)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CurlDashO200MB(benchmark::State& state) {
  ServeBigFile();
  const auto target = BigTarget("curl");
  const std::string command =
      "curl -s --noproxy '*' -o '" + target.string() + "' '" + Server().Url("/files/big") + "'";
  for (auto _ : state) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    gCurlOSeconds =
        std::min(gCurlOSeconds, std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigSize));
  std::filesystem::remove(target);
}
BENCHMARK(BM_CurlDashO200MB)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // This comparison runs after the registered benchmarks, whatever filter was given, and reuses
  // the server that is already started.
  CompareInterleaved();
  // Both sentinels have changed only if both download benchmarks ran in this invocation.
  if (gDownloadSeconds < 1e9 && gCurlOSeconds < 1e9) {
    const double mb = kBigSize / 1e6;
    std::printf(
        "200 MB download (best of 3): DownloadFile %.0f MB/s, curl -o %.0f MB/s, ratio %.2f "
        "(goal >= 0.7); peak memory growth during DownloadFile %ld KB\n",
        mb / gDownloadSeconds, mb / gCurlOSeconds, gCurlOSeconds / gDownloadSeconds,
        gDownloadRssGrowthKb);
  }
  return 0;
}
