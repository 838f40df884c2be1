/*
 * Tests InstanceSocket: the first Claim of a name listens on a Unix socket in a private folder,
 * and a later Claim of that name sends its text to the holder and reports kHandedOver. Each test
 * works in a fresh folder under the system temp directory, named after the process id and removed
 * afterwards. HandOver runs the second Claim on another thread, since that Claim waits for the
 * holder to accept.
 */
#include "platform/instance_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = InstanceSocket::Outcome;

class InstanceSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("bv-instance-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // folder_ is left uncreated here; the first test finds it with mode 0700 once Claim has run.
    folder_ = (root_ / "run").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  // What the holder receives while `second` claims the name in another thread.
  static std::optional<std::string> HandOver(InstanceSocket& holder, InstanceSocket& second,
                                             const std::string& text, Outcome& outcome) {
    // The second Claim runs asynchronously while this thread polls the holder's listening
    // descriptor for up to 5 seconds and accepts the text.
    auto claim = std::async(std::launch::async, [&] { return second.Claim(text); });
    std::optional<std::string> received;
    pollfd p{holder.ListenFd(), POLLIN, 0};
    if (poll(&p, 1, 5000) > 0) received = holder.AcceptHandOver();
    // If poll times out, received stays empty, and get() still waits for the second Claim's own
    // outcome.
    outcome = claim.get();
    return received;
  }

  fs::path root_;
  std::string folder_;
};

TEST_F(InstanceSocketTest, SecondClaimHandsItsTextToTheFirstUntilTheFirstEnds) {
  auto first = std::make_unique<InstanceSocket>(folder_, "run_novel");
  ASSERT_EQ(first->Claim(""), Outcome::kFirst);
  struct stat st {};
  // lstat checks the path itself, so it must be the socket, with mode 0600, inside a folder of
  // mode 0700.
  ASSERT_EQ(lstat(first->SocketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  InstanceSocket second(folder_, "run_novel");
  Outcome outcome{};
  EXPECT_EQ(HandOver(*first, second, "||a:b c", outcome), "||a:b c");
  EXPECT_EQ(outcome, Outcome::kHandedOver);
  // Having handed over, the second instance holds no listening descriptor.
  EXPECT_EQ(second.ListenFd(), -1);

  // Another name is its own instance.
  InstanceSocket other(folder_, "run_Novel");
  EXPECT_EQ(other.Claim(""), Outcome::kFirst);

  // Destroying the first instance frees the name, so a new instance is first again.
  first.reset();
  InstanceSocket next(folder_, "run_novel");
  EXPECT_EQ(next.Claim(""), Outcome::kFirst);
}

TEST_F(InstanceSocketTest, SocketLeftByADeadHolderIsReplaced) {
  {
    // What a holder killed before it could clean up leaves behind: a socket nobody listens on.
    InstanceSocket dead(folder_, "run_y");
    ASSERT_EQ(dead.Claim(""), Outcome::kFirst);
    // Renaming hides the socket from the destructor; moving it back leaves a socket file nobody
    // listens on, which the next Claim must replace to become first.
    fs::rename(dead.SocketPath(), dead.SocketPath() + ".kept");
  }
  fs::rename(folder_ + "/run_y.sock.kept", folder_ + "/run_y.sock");
  InstanceSocket first(folder_, "run_y");
  ASSERT_EQ(first.Claim(""), Outcome::kFirst);
  InstanceSocket second(folder_, "run_y");
  Outcome outcome{};
  EXPECT_EQ(HandOver(first, second, "again", outcome), "again");
  EXPECT_EQ(outcome, Outcome::kHandedOver);
}

TEST_F(InstanceSocketTest, NoPrivateFolderOrNoAnswerMeansRunningAlone) {
  fs::create_directories(folder_);
  // Read and search rights for others make the folder not private, so Claim gives kUnavailable and
  // creates no socket; an empty folder path does the same.
  fs::permissions(folder_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  InstanceSocket open(folder_, "run_a");
  EXPECT_EQ(open.Claim(""), Outcome::kUnavailable);
  EXPECT_FALSE(fs::exists(open.SocketPath()));
  EXPECT_EQ(InstanceSocket("", "run_a").Claim(""), Outcome::kUnavailable);

  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
  // A holder that never takes the hand-over: the second start gives up after a bounded wait.
  InstanceSocket silent(folder_, "run_a");
  ASSERT_EQ(silent.Claim(""), Outcome::kFirst);
  const auto start = std::chrono::steady_clock::now();
  // silent never calls AcceptHandOver, so this Claim must give up with kUnavailable within 10
  // seconds.
  EXPECT_EQ(InstanceSocket(folder_, "run_a").Claim("text"), Outcome::kUnavailable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(InstanceSocketTest, LongNamesStillFitASocketAddress) {
  // A 304-character name still yields a path that fits sun_path, and a name one character longer
  // gets a different path, so long names stay distinct.
  const std::string longName = "run_" + std::string(300, 'n');
  InstanceSocket first(folder_, longName);
  ASSERT_EQ(first.Claim(""), Outcome::kFirst);
  EXPECT_LT(first.SocketPath().size(), sizeof(sockaddr_un::sun_path));
  InstanceSocket other(folder_, longName + "m");
  EXPECT_NE(other.SocketPath(), first.SocketPath());
  InstanceSocket second(folder_, longName);
  Outcome outcome{};
  EXPECT_EQ(HandOver(first, second, "x", outcome), "x");
  EXPECT_EQ(outcome, Outcome::kHandedOver);
}

}  // namespace
}  // namespace bv
