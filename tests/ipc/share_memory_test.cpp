// Message blocks between real processes: the peer is tests/ipc/ipc_peer.
#include "ipc/share_memory_manage.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ipc/burst_text.h"
#include "ipc/peer_process.h"
#include "ipc/shared_region.h"

namespace bv::ipc {
namespace {

using testing::PeerProcess;
using testing::RunLoopUntil;

// Names unique to this test run, so parallel runs of the suite never meet.
std::string Unique(const std::string& base) {
  // With pid 4321 and base "echo" this gives "t4321-echo". The lowercase leading t lets a test
  // rebuild the name in another case by replacing just the first character.
  return "t" + std::to_string(::getpid()) + "-" + base;
}

class ShareMemory : public ::testing::Test {
 protected:
  void SetUp() override { InstallUi(&loop_); }
  void TearDown() override { InstallUi(nullptr); }

  // Uses the shared helper's default ten-second limit, while loop_ delivers messages to manage_'s
  // callback.
  bool WaitFor(const std::function<bool()>& done) { return RunLoopUntil(loop_, done); }

  HeadlessUiLoop loop_;
  std::vector<ShareMessage> received_;
  // It is declared after received_, so the vector the callback fills is built before the manager
  // and destroyed after it.
  TShareMemoryManage manage_{
      [this](TGlobalShareMemory&, const ShareMessage& message) { received_.push_back(message); }};
};

TEST_F(ShareMemory, TwoProcessesExchangeBothWaysAndTheSenderHearsNothingOfItsOwn) {
  const std::string name = Unique("echo");
  PeerProcess peer({"serve", name});
  ASSERT_TRUE(WaitFor([&] { return peer.Printed("ready"); }));
  // Any letter case names the same block.
  TGlobalShareMemory* block = manage_.OpenOrCreate(Utf8ToText("T" + name.substr(1)));
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(block->created());

  manage_.Send(block->name(), u"echo", u"\u4F60\u597D hello");
  ASSERT_TRUE(WaitFor([&] { return !received_.empty(); }));
  EXPECT_EQ(received_[0].command, u"reply");
  EXPECT_EQ(received_[0].text, u"\u4F60\u597D hello");
  // The reply carries the sender's process id, which must be the child this test spawned.
  EXPECT_EQ(received_[0].pid, static_cast<uint32_t>(peer.pid()));
  // The peer prints the text's length in UTF-16 units: two ideographs, a space and "hello" make 8.
  ASSERT_TRUE(WaitFor([&] { return peer.Printed("got " + name + " echo 8"); }));

  // A message to a name this process has not opened goes nowhere.
  manage_.Send(u"nobody-opened-this", u"echo", u"x");
  manage_.Send(block->name(), u"note", u"second");
  ASSERT_TRUE(WaitFor([&] { return peer.Printed("got " + name + " note second"); }));
  // A predicate that is never true turns this into a plain 100 ms wait, so any stray message can
  // arrive before the count.
  RunLoopUntil(
      loop_, [] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(received_.size(), 1u);  // neither of our own announcements came back

  manage_.Send(block->name(), u"quit", u"");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(ShareMemory, SendAllWritesEveryBlockAndAbove20AnnouncesFromOneThread) {
  std::vector<std::string> arguments{"serve"};
  // Twenty-one blocks, one above the 20 in the test's name.
  for (int i = 0; i < 21; ++i)
    arguments.push_back(Unique("all" + std::to_string(i)));
  PeerProcess peer(arguments);
  ASSERT_TRUE(WaitFor([&] { return peer.Printed("ready"); }));
  for (size_t i = 1; i < arguments.size(); ++i)
    ASSERT_NE(manage_.OpenOrCreate(Utf8ToText(arguments[i])), nullptr);

  // Collects distinct lines containing " hello TEXT ". The peer puts the block name in each line,
  // so the size is the number of blocks that delivered TEXT.
  const auto gotCount = [&](const std::string& text) {
    std::set<std::string> names;
    for (const auto& line : peer.Lines())
      if (line.find(" hello " + text + " ") != std::string::npos) names.insert(line);
    return names.size();
  };
  manage_.SendAll(u"hello", u"one");
  ASSERT_TRUE(WaitFor([&] { return gotCount("one") == 21; }));
  // AnnouncingThreads is cumulative: here one thread announced to all 21 blocks.
  EXPECT_EQ(manage_.AnnouncingThreads(), 1u);

  // arguments[21] is the last block name. Closing it leaves exactly 20, where each block gets a
  // thread of its own.
  manage_.CloseBlock(Utf8ToText(arguments[21]));
  manage_.SendAll(u"hello", u"two");
  ASSERT_TRUE(WaitFor([&] { return gotCount("two") == 20; }));
  EXPECT_EQ(manage_.AnnouncingThreads(), 21u);  // 20 more: one per block
  // The peer only prints hello messages, and the sender hears none of its own.
  EXPECT_TRUE(received_.empty());
  // Any one block carries quit, since the peer's one loop handles all of them.
  manage_.Send(Utf8ToText(arguments[1]), u"quit", u"");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(ShareMemory, ABurstArrivesInOrderUntornAndEndsWithItsLastMessage) {
  const std::string name = Unique("burst");
  PeerProcess peer({"serve", name});
  ASSERT_TRUE(WaitFor([&] { return peer.Printed("ready"); }));
  TGlobalShareMemory* block = manage_.OpenOrCreate(Utf8ToText(name));
  ASSERT_NE(block, nullptr);
  // All 1000 are sent without waiting, so the peer may see only some. Each one it sees must parse
  // and must come later than the one before.
  for (int i = 0; i < 1000; ++i)
    manage_.Send(Utf8ToText(name), u"burst", testing::BurstText(i));
  // Waiting for index 999 requires the final message to arrive even if earlier ones were missed.
  ASSERT_TRUE(WaitFor([&] { return peer.Printed("burst 999"); }));

  int last = -1;
  size_t seen = 0;
  for (const auto& line : peer.Lines()) {
    if (line.rfind("burst ", 0) != 0) continue;
    // substr(6) skips "burst ". The peer prints -1 for a text BurstIndex rejects, which the next
    // line reports as torn.
    const int index = std::stoi(line.substr(6));
    ASSERT_GE(index, 0) << "a torn message";
    // The check is strictly greater, so a message seen twice also fails.
    EXPECT_GT(index, last) << "out of order";
    last = index;
    ++seen;
  }
  EXPECT_EQ(last, 999);
  EXPECT_GE(seen, 1u);
  EXPECT_TRUE(received_.empty());
  manage_.Send(Utf8ToText(name), u"quit", u"");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(ShareMemory, ABlockOfACrashedProcessIsGoneAndReusable) {
  const std::string name = Unique("crash");
  const UString wide = Utf8ToText(name);
  // No block exists before the peer starts, since the name includes this run's pid.
  EXPECT_FALSE(TShareMemoryManage::BlockExists(wide));
  {
    PeerProcess peer({"hold", name});
    ASSERT_TRUE(WaitFor([&] { return peer.Printed("ready"); }));
    // created=1 shows the holder made the block itself.
    EXPECT_EQ(peer.LineStarting("ready"), "ready created=1");
    EXPECT_TRUE(TShareMemoryManage::BlockExists(wide));
    peer.Kill(SIGKILL);
    // Waiting here reaps the killed peer before the scope ends and before the block is checked.
    peer.Wait();
  }
  // The holder died without closing the block, yet the block is gone and cannot be opened, so
  // OpenOrCreate must create it anew.
  EXPECT_FALSE(TShareMemoryManage::BlockExists(wide));
  TGlobalShareMemory opener;
  EXPECT_FALSE(opener.OpenBlock(wide));
  TGlobalShareMemory* block = manage_.OpenOrCreate(wide);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->created());

  // A writer killed in the middle of its messages leaves no lock held and no torn text.
  PeerProcess spammer({"spam", name});
  ASSERT_TRUE(WaitFor([&] { return spammer.Printed("ready"); }));
  ::usleep(20000);
  spammer.Kill(SIGKILL);
  spammer.Wait();
  ShareMessage message;
  // The message left may be an empty text or a whole burst text, never a mix of two.
  ASSERT_TRUE(block->ReadMessage(message));
  EXPECT_TRUE(message.text.empty() || testing::BurstIndex(message.text) >= 0);
  // A write and a read after the crash succeed, so the dead writer left no lock that blocks this
  // process.
  ASSERT_TRUE(block->WriteMessage(u"after", u"crash"));
  ASSERT_TRUE(block->ReadMessage(message));
  EXPECT_EQ(message.text, u"crash");
}

// How often the process's threads have been switched out: every wake-up of a sleeping thread
// counts, so a loop that polls shows here even when it uses little CPU time.
long ContextSwitches(pid_t pid) {
  // Each thread has a directory under /proc/PID/task. The substring search matches both the
  // voluntary and the nonvoluntary counters in each status file, and both are added.
  long total = 0;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(task.path() / "status");
    std::string line;
    while (std::getline(in, line))
      if (line.find("ctxt_switches:") != std::string::npos)
        total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

TEST_F(ShareMemory, AnIdleListenerUsesNoCpu) {
  const std::string name = Unique("idle");
  PeerProcess peer({"serve", name});
  ASSERT_TRUE(WaitFor([&] { return peer.Printed("ready"); }));
  // Measured after ready, so start-up switches are not counted.
  const long before = ContextSwitches(peer.pid());
  ::usleep(1500 * 1000);
  // The peer's loop looks at its tasks once a second; a listener polling every millisecond
  // would add about 1500.
  EXPECT_LE(ContextSwitches(peer.pid()) - before, 20);
  // The block is opened only after the measurement, so sending cannot disturb it.
  ASSERT_NE(manage_.OpenOrCreate(Utf8ToText(name)), nullptr);
  manage_.Send(Utf8ToText(name), u"quit", u"");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(ShareMemory, BlocksArePerUserAndOwnerOnlyAndGoWithTheirLastHolder) {
  const std::string name = Unique("Perm");
  const std::string system = SharedRegion::SystemName(Utf8ToText(name));
  // The effective user id sits between dashes in the system name, so blocks of different users get
  // different names.
  EXPECT_NE(system.find("-" + std::to_string(::geteuid()) + "-"), std::string::npos);
  // Unique("Perm") and Unique("pERM") give one system name, because case is ignored.
  EXPECT_EQ(system, SharedRegion::SystemName(Utf8ToText(Unique("pERM"))));
  EXPECT_EQ(SharedRegion::SystemName(u"a/b"), SharedRegion::SystemName(u"A/B"));
  // No slash follows the first character, so a slash inside the given name does not survive as a
  // slash.
  EXPECT_EQ(SharedRegion::SystemName(u"a/b").find('/', 1), std::string::npos);

  ASSERT_NE(manage_.OpenOrCreate(Utf8ToText(name)), nullptr);
  struct stat st {};
  // The object is checked under /dev/shm, where Linux shows POSIX shared memory. Mode 0600 is read
  // and write for the owner only.
  ASSERT_EQ(::stat(("/dev/shm" + system).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(TShareMemoryManage::BlockExists(Utf8ToText(name)));
  // Closing the only holder removes the object: BlockExists turns false and stat fails.
  manage_.CloseBlock(Utf8ToText(name));
  EXPECT_FALSE(TShareMemoryManage::BlockExists(Utf8ToText(name)));
  EXPECT_NE(::stat(("/dev/shm" + system).c_str(), &st), 0);
}

}  // namespace
}  // namespace bv::ipc
