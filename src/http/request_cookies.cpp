#include "http/request_cookies.h"

#include <algorithm>

namespace bv {

namespace {

// A cookie-file line: domain, subdomains, path, secure, expiry, name, value.
constexpr size_t kExpiryField = 4;
constexpr size_t kNameField = 5;

std::vector<std::string> FieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

constexpr char kExpired[] = "1";

// The cookie's line as long expired: stored so, it is dropped before the next request is built.
std::string ExpiredLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    if (i == kExpiryField)
      line += kExpired;
    else
      line += fields[i];
  }
  return line;
}

// Name, domain and path: what makes two stored cookies the same cookie.
std::string IdentityOf(const std::vector<std::string>& fields) {
  if (fields.size() <= kNameField) return {};
  std::string domain = fields[0];
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  if (domain.starts_with(kHttpOnly)) domain.erase(0, kHttpOnly.size());
  return fields[kNameField] + '\t' + domain + '\t' + fields[2];
}

std::vector<std::string> StoreLines(CURL* easy) {
  std::vector<std::string> lines;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
    for (curl_slist* at = list; at; at = at->next)
      lines.emplace_back(at->data);
    curl_slist_free_all(list);
  }
  return lines;
}

}  // namespace

std::vector<std::string> CookieNamesOf(std::string_view pairs) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < pairs.size()) {
    size_t end = pairs.find(';', start);
    if (end == std::string_view::npos) end = pairs.size();
    std::string_view pair = pairs.substr(start, end - start);
    pair = pair.substr(0, std::min(pair.find('='), pair.size()));
    const size_t first = pair.find_first_not_of(" \t");
    if (first != std::string_view::npos) {
      pair = pair.substr(first, pair.find_last_not_of(" \t") + 1 - first);
      names.emplace_back(pair);
    }
    start = end + 1;
  }
  return names;
}

ShadowedStoreCookies::ShadowedStoreCookies(CURL* easy, const std::vector<std::string>& names)
    : easy_(easy) {
  if (names.empty()) return;
  for (const std::string& line : StoreLines(easy_)) {
    const std::vector<std::string> fields = FieldsOf(line);
    if (fields.size() <= kNameField ||
        std::find(names.begin(), names.end(), fields[kNameField]) == names.end())
      continue;
    hidden_.push_back(line);
    curl_easy_setopt(easy_, CURLOPT_COOKIELIST, ExpiredLine(fields).c_str());
  }
}

ShadowedStoreCookies::~ShadowedStoreCookies() {
  if (hidden_.empty()) return;
  std::vector<std::string> present;
  for (const std::string& line : StoreLines(easy_)) {
    const std::vector<std::string> fields = FieldsOf(line);
    // A transfer that never started leaves the put-aside entries in the store.
    if (fields.size() > kNameField && fields[kExpiryField] != kExpired)
      present.push_back(IdentityOf(fields));
  }
  for (const std::string& line : hidden_) {
    // A cookie the server set meanwhile is newer than the one put aside.
    if (std::find(present.begin(), present.end(), IdentityOf(FieldsOf(line))) == present.end())
      curl_easy_setopt(easy_, CURLOPT_COOKIELIST, line.c_str());
  }
}

}  // namespace bv
