// bench-libs: bv_text
// The pattern language over a 1 MB HTML page, beside the equivalent PCRE2 (JIT) expression (the
// ratio is printed at the end), and replacecontent's single pass beside the pass-by-pass loop it
// stands in for. Throughput counts characters of the page (one character is one byte of an ASCII
// page).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "text/pattern.h"
#include "text/regexp.h"
#include "text/replace_content.h"
#include "text/split.h"

namespace {

using bv::UString;

// A novel site's contents page: navigation, a long chapter list, the wanted block at the end.
const UString& Page() {
  static const UString page = [] {
    UString p = u"<html><head><title>Book</title></head><body><div class=\"nav\">";
    int i = 0;
    while (p.size() < 1000000) {
      std::u16string n(u"0000");
      for (int k = 3, v = i; k >= 0; --k, v /= 10)
        n[k] = static_cast<char16_t>(u'0' + v % 10);
      p += u"<li><a href=\"/book/12/" + n + u".html\" title=\"Chapter " + n + u"\">Chapter " + n +
           u"</a></li>\n";
      if (i % 50 == 0) p += u"<script>ad(" + n + u");</script>\n";
      ++i;
    }
    p += u"<div id=\"content\"><div class=\"title\">The End</div><span>Author</span><p>Text</p>"
         u"</div><div id=\"footer\">f</div></body></html>";
    return p;
  }();
  return page;
}

void SetThroughput(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Page().size()));
}

using Clock = std::chrono::steady_clock;

// Seconds per iteration of the two peers, for the ratio printed after the run.
double gMatchSeconds = 0;
double gPcre2Seconds = 0;

double SecondsPerIteration(Clock::time_point start, const benchmark::State& state) {
  return std::chrono::duration<double>(Clock::now() - start).count() /
         static_cast<double>(state.iterations());
}

void BM_Match(benchmark::State& state) {
  const UString pattern = u"<div class=\"title\">(*)</div>[*]<span>(*)</span>[*]<p>(*)</p>";
  const Clock::time_point start = Clock::now();
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::match(Page(), pattern));
  gMatchSeconds = SecondsPerIteration(start, state);
  SetThroughput(state);
}

// The same three captures as one PCRE2 expression, JIT-compiled once.
void BM_Pcre2JitEquivalent(benchmark::State& state) {
  const std::u16string expression =
      u"<div class=\"title\">(.*?)</div>.*?<span>(.*?)</span>.*?<p>(.*?)</p>";
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code_16* code =
      pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(expression.data()), expression.size(),
                       PCRE2_UTF | PCRE2_CASELESS | PCRE2_DOTALL, &error, &offset, nullptr);
  pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
  const UString& page = Page();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    int rc = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(page.data()), page.size(), 0, 0,
                            data, nullptr);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
    UString joined = page.substr(ov[2], ov[3] - ov[2]) + u"||" + page.substr(ov[4], ov[5] - ov[4]) +
                     u"||" + page.substr(ov[6], ov[7] - ov[6]);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(joined);
  }
  gPcre2Seconds = SecondsPerIteration(start, state);
  pcre2_match_data_free_16(data);
  pcre2_code_free_16(code);
  SetThroughput(state);
}

void BM_GetMidStr(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        bv::getmidstr(Page(), u"<div id=\"content\">", u"<div id=\"footer\">"));
  SetThroughput(state);
}

void BM_SplitLines(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::split(Page(), u"</li>\n"));
  SetThroughput(state);
}

// The first 100 KB of the page hold about 40 different script elements; the second peer is the
// loop that makes one pass per distinct match, each rewriting the rest of the text.
void BM_ReplaceContentScripts(benchmark::State& state) {
  const UString slice = Page().substr(0, 100000);
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::replacecontent(slice, u"<script>(*)</script>", u""));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(slice.size()));
}
void BM_ReplaceContentScriptsByPasses(benchmark::State& state) {
  const UString slice = Page().substr(0, 100000);
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::ReplaceContentByPasses(slice, u"<script>(*)</script>", u""));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(slice.size()));
}

// Every link is a distinct match: about 2,800 in the first 200 KB of the page.
const UString& LinkSlice() {
  static const UString slice = Page().substr(0, 200000);
  return slice;
}
void BM_ReplaceContentLinks(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::replacecontent(LinkSlice(), u"<a href=\"(*)\"", u"<a id=\"$1\""));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(LinkSlice().size()));
}
void BM_ReplaceContentLinksByPasses(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        bv::ReplaceContentByPasses(LinkSlice(), u"<a href=\"(*)\"", u"<a id=\"$1\""));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(LinkSlice().size()));
}

void BM_RegExpReuse(benchmark::State& state) {
  bv::TRegExp reg;
  reg.SetOptions(bv::kRegCaseless);
  reg.SetRegEx(u"chapter (\\d+)");
  const UString line = u"<a>Chapter 0042</a>";
  for (auto _ : state)
    benchmark::DoNotOptimize(reg.Match(line));
}

BENCHMARK(BM_Match);
BENCHMARK(BM_Pcre2JitEquivalent);
BENCHMARK(BM_GetMidStr);
BENCHMARK(BM_SplitLines);
BENCHMARK(BM_ReplaceContentScripts);
BENCHMARK(BM_ReplaceContentScriptsByPasses);
BENCHMARK(BM_ReplaceContentLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceContentLinksByPasses)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegExpReuse);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gMatchSeconds > 0 && gPcre2Seconds > 0) {
    const double mb = static_cast<double>(Page().size()) / 1e6;
    std::printf(
        "\nmatch over the 1 MB page: %.0f MB/s; the same captures with PCRE2 JIT: %.0f MB/s; "
        "match takes %.2fx the time of PCRE2 JIT\n",
        mb / gMatchSeconds, mb / gPcre2Seconds, gMatchSeconds / gPcre2Seconds);
  }
  return 0;
}
