// The proxy of a getter: the user's own setting or the system's, read from the forms people
// write it in ("host:port", "http=host:port;https=...", "http://user:pass@host:port/").
#include <cstdlib>

#include "base/ascii_text.h"
#include "http/http_error.h"
#include "http/http_get.h"
#include "text/text_case.h"

namespace bv {

SystemProxySetting ParseProxyText(UStringView text) {
  UString proxy = TrimText(text);
  if (const int at = PosText(u"http=", proxy); at > 0) {
    proxy = proxy.substr(static_cast<size_t>(at - 1) + 5);
    proxy = proxy.substr(0, proxy.find(u';'));
  }
  // The environment's form: a scheme, perhaps credentials, and a trailing "/".
  if (const size_t scheme = proxy.find(u"://"); scheme != UString::npos)
    proxy = proxy.substr(scheme + 3);
  if (const size_t at = proxy.rfind(u'@'); at != UString::npos) proxy = proxy.substr(at + 1);
  if (const size_t slash = proxy.find(u'/'); slash != UString::npos) proxy.resize(slash);
  SystemProxySetting setting;
  if (proxy.empty()) return setting;
  const size_t colon = proxy.find(u':');
  setting.host = proxy.substr(0, colon);
  setting.port = colon == UString::npos ? UString() : proxy.substr(colon + 1);
  return setting;
}

SystemProxySetting SystemProxy() {
  // The desktop's proxy setting reaches programs through the environment.
  for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return ParseProxyText(Utf8ToText(value));
  }
  return SystemProxySetting();
}

void THttpGet::SetProxy(bool use, UStringView address, UStringView user, UStringView pass) {
  if (!use) {
    Proxy.Clear();
    return;
  }
  UString host;
  UString port;
  if (!address.empty()) {
    const size_t colon = address.find(u':');
    host = address.substr(0, colon);
    port = colon == UStringView::npos ? UString() : UString(address.substr(colon + 1));
    Proxy.Username = user;
    Proxy.Password = pass;
  } else {
    const SystemProxySetting system = SystemProxy();
    host = system.host;
    port = system.port;
    Proxy.Username.clear();
    Proxy.Password.clear();
  }
  const std::string digits = TextToUtf8(port);
  char* end = nullptr;
  const long number = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || number < 0 || number > 65535)
    throw EHttpError(u"'" + port + u"' is not a valid integer value");
  Proxy.Server = host;
  Proxy.Port = static_cast<int>(number);
}

}  // namespace bv
