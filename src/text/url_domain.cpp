/*
 * Derives hosts and registrable domains from address texts, and runs quick tests on them.
 * getdomain trims the address and cuts off the scheme and path. It then keeps the last two or
 * three labels through cached fixed expressions.
 */
#include "text/url_domain.h"

#include "base/ascii_text.h"
#include "text/regex_ops.h"
#include "text/regexp.h"
#include "text/text_case.h"

namespace bv {

namespace {

constexpr UStringView kSecondLevelSuffixes[] = {u"com.cn", u"net.cn", u"com.tw",
                                                u"gov.cn", u"org.cn", u"edu.cn",
                                                u"com.hk", u"cn.hk",  u"hk.cn"};

bool IsIpv4(UStringView host) {
  int groups = 0;
  size_t i = 0;
  while (true) {
    size_t digits = 0;
    while (i < host.size() && host[i] >= u'0' && host[i] <= u'9' && digits < 4) {
      ++i;
      ++digits;
    }
    if (digits == 0 || digits > 3) return false;
    ++groups;
    if (i == host.size()) return groups == 4;
    if (host[i] != u'.' || groups == 4) return false;
    ++i;
  }
}

}  // namespace

UString getdomain(UStringView url, bool son) {
  UString host = BackslashesToSlashes(TrimText(url));
  // Both schemes are dropped: keeping "https://" would make every https site the host "https:".
  for (UStringView scheme : {u"http://", u"https://"}) {
    if (StartsWithAsciiNoCase(host, scheme)) {
      host.erase(0, scheme.size());
      break;
    }
  }
  // Everything from the first "/" on is dropped; a port stays in the host.
  host = AsciiLower(UStringView(host).substr(0, host.find(u'/')));
  if (son || IsIpv4(host)) return host;
  bool secondLevel = false;
  for (UStringView suffix : kSecondLevelSuffixes)
    if (host.find(suffix) != UString::npos) secondLevel = true;
  try {
    if (secondLevel)
      return ReplaceFixed(host, u"(.*?\\.)?([\\w\\-]*?)\\.([\\w\\-]*?)\\.([\\w\\-]*?)$",
                          u"$2.$3.$4");
    return ReplaceFixed(host, u"(.*?\\.)?([\\w\\-]*?)\\.([\\w\\-]*?)$", u"$2.$3");
  } catch (const RegexError&) {
    return host;
  }
}

bool isURL(UStringView url) {
  if (url.size() < 7) return false;
  if (url.find_first_of(u"\r\n\t'\"[") != UStringView::npos) return false;
  return PosText(u"http://", url) > 0 || PosText(u"https://", url) > 0;
}

bool HasWideChars(UStringView text) {
  for (char16_t c : TrimText(text))
    if (c > 0xB0 && c <= 62000) return true;
  return false;
}

}  // namespace bv
