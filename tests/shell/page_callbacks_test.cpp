// Host event handlers that pages register.
#include "shell/page_callbacks.h"

#include <gtest/gtest.h>

namespace bv::shell {
namespace {

// Each event keeps one handler stored as "browser/function", and a later call replaces it.
// onDoSkinChange instead keeps one entry per browser joined by "||". Event and browser names match
// ignoring case.
TEST(AutoCallBack, OneHandlerPerEventButOnePerBrowserForThemeChanges) {
  std::map<UString, UString> callbacks;
  AutoCallBack(callbacks, u"main", u"onClose", u"a", true);
  AutoCallBack(callbacks, u"side", u"onClose", u"b", true);
  EXPECT_EQ(callbacks[u"onClose"], u"side/b");

  AutoCallBack(callbacks, u"main", u"onDoSkinChange", u"s1", true);
  AutoCallBack(callbacks, u"side", u"onDoSkinChange", u"s2", true);
  // "MAIN" replaces main's entry and moves to the end, so s1 is gone and the result is
  // "side/s2||MAIN/s3".
  AutoCallBack(callbacks, u"MAIN", u"ondoskinchange", u"s3", true);
  EXPECT_EQ(callbacks[u"onDoSkinChange"], u"side/s2||MAIN/s3");

  // Passing false deletes the event whatever its case, leaving only the theme entry.
  AutoCallBack(callbacks, u"main", u"ONCLOSE", u"f", false);
  EXPECT_FALSE(callbacks.contains(u"onClose"));
  EXPECT_EQ(callbacks.size(), 1u);
}

}  // namespace
}  // namespace bv::shell
