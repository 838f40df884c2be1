/*
 * Tests the hub's message helpers. DuplicateGuard drops a text repeated within three seconds of
 * its last run. Captions cut titles longer than forty characters. App names become lower-case
 * block names with underscores. CRLF messages split into lines, and reads past the end give empty
 * text. Start data survives an encoding that has no line breaks.
 */
#include "shell/hub_messages.h"

#include <gtest/gtest.h>

namespace bv::shell {
namespace {

// run() runs at 100; 101 and 103 are dropped because they are no more than three after it; 104
// runs again. A different text resets the guard, and an empty text is guarded like any other.
TEST(HubMessages, DuplicateGuardRunsARepeatOnceWithinThreeSeconds) {
  DuplicateGuard guard;
  struct Step {
    const char16_t* text;
    int64_t now;
    bool dropped;
  } steps[] = {
      {u"run()", 100, false},   {u"run()", 101, true},
      {u"run()", 103, true},    {u"run()", 104, false},  // more than 3 s after it last ran
      {u"other()", 104, false}, {u"run()", 104, false},  // a different text in between
      {u"", 200, false},        {u"", 200, true},
  };
  for (const Step& s : steps)
    EXPECT_EQ(guard.Drop(s.text, s.now), s.dropped) << TextToUtf8(s.text) << " at " << s.now;
}

TEST(HubMessages, CaptionCutsLongTitles) {
  EXPECT_EQ(WindowCaption(u"", u"1.0"), u"Brivet 1.0");
  EXPECT_EQ(WindowCaption(u"Books", u"1.0"), u"Books - Brivet 1.0");
  const UString forty(40, u'x');
  EXPECT_EQ(WindowCaption(forty, u"1.0"), forty + u" - Brivet 1.0");
  EXPECT_EQ(WindowCaption(forty + u"y", u"1.0"), forty + u"... - Brivet 1.0");
}

TEST(HubMessages, NamesLinesAndStartData) {
  EXPECT_EQ(AppBlockName(u"My App-2"), u"my_app_2");
  EXPECT_EQ(AppBlockName(u"小说 X"), u"小说_x");
  const auto lines = MessageLines(u"novel\r\nD:\\a.cfg\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], u"D:\\a.cfg");
  EXPECT_EQ(LineAt(lines, 2), u"");
  EXPECT_EQ(LineAt(lines, 7), u"");
  const UString script = u"alert('书\r\n')";
  EXPECT_EQ(EncodeStartData(u"ab"), u"YWI=");
  EXPECT_EQ(DecodeStartData(EncodeStartData(script)), script);
  EXPECT_EQ(EncodeStartData(script).find(u'\n'), UString::npos);
}

}  // namespace
}  // namespace bv::shell
