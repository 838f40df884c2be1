#include "ipc/block_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/codepage.h"

namespace bv::ipc {
namespace {

TEST(BlockLayout, FieldsSitAtTheirOffsets) {
  std::vector<unsigned char> block(kBlockSize, 0xEE);
  WriteBlock(block.data(), {0x01020304, u"hello", u"A\u4E2D"});
  EXPECT_EQ(block[0], 0x04);
  EXPECT_EQ(block[3], 0x01);
  EXPECT_EQ(block[4], 5);
  EXPECT_EQ(std::string(block.begin() + 5, block.begin() + 10), "hello");
  const std::vector<unsigned char> text(block.begin() + 56, block.begin() + 62);
  EXPECT_EQ(text, (std::vector<unsigned char>{'A', 0, 0x2D, 0x4E, 0, 0}));
  const BlockMessage back = ReadBlock(block.data());
  EXPECT_EQ(back.pid, 0x01020304u);
  EXPECT_EQ(back.command, u"hello");
  EXPECT_EQ(back.text, u"A\u4E2D");
}

TEST(BlockLayout, LongCommandsAndTextsAreCut) {
  SetSystemCodePage(936);
  struct Case {
    UString command;
    size_t bytes;
  } cases[] = {
      {UString(60, u'x'), 50},
      {UString(50, u'x'), 50},
      // 25 double-byte characters fill 50 bytes; one more ASCII letter in front leaves no room
      // for the last one, which is dropped whole rather than cut in half.
      {u"x" + UString(25, u'\u4E2D'), 49},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommandBytes(c.command).size(), c.bytes);

  std::vector<unsigned char> block(kBlockSize, 0xEE);
  WriteBlock(block.data(), {1, u"c", UString(6000, u'y')});
  EXPECT_EQ(ReadBlock(block.data()).text, UString(5121, u'y'));
  EXPECT_EQ(block[kBlockSize - 2], 0);  // the terminating zero is the block's last unit
  EXPECT_EQ(block[kBlockSize - 1], 0);

  // A surrogate pair straddling the limit is left out whole.
  UString text(5120, u'y');
  text += u"\U0001F600";
  EXPECT_EQ(FittingText(text).size(), 5120u);
}

}  // namespace
}  // namespace bv::ipc
