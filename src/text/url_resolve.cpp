/*
 * Turns links found on pages into full addresses, and file paths into absolute paths. abspath is
 * the centre: it trims both texts and turns "\" into "/". It takes anything with a colon in its
 * first fifteen units as already absolute. Otherwise it strips the page's query and fragment, lets
 * JoinLink glue link and page together by the link's first character, and runs NormaliseDots only
 * when the result still holds "./". ExpandFileName resolves plain file paths segment by segment,
 * and ExpandPath chooses between it (against AppPath) and abspath.
 */
#include "text/url_resolve.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/ascii_text.h"
#include "text/app_path.h"
#include "text/regex_ops.h"
#include "text/regexp.h"

namespace bv {

namespace {

bool HasColonInFirst15(UStringView text) {
  return text.substr(0, 15).find(u':') != UStringView::npos;
}

bool HasDriveColon(UStringView text) {
  return text.size() >= 2 && text[1] == u':';
}

UString CurrentFolder() {
  std::error_code error;
  const auto folder = std::filesystem::current_path(error);
  return error ? UString(u"/") : Utf8ToText(folder.string());
}

// "http" of "http://h/...", or "" when the address does not start with a scheme and "//".
UStringView LeadingScheme(UStringView url) {
  size_t i = 0;
  while (i < url.size() && IsAsciiWordChar(url[i]))
    ++i;
  if (i == 0 || url.substr(i, 3) != u"://") return {};
  return url.substr(0, i);
}

// "x.html" or "x.html#top" at the very end.
bool EndsWithExtension(UStringView s) {
  // A fragment is stepped over only when it is one or more word characters. For "x.html#top" the
  // end moves to the "#", and "html" preceded by "." gives true. For "x#a-b" the end stays put,
  // and "b" follows "-", so the result is false.
  size_t end = s.size();
  const size_t hash = s.rfind(u'#');
  if (hash != UStringView::npos) {
    size_t i = hash + 1;
    while (i < end && IsAsciiWordChar(s[i]))
      ++i;
    if (i == end && i > hash + 1) end = hash;
  }
  size_t i = end;
  while (i > 0 && IsAsciiWordChar(s[i - 1]))
    --i;
  // i > 0 means a name made only of word characters, such as "html", has no dot before it and
  // gives false.
  return i < end && i > 0 && s[i - 1] == u'.';
}

// A "?" with no "/" after it.
bool EndsWithQuery(UStringView s) {
  const size_t query = s.rfind(u'?');
  return query != UStringView::npos && s.find(u'/', query) == UStringView::npos;
}

// The part kept whole by normalisation: "/", "c:/", or scheme and host with their slash.
size_t NormalisationPrefixLength(UStringView s) {
  // Prefixes in the order tried: "/a" keeps 1 unit, "c:/a" keeps 3, and an address with a listed
  // scheme keeps scheme and host.
  if (!s.empty() && s[0] == u'/') return 1;
  if (s.size() >= 3 && IsAsciiWordChar(s[0]) && s[1] == u':' && s[2] == u'/') return 3;
  for (UStringView scheme : {u"https://", u"http://", u"ftps://", u"ftp://"}) {
    if (!StartsWithAsciiNoCase(s, scheme)) continue;
    const size_t slash = s.find(u'/', scheme.size());
    if (slash != UStringView::npos && slash > scheme.size()) return slash + 1;
    return 0;
  }
  return 0;
}

// Resolves "." and ".." in an address that contains "./".
UString NormaliseDots(UString s) {
  // A folder address gets a closing "/" so its last segment is kept; an address that already
  // ends in "/" gets a second one, which collapsing runs of slashes below removes again.
  if (s.find(u'#') == UString::npos && !EndsWithExtension(s) && !EndsWithQuery(s))
    s.push_back(u'/');
  const size_t prefixLength = NormalisationPrefixLength(s);
  const UStringView prefix = UStringView(s).substr(0, prefixLength);
  const UStringView rest = UStringView(s).substr(prefixLength);

  std::vector<UStringView> segments;
  // Runs of slashes are skipped, so "a//b" gives "a" and "b". Text ending in "/" gives a last
  // empty segment, and that segment is what puts the closing slash back on the result.
  size_t start = rest.find_first_not_of(u'/');
  if (start == UStringView::npos) start = rest.size();
  for (;;) {
    const size_t slash = rest.find(u'/', start);
    segments.push_back(
        rest.substr(start, slash == UStringView::npos ? UStringView::npos : slash - start));
    if (slash == UStringView::npos) break;
    start = rest.find_first_not_of(u'/', slash);
    if (start == UStringView::npos) start = rest.size();
  }

  std::vector<UStringView> kept;
  // depth is the segments pushed minus every "..", including ones that removed nothing. With a
  // prefix, a ".." at the top is simply dropped and the prefix itself is never touched. Without a
  // prefix, any ".." removes the last kept segment if there is one.
  int depth = 0;
  for (UStringView segment : segments) {
    if (segment == u".") continue;
    if (segment == u"..") {
      if ((depth >= 1 || prefix.empty()) && !kept.empty()) kept.pop_back();
      --depth;
      continue;
    }
    kept.push_back(segment);
    ++depth;
  }
  UString out(prefix);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back(u'/');
    out += kept[i];
  }
  return out;
}

UString JoinLink(const UString& url, const UString& path) {
  if (!path.empty() && (path[0] == u'?' || path[0] == u'#')) return url + path;
  if (!path.empty() && path[0] == u'/') {
    // A network-path link ("//host/x") keeps only the page's scheme.
    const UStringView scheme = LeadingScheme(url);
    if (path.size() >= 2 && path[1] == u'/' && !scheme.empty())
      return UString(scheme) + u":" + path;
    UString origin;
    try {
      origin = ReplaceFixed(url, u"(\\w+:\\/\\/[^\\/]*?)/.*?$", u"$1");
    } catch (const RegexError&) {
      origin = url;
    }
    return origin + path;
  }
  const size_t lastSlash = url.rfind(u'/');
  const UString dir = lastSlash == UString::npos ? UString() : url.substr(0, lastSlash + 1);
  if (dir.size() >= 3 && dir.compare(dir.size() - 3, 3, u"://") == 0) return url + u"/" + path;
  if (dir.size() >= 2 && dir[dir.size() - 2] == u'/') return dir + u"/" + path;
  return dir + path;
}

}  // namespace

