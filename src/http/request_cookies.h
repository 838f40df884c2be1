// A request's own Cookie header and the cookie store both want to send cookies; libcurl would
// send them as two Cookie lines, and servers read only one. The request's pairs go out through
// CURLOPT_COOKIE, which libcurl appends to the store's line, and stored cookies of the same
// names are kept out of that line for the one transfer.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <vector>

namespace bv {

// The names of "a=1; b=2" pairs, in order.
std::vector<std::string> CookieNamesOf(std::string_view pairs);

// While alive, the store's cookies with one of `names` are out of the store; on destruction
// each comes back unless the transfer stored a cookie of the same name, domain and path.
class ShadowedStoreCookies {
 public:
  ShadowedStoreCookies(CURL* easy, const std::vector<std::string>& names);
  ~ShadowedStoreCookies();
  ShadowedStoreCookies(const ShadowedStoreCookies&) = delete;
  ShadowedStoreCookies& operator=(const ShadowedStoreCookies&) = delete;

 private:
  CURL* easy_;
  std::vector<std::string> hidden_;  // cookie-file lines as they were
};

}  // namespace bv
