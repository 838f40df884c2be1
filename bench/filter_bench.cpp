// bench-libs: bv_browser
// The time a filtered web page adds to its load: a 500 KB GBK chapter page decoded, rewritten
// with the replacements of a realistic rule file and written out as UTF-8 for the view. Peers in
// the same run: the decoding alone, and one plain PCRE2 substitution (JIT) over the same decoded
// text, the least any rewrite costs.
#include <benchmark/benchmark.h>
// PCRE2_CODE_UNIT_WIDTH must be set before pcre2.h is included; 16 selects the 16-bit API, so
// PCRE2_SPTR and PCRE2_UCHAR have the width of the char16_t text and the casts in
// BM_Pcre2OneSubstitution pass UTF-16 code units straight through.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "browser/filter_document.h"
#include "browser/filter_set.h"
#include "text/codepage.h"

namespace {

// This is compared against the GBK-encoded length, not the UTF-16 length, and GbkPage stops once
// it is reached or passed, so the page ends somewhat above 500 KB.
constexpr size_t kPageBytes = 500 * 1024;
// The page URL handed to RewriteHtml; its host and its /book/ path are what the domain and
// replaceurls entries of kRules are written against.
constexpr char16_t kUrl[] = u"http://www.novel-site.com/book/1234/567890.html";

// A chapter page as novel sites serve it: a head with scripts, navigation, the chapter in
// paragraphs, and advertisements between them.
std::string GbkPage() {
  bv::UString page =
      u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
      u"<title>第一千二百章 风起云涌_某某小说网</title>"
      u"<script src=\"http://ads.adnet.com/show.js\"></script></head><body>"
      u"<div class=\"nav\"><a href=\"/\">首页</a> &gt; <a href=\"/book/1234/\">目录</a></div>";
  const bv::UString paragraph =
      u"<p>&nbsp;&nbsp;&nbsp;&nbsp;夜色渐深，山风穿过竹林，发出沙沙的声响。他握紧手中的长剑，"
      u"目光落在远处那座若隐若现的古塔上，心中暗暗盘算着下一步的计划。</p>\r\n";
  const bv::UString advert =
      u"<div class=\"ad\"><script>show_ad('inline');</script></div>\r\n"
      u"<!--ad--><a href=\"http://promo.example.com/?id=7\">点击领取</a><!--/ad-->\r\n"
      u"<p>本站域名www.novel-site.com请记住</p>\r\n";
  int n = 0;
  // The whole page is re-encoded on every pass, but GbkPage runs once per process through the
  // shared fixture. Each pass adds 40 paragraphs and then one ad: n = 1 gives 1 % 2 = 1 and the
  // advert block, n = 2 gives 0 and the bare iframe, so the two alternate.
  while (bv::EncodeCodePage(page, bv::kCodePageGbk).size() < kPageBytes) {
    for (int k = 0; k < 40; ++k)
      page += paragraph;
    page += (++n % 2) ? advert : u"<iframe src=\"http://ads.adnet.com/frame.htm\"></iframe>\r\n";
  }
  page += u"<div class=\"footer\">最新章节 某某小说网</div></body></html>";
  // The benchmarks receive raw GBK bytes, so each timed decode starts from the encoded page.
  return bv::EncodeCodePage(page, bv::kCodePageGbk);
}

// There are three filters: one for every domain that lists ad URLs, one for the page's site that
// carries the replacements, and one for a different domain whose rules this URL should not pick
// up.
const char kRules[] =
    "<filter>\n<domain>*</domain>\n<includeurls>ads.adnet.com\npromo.example.com</includeurls>\n"
    "</filter>\n"
    "<filter>\n<domain>novel-site.com;*.novel-site.net</domain>\n<excludeurls>/user/\n"
    "/pay/</excludeurls>\n<replaceurls>/book/</replaceurls>\n<replaces>\n"
    "<div class=\"ad\">(*)</div>\n\n"
    "(reg)<!--ad-->[\\s\\S]*?<!--/ad-->\n\n"
    "<iframe(*)</iframe>\n\n"
    "<script src=\"http://ads[^\"]*\"></script>\n\n"
    "本站域名\\S+请记住\n\n"
    "&nbsp;&nbsp;&nbsp;&nbsp;\n　　\n"
    "(reg)<p>\\s*</p>\n\n"
    "_某某小说网\n\n"
    "</replaces>\n</filter>\n"
    "<filter>\n<domain>other-site.com</domain>\n<replaces>\nfoo\nbar\n</replaces>\n</filter>\n";

class Fixture {
 public:
  Fixture() : page_(GbkPage()) {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string
    // passed through data().
    std::string pattern = (std::filesystem::temp_directory_path() / "bv_filter.XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
    // before TFilterFiles reads the directory.
    std::ofstream(dir_ / "rules.xml", std::ios::binary) << kRules;
    set_ = std::make_unique<bv::TFilterFiles>(bv::Utf8ToText(dir_.string()));
  }
  ~Fixture() {
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing out of a destructor that runs at
    // program exit.
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& Page() const { return page_; }
  bv::TFilterFiles& Set() { return *set_; }

 private:
  std::string page_;
  std::filesystem::path dir_;
  std::unique_ptr<bv::TFilterFiles> set_;
};

// The function-local static builds the page and loads the rules once, on first use, for all three
// benchmarks, so none of this setup is timed.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_FilterPage(benchmark::State& state) {
  Fixture& f = Shared();
  size_t out = 0;
  for (auto _ : state) {
    // Each iteration times the full path a filtered page takes: decode, rewrite, then UTF-8
    // encoding.
    bv::FilteredDocument document = bv::DecodeFilteredDocument(f.Page(), u"text/html");
    const bv::UString rewritten = f.Set().RewriteHtml(kUrl, document.text);
    const std::string html = bv::TextToUtf8(rewritten);
    out = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  // out is overwritten on each iteration, so the counter reports the size of the last rewritten
  // page, for comparison with the input.
  state.counters["out_KB"] = static_cast<double>(out) / 1024;
  // All three benchmarks count throughput in input GBK bytes, so their MB/s compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Page().size()));
}
BENCHMARK(BM_FilterPage)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    bv::FilteredDocument document = bv::DecodeFilteredDocument(f.Page(), u"text/html");
    benchmark::DoNotOptimize(document.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Page().size()));
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_Pcre2OneSubstitution(benchmark::State& state) {
  Fixture& f = Shared();
  // The text is decoded once outside the loop, so only the substitution is timed.
  const bv::UString text = bv::DecodeFilteredDocument(f.Page(), u"text/html").text;
  const std::u16string expression = u"<div class=\"ad\">.*?</div>";
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                    PCRE2_CASELESS | PCRE2_UTF, &error, &offset, nullptr);
  // After JIT compilation, pcre2_substitute uses the JIT code for matching.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  // With an empty replacement the result cannot be longer than the subject. length is reset on
  // each iteration because pcre2_substitute overwrites it with the output length.
  std::u16string out(text.size() + 16, u'\0');
  for (auto _ : state) {
    PCRE2_SIZE length = out.size();
    pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                     PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(u""),
                     0, reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    benchmark::DoNotOptimize(out.data());
  }
  pcre2_code_free(code);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Page().size()));
}
BENCHMARK(BM_Pcre2OneSubstitution)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
