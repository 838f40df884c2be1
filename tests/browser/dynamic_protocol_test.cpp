/*
 * Checks TDynamicProtocol::Serve for the bv scheme. The fixture records every OnAccept call and
 * returns a settable content string from OnContent. The tests cover addresses declined before any
 * callback, the unescaping of blanks, empty versus delivered content, MIME types from the path's
 * extension, and a protocol name that can change only while inactive.
 */
#include "browser/dynamic_protocol.h"

#include <gtest/gtest.h>

namespace bv {
namespace {

using Kind = TDynamicProtocol::Answer::Kind;

struct ProtocolFixture : ::testing::Test {
  TDynamicProtocol protocol;
  std::vector<UString> accepted;
  std::string content = "<html>";
  bool accept = true;

  void SetUp() override {
    protocol.OnAccept = [this](UString& url, bool& ok) {
      accepted.push_back(url);
      // The fixture's accept flag lets a case make OnAccept refuse the address.
      ok = accept;
    };
    protocol.OnContent = [this](const UString&, std::string& bytes) { bytes = content; };
    protocol.SetActive(true, nullptr);
  }
};

TEST_F(ProtocolFixture, DeclinesBeforeAnyCallback) {
  // None of these may reach OnAccept; the check after the loop confirms the recorded list is still
  // empty.
  for (const char* uri : {"about:blank", "bv:/x?u=file:///etc", "bv:/res://a", "about:bv"})
    EXPECT_EQ(protocol.Serve(uri).kind, Kind::kDeclined) << uri;
  EXPECT_TRUE(accepted.empty());
  // Case-sensitive, as the checks are.
  EXPECT_EQ(protocol.Serve("bv:/x?FILE://y").kind, Kind::kData);
}

TEST_F(ProtocolFixture, OnlyBlanksAreUnescapedForTheCallbacks) {
  protocol.Serve("bv:/view/my%20page%2Ehtm");
  ASSERT_EQ(accepted.size(), 1u);
  // %20 becomes a space, while %2E stays encoded.
  EXPECT_EQ(accepted[0], u"bv:/view/my page%2Ehtm");
}

TEST_F(ProtocolFixture, ContentIsDeliveredWholeOrFailsWhenEmpty) {
  const struct {
    bool accept;
    std::string content;
    Kind kind;
  } cases[] = {
      {false, "<html>", Kind::kDeclined}, {true, "", Kind::kNotAvailable},
      {true, "a", Kind::kData},  // short contents are never left half announced
      {true, "abcd", Kind::kData},        {true, std::string(100000, 'x'), Kind::kData},
  };
  for (const auto& c : cases) {
    accept = c.accept;
    content = c.content;
    const auto answer = protocol.Serve("bv:/a.htm");
    EXPECT_EQ(answer.kind, c.kind) << c.content.size();
    if (c.kind == Kind::kData) {
      EXPECT_EQ(answer.bytes, c.content);
    }
  }
}

TEST_F(ProtocolFixture, MimeTypeComesFromThePathsExtension) {
  // The query and the fragment are ignored, and the extension is matched regardless of case.
  EXPECT_EQ(protocol.Serve("bv:/a/b.HTM?x=1.png#y.css").mimeType, "text/html");
  EXPECT_EQ(protocol.Serve("bv:/a/pic.png").mimeType, "image/png");
  EXPECT_EQ(protocol.Serve("bv:/a.d/readme").mimeType, "");
}

TEST_F(ProtocolFixture, InactiveDeclinesAndNameChangesOnlyWhileInactive) {
  protocol.SetProtocolName(u"other");
  // The protocol is still active from SetUp, so the rename is ignored.
  EXPECT_EQ(protocol.ProtocolName(), u"bv");
  protocol.SetActive(false, nullptr);
  EXPECT_EQ(protocol.Serve("bv:/a.htm").kind, Kind::kDeclined);
  protocol.SetProtocolName(u"other");
  EXPECT_EQ(protocol.ProtocolName(), u"other");
}

}  // namespace
}  // namespace bv