bool IsLocalPath(UStringView text) {
  return (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\') || HasDriveColon(text) ||
         (!text.empty() && text[0] == u'/');
}

UString ExpandFileName(UStringView path, UStringView folder) {
  UString full = BackslashesToSlashes(path);
  // Drive paths come back with only their slashes changed; their "." and ".." segments are left as
  // written.
  if (HasDriveColon(full)) return full;
  if (full.empty() || full[0] != u'/') {
    UString base = BackslashesToSlashes(folder);
    if (base.empty() || base.back() != u'/') base.push_back(u'/');
    full = base + full;
  }
  // full is never empty here: it either starts with "/" or has a base ending in "/" in front of
  // it.
  const bool trailingSlash = full.back() == u'/';
  std::vector<UStringView> kept;
  const UStringView all(full);
  size_t start = 0;
  // The test uses <= so that the text after the last slash is read too. "/a/b/../x/./y/" gives a,
  // b, .., x, ., y and an empty last piece, which leaves a, x, y; the kept trailing slash makes it
  // "/a/x/y/". A ".." at the root removes nothing.
  while (start <= all.size()) {
    size_t slash = all.find(u'/', start);
    if (slash == UStringView::npos) slash = all.size();
    const UStringView segment = all.substr(start, slash - start);
    if (segment == u"..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != u".") {
      kept.push_back(segment);
    }
    start = slash + 1;
  }
  UString out;
  for (UStringView segment : kept) {
    out.push_back(u'/');
    out += segment;
  }
  if (out.empty() || trailingSlash) out.push_back(u'/');
  return out;
}

UString abspath(UStringView url, UStringView path, bool fileMode) {
  UString p = TrimText(path);
  // In file mode with no page, a link that is local or has no colon is a file path, resolved
  // against the working directory.
  if (fileMode && url.empty() && (IsLocalPath(p) || p.find(u':') == UString::npos))
    return ExpandFileName(p, CurrentFolder());
  p = BackslashesToSlashes(p);
  UString base = BackslashesToSlashes(TrimText(url));
  if (HasColonInFirst15(p)) return p;
  // An absolute file path needs no base: taken as it is.
  if (fileMode && !p.empty() && p[0] == u'/') return p;
  // The fragment is cut before the query, so a "?" inside a fragment is never taken for the start
  // of a query.
  base = base.substr(0, base.find(u'#'));
  base = base.substr(0, base.find(u'?'));
  UString joined = JoinLink(base, p);
  // "../" also contains "./", so every link with "." or ".." segments gets normalised; all others
  // keep their joined text exactly.
  if (joined.find(u"./") == UString::npos) return joined;
  return NormaliseDots(std::move(joined));
}

UString ExpandPath(UStringView path) {
  const UString p = TrimText(path);
  UString r;
  if (HasDriveColon(p)) {
    r = BackslashesToSlashes(p);
  } else if (IsLocalPath(p) || p.find(u':') == UString::npos) {
    // Relative paths resolve against the installation folder, not the current directory.
    r = ExpandFileName(p, AppPath());
  } else {
    r = abspath(u"", p, true);
  }
  // ExpandFileName results start with "/" and count as local. So only text that went through
  // abspath and came back with no colon in its first 15 units (its colon lies further on) gets
  // AppPath() put in front as it is.
  if (!HasDriveColon(r) && !IsLocalPath(r) && !HasColonInFirst15(r)) r = AppPath() + r;
  return r;
}

}  // namespace bv
