// bench-libs: bv_text
// Decoding a 1 MB GBK chapter page with BytesToText, beside iconv's GB18030 converter on the same
// bytes; UTF-8 pages through the code-page-less path. Throughput counts input bytes.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

#include "text/charset.h"
#include "text/codepage.h"

namespace {

// Markup with Chinese text between: GBK level-1 characters (lead bytes B0-D7) from a fixed
// pseudo-random sequence, so the page does not depend on a fixture.
const std::string& GbkPage() {
  static const std::string page = [] {
    std::string p = "<html><head><meta charset=gbk><title>Book</title></head><body>\n";
    unsigned seed = 12345;
    while (p.size() < (1u << 20)) {
      p += "<p>";
      for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        p.push_back(static_cast<char>(0xB0 + (seed >> 16) % 40));
        p.push_back(static_cast<char>(0xA1 + (seed >> 8) % 94));
      }
      p += "</p>\r\n";
    }
    p += "</body></html>";
    return p;
  }();
  return page;
}

void SetThroughput(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_BytesToText_Gbk(benchmark::State& state) {
  const std::string& page = GbkPage();
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::BytesToText(page, bv::kCodePageGbk));
  SetThroughput(state, page.size());
}
BENCHMARK(BM_BytesToText_Gbk)->Unit(benchmark::kMicrosecond);

// Peer: glibc's converter alone into a preallocated buffer.
void BM_Iconv_Gb18030(benchmark::State& state) {
  const std::string& page = GbkPage();
  iconv_t cd = iconv_open("UTF-16LE", "GB18030");
  std::u16string out(page.size(), u'\0');
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(page.data());
    size_t inLeft = page.size();
    char* o = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * 2;
    iconv(cd, &in, &inLeft, &o, &outLeft);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  SetThroughput(state, page.size());
}
BENCHMARK(BM_Iconv_Gb18030)->Unit(benchmark::kMicrosecond);

void BM_BytesToText_NoCodePageUtf8(benchmark::State& state) {
  static const std::string page = bv::TextToUtf8(bv::BytesToText(GbkPage(), bv::kCodePageGbk));
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::BytesToText(page, bv::kNoCodePage));
  SetThroughput(state, page.size());
}
BENCHMARK(BM_BytesToText_NoCodePageUtf8)->Unit(benchmark::kMicrosecond);

void BM_EncodeCodePage_Gbk(benchmark::State& state) {
  static const bv::UString text = bv::BytesToText(GbkPage(), bv::kCodePageGbk);
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::EncodeCodePage(text, bv::kCodePageGbk));
  SetThroughput(state, GbkPage().size());
}
BENCHMARK(BM_EncodeCodePage_Gbk)->Unit(benchmark::kMicrosecond);

void BM_SniffEncoding(benchmark::State& state) {
  static const bv::UString head = bv::AnsiToText(GbkPage().substr(0, 4096));
  for (auto _ : state)
    benchmark::DoNotOptimize(bv::SniffEncoding(head, u"text/html"));
}
BENCHMARK(BM_SniffEncoding);

}  // namespace

BENCHMARK_MAIN();
