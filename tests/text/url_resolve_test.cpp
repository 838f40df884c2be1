/*
 * These tests fix how abspath resolves a link against a page address, or a path against a folder
 * in file mode. They also cover ExpandPath with AppPath and SetAppPath, for paths relative to the
 * installation folder, and IsLocalPath. The link cases come in three groups: the RFC 3986 normal
 * examples where the rules agree, the cases where they differ on purpose, and everyday page links
 * with backslashes, surrounding spaces, other schemes and ".." past the host. The ExpandPath test
 * changes the process-wide application folder and restores it with SetAppPath(u"") before it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "text/app_path.h"
#include "text/url_resolve.h"

namespace bv {
namespace {

// One row: the page address, the link found on it and the absolute address expected.
struct LinkCase {
  const char16_t* base;
  const char16_t* link;
  const char16_t* expected;
};

// The failure message shows "base + link", so the failing row can be found.
void ExpectResolved(const std::vector<LinkCase>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(abspath(c.base, c.link), c.expected)
        << TextToUtf8(c.base) << " + " << TextToUtf8(c.link);
}

// RFC 3986 section 5.4.1, the normal examples on which the link rules agree with the RFC.
TEST(Abspath, AgreesWithRfc3986NormalExamples) {
  // The base has parameters (";p") and a query, so the rows can show that a plain link replaces
  // "d;p?q" while "?y" keeps the path and swaps only the query.
  const char16_t* base = u"http://a/b/c/d;p?q";
  ExpectResolved({
      {base, u"g:h", u"g:h"},
      {base, u"g", u"http://a/b/c/g"},
      {base, u"g/", u"http://a/b/c/g/"},
      {base, u"/g", u"http://a/g"},
      {base, u"//g", u"http://g"},
      {base, u"?y", u"http://a/b/c/d;p?y"},
      {base, u"g?y", u"http://a/b/c/g?y"},
      {base, u"g#s", u"http://a/b/c/g#s"},
      {base, u"g?y#s", u"http://a/b/c/g?y#s"},
      {base, u";x", u"http://a/b/c/;x"},
      {base, u"g;x", u"http://a/b/c/g;x"},
      {base, u"g;x?y#s", u"http://a/b/c/g;x?y#s"},
      {base, u"./", u"http://a/b/c/"},
      {base, u"../", u"http://a/b/"},
      {base, u"../..", u"http://a/"},
      {base, u"../../", u"http://a/"},
  });
}

// Where the link rules differ from the RFC on purpose: a fragment or an empty link drops the
// page's query, and a normalised address without extension gets a trailing "/".
TEST(Abspath, KeepsItsOwnRulesWhereTheyDifferFromTheRfc) {
  const char16_t* base = u"http://a/b/c/d;p?q";
  ExpectResolved({
      {base, u"#s", u"http://a/b/c/d;p#s"},
      {base, u"", u"http://a/b/c/"},
      {base, u"./g", u"http://a/b/c/g/"},
      {base, u"../g", u"http://a/b/g/"},
      {u"http://h/a/", u"./b", u"http://h/a/b/"},
  });
}

TEST(Abspath, ResolvesLinksOfPages) {
  ExpectResolved({
      {u"http://h/a/b.html", u"c.html", u"http://h/a/c.html"},
      {u"http://h/a/b.html", u"/x.html", u"http://h/x.html"},
      {u"http://h/a/b.html?x=1", u"?p=2", u"http://h/a/b.html?p=2"},
      {u"http://h/a/b.html#top", u"c.html", u"http://h/a/c.html"},
      {u"http://h", u"x.html", u"http://h/x.html"},
      {u"http://h", u"/x.html", u"http://h/x.html"},
      {u"http://h/a/b/c.html", u"../d.html", u"http://h/a/d.html"},
      {u"https://h/a/b/", u"../c.html", u"https://h/a/c.html"},
      {u"https://h/a/b.html", u"//cdn.h/i.png", u"https://cdn.h/i.png"},
      {u"http://h/a/b.html", u"javascript:void(0)", u"javascript:void(0)"},
      {u"  http:\\\\h\\a\\b.html ", u" ..\\c.html ", u"http://h/c.html"},
      {u"http://h/a/", u"./list.php?page=2", u"http://h/a/list.php?page=2"},
      {u"http://h/a/", u"./x#top", u"http://h/a/x#top"},
      {u"HTTPS://H/a/", u"./b.html", u"HTTPS://H/a/b.html"},
      {u"ftp://h/a/", u"../b.txt", u"ftp://h/b.txt"},
      // ".." never climbs above the host; the depth counter stays behind it.
      {u"http://h/a.html", u"../../x.html", u"http://h/x.html"},
      {u"http://h/", u"../a/../b.html", u"http://h/a/b.html"},
      {u"http://h/a//b/", u"./c.html", u"http://h/a/b/c.html"},
      {u"", u"a/../../b.html", u"b.html"},
  });
}

// In file mode an empty base means the current working directory. Absolute paths ignore the base,
// "." and ".." are folded, and backslashes become "/". A URL passes through unchanged.
TEST(Abspath, FileModeResolvesPaths) {
  // The current path is converted to the same text type so that it can be joined with the expected
  // suffix.
  const UString cwd = Utf8ToText(std::filesystem::current_path().string());
  EXPECT_EQ(abspath(u"", u"sub/../x.txt", true), cwd + u"/x.txt");
  EXPECT_EQ(abspath(u"", u"/a/./b/../c", true), u"/a/c");
  EXPECT_EQ(abspath(u"", u"\\a\\b\\", true), u"/a/b/");
  EXPECT_EQ(abspath(u"/base/dir/", u"f.txt", true), u"/base/dir/f.txt");
  EXPECT_EQ(abspath(u"/base/dir/", u"/etc/x", true), u"/etc/x");
  EXPECT_EQ(abspath(u"", u"http://h/x", true), u"http://h/x");
}

TEST(ExpandPath, ResolvesAgainstTheInstallationFolder) {
  // The default folder is never empty and ends with "/", so appending a relative path to it gives
  // a path inside it.
  const UString defaultFolder = AppPath();
  ASSERT_FALSE(defaultFolder.empty());
  EXPECT_EQ(defaultFolder.back(), u'/');

  // SetAppPath adds the missing trailing "/", as the next line checks.
  SetAppPath(u"/opt/bv");
  EXPECT_EQ(AppPath(), u"/opt/bv/");
  EXPECT_EQ(ExpandPath(u"data\\x.txt"), u"/opt/bv/data/x.txt");
  EXPECT_EQ(ExpandPath(u"app/"), u"/opt/bv/app/");
  EXPECT_EQ(ExpandPath(u""), u"/opt/bv/");
  // ".." can climb out of the application folder. An absolute path is only normalised, and a URL
  // or a drive-letter path is not prefixed; a drive-letter path only has its backslashes turned
  // into "/".
  EXPECT_EQ(ExpandPath(u"../outside.txt"), u"/opt/outside.txt");
  EXPECT_EQ(ExpandPath(u"/abs/./x/../p.txt"), u"/abs/p.txt");
  EXPECT_EQ(ExpandPath(u"http://h/x"), u"http://h/x");
  EXPECT_EQ(ExpandPath(u"c:\\x"), u"c:/x");
  // An empty path restores the default folder, so later tests see the usual folder again.
  SetAppPath(u"");
  EXPECT_EQ(AppPath(), defaultFolder);
}

// A UNC path, a drive letter (even a bare "c:") and a leading "/" count as local. A relative path,
// a single leading backslash, a URL and empty text do not.
TEST(IsLocalPath, RecognisesLocalForms) {
  struct Case {
    const char16_t* text;
    bool local;
  } cases[] = {
      {u"\\\\server\\share", true}, {u"c:\\x", true}, {u"/home/x", true},   {u"c:", true},
      {u"data/x.txt", false},       {u"\\x", false},  {u"http://h", false}, {u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsLocalPath(c.text), c.local) << TextToUtf8(c.text);
}

}  // namespace
}  // namespace bv
