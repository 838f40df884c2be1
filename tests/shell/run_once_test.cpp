/*
 * Checks the parts a single-instance launch is built from: the text forwarded to a running
 * instance, the instance name, and the folder per installation.
 */
#include "shell/run_once.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bv::shell {
namespace {

// A lone plain parameter passes unchanged. Otherwise a leading space is used, or "||" when the
// first parameter holds ":". A second parameter holding ":" is joined by "||" rather than a space.
TEST(RunOnce, ForwardedCommandLine) {
  struct Case {
    std::vector<UString> params;
    UString text;
  } cases[] = {
      {{}, u""},
      {{u"novel"}, u"novel"},
      {{u"novel", u"c"}, u" novel c"},
      {{u"a:b", u"c"}, u"||a:b c"},
      {{u"novel", u"D:\\x.cfg"}, u" novel||D:\\x.cfg"},
      {{u"a:b"}, u"||a:b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ForwardedCommandLine(c.params), c.text) << TextToUtf8(c.text);
}

// The name is a fixed 38-character base, then "run_" and the first parameter with everything
// except letters and digits removed, case kept.
TEST(RunOnce, InstanceNamePerFirstParameter) {
  const UString bare = RunOnceName({});
  EXPECT_EQ(bare.size(), 38u);
  EXPECT_EQ(RunOnceName({u"my-app.v2", u"x.cfg"}), bare + u"run_myappv2");
  EXPECT_EQ(RunOnceName({u"My App"}), bare + u"run_MyApp");
  EXPECT_NE(RunOnceName({u"Novel"}), RunOnceName({u"novel"}));
}

TEST(RunOnce, FolderPerInstallation) {
  // The folder sits directly in XDG_RUNTIME_DIR and is equal for spellings of the same path. It is
  // empty when the variable is unset.
  setenv("XDG_RUNTIME_DIR", "/run/user/test", 1);
  const auto a = RunOnceFolder("/home/u/a");
  EXPECT_EQ(a.parent_path(), "/run/user/test");
  EXPECT_EQ(a, RunOnceFolder("/home/u/./a"));
  EXPECT_EQ(a, RunOnceFolder("/home/u/a/"));
  EXPECT_NE(a, RunOnceFolder("/home/u/b"));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(RunOnceFolder("/home/u/a").empty());
}

}  // namespace
}  // namespace bv::shell
