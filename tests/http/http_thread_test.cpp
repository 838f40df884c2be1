// The thread base of runners: its own thread, a fresh client per NewHttp, and StopHttp from
// another thread ending a transfer in progress.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "http/http_thread.h"
#include "http/test_server.h"

namespace bv {
namespace {

// Execute records the thread it runs on, then fetches the URL into result.
class FetchingRunner : public THttpThread {
 public:
  explicit FetchingRunner(UString url) : url_(std::move(url)) {}
  UString result = u"unset";
  std::thread::id ranOn;

 protected:
  void Execute() override {
    ranOn = std::this_thread::get_id();
    Request(url_, u"", result);
  }

 private:
  UString url_;
};

TEST(HttpThread, RunsOnItsOwnThreadAndStopsFromAnother) {
  testing::TestServer server;
  FetchingRunner runner(server.UrlText("/stall?ms=5000"));
  // Start runs Execute on a new thread. StopHttp from this thread ends the stalled transfer, and
  // WaitFor waits until the runner is done.
  runner.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  runner.StopHttp();
  runner.WaitFor();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_NE(runner.ranOn, std::this_thread::get_id());
  EXPECT_EQ(runner.result, u"");
  EXPECT_TRUE(runner.Terminated());
}

TEST(HttpThread, NewHttpDropsCookiesAndHeaders) {
  testing::TestServer server;
  THttpThread thread;
  thread.Http().Request.SetCustomHeader(u"X-A", u"1");
  UString result;
  thread.Request(server.UrlText("/redirect?to=/cookies&cookie=s%3D1"), u"", result);
  EXPECT_EQ(result, u"s=1");
  THttpGet* before = &thread.Http();
  // NewHttp replaces the client object, so the custom headers and the cookie set by the redirect
  // are both gone, and /cookies echoes nothing.
  thread.NewHttp();
  EXPECT_NE(&thread.Http(), before);
  EXPECT_TRUE(thread.Http().Request.CustomHeaders.empty());
  thread.Request(server.UrlText("/cookies"), u"", result);
  EXPECT_EQ(result, u"");
}

}  // namespace
}  // namespace bv
