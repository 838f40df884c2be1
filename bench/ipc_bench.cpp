// bench-libs: bv_ipc
// Wake-up latency between two processes: a message block sent to an echoing child process and
// its answer back, each handled on the receiver's user-interface loop, beside the same round trip
// over a pair of pipes (the kernel's floor for waking another process) in the same run. The
// median and 99th percentile of the round trip are counters; one way is about half of it.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ipc/share_memory_manage.h"
#include "platform/ui_thread.h"

namespace {

using namespace bv;
using namespace bv::ipc;
using Clock = std::chrono::steady_clock;

UString BlockName() {
  return AsciiToText("bench-ipc-" + std::to_string(::getpid()));
}

UString g_name;
pid_t g_blockChild = -1, g_pipeChild = -1;
int g_toPipeChild = -1, g_fromPipeChild = -1;

// The child: answers every "ping" with "pong" on the same block, ends on "quit".
[[noreturn]] void BlockEcho(int ready) {
  HeadlessUiLoop loop;
  InstallUi(&loop);
  bool quit = false;
  TShareMemoryManage manage;
  manage.OnRecive = [&](TGlobalShareMemory& block, const ShareMessage& message) {
    if (message.command == u"quit")
      quit = true;
    else
      manage.Send(block.name(), u"pong", message.text);
  };
  manage.OpenOrCreate(g_name);
  (void)!::write(ready, "r", 1);
  loop.RunUntil([&] { return quit; }, 1000);
  _exit(0);
}

[[noreturn]] void PipeEcho(int in, int out) {
  char byte;
  while (::read(in, &byte, 1) == 1 && byte != 'q')
    (void)!::write(out, &byte, 1);
  _exit(0);
}

void Report(benchmark::State& state, std::vector<double>& roundTrips) {
  std::sort(roundTrips.begin(), roundTrips.end());
  state.counters["median_us"] = roundTrips[roundTrips.size() / 2];
  state.counters["p99_us"] = roundTrips[roundTrips.size() * 99 / 100];
  state.counters["one_way_median_us"] = roundTrips[roundTrips.size() / 2] / 2;
}

void BM_BlockRoundTrip(benchmark::State& state) {
  HeadlessUiLoop loop;
  InstallUi(&loop);
  int answers = 0;
  TShareMemoryManage manage([&](TGlobalShareMemory&, const ShareMessage& message) {
    if (message.command == u"pong") ++answers;
  });
  manage.OpenOrCreate(g_name);
  std::vector<double> roundTrips;
  for (auto _ : state) {
    const int before = answers;
    const auto start = Clock::now();
    manage.Send(g_name, u"ping", u"payload");
    loop.RunUntil([&] { return answers != before; }, 1000);
    roundTrips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Report(state, roundTrips);
  InstallUi(nullptr);
}
BENCHMARK(BM_BlockRoundTrip)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_PipeRoundTrip(benchmark::State& state) {
  std::vector<double> roundTrips;
  for (auto _ : state) {
    char byte = 'p';
    const auto start = Clock::now();
    (void)!::write(g_toPipeChild, &byte, 1);
    (void)!::read(g_fromPipeChild, &byte, 1);
    roundTrips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Report(state, roundTrips);
}
BENCHMARK(BM_PipeRoundTrip)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  g_name = BlockName();
  // The children start before any thread exists in this process.
  int ready[2];
  if (::pipe(ready) != 0) return 1;
  g_blockChild = ::fork();
  if (g_blockChild == 0) BlockEcho(ready[1]);
  char byte;
  if (::read(ready[0], &byte, 1) != 1) return 1;
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) return 1;
  g_pipeChild = ::fork();
  if (g_pipeChild == 0) PipeEcho(down[0], up[1]);
  g_toPipeChild = down[1];
  g_fromPipeChild = up[0];

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  {
    TShareMemoryManage manage;
    manage.OpenOrCreate(g_name);
    manage.Send(g_name, u"quit", u"");
    ::waitpid(g_blockChild, nullptr, 0);
  }
  (void)!::write(g_toPipeChild, "q", 1);
  ::waitpid(g_pipeChild, nullptr, 0);
  return 0;
}
