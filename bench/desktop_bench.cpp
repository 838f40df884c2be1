// bench-libs: bv_shell
// The desktop program against the least a WebKitGTK program needs, in one run (needs a display:
// dbus-run-session -- xvfb-run -a build/bench/bench_desktop):
//  - cold start to the first page painted, and memory (PSS of the process and every process it
//    started) for one window showing the same page;
//  - window.external round trip from a page (peer: a synchronous request for a bv: file, the same
//    road without the call);
//  - host -> page call (peer: WebKit's own evaluate_javascript).
// Prints figures; not a Google Benchmark program, as the measured things are processes and a
// running main loop.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser/bv_web.h"
#include "shell/main_frm.h"
#include "text/app_path.h"

// posix_spawn passes environ, so the children inherit the display and session bus variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The vector is taken by copy so the caller's order stays as it was. With an even count this gives
// the upper middle value, for example {1,2,3,4} gives 3; empty gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// ---- processes: start, wait for a line, PSS of the tree ----

struct Started {
  // -1 means not started, or already stopped.
  pid_t pid = -1;
  // The read end of a pipe carrying the child's standard output.
  int out = -1;
};

// O_CLOEXEC keeps the parent's pipe ends out of the child, while the dup2 onto STDOUT_FILENO
// survives exec. args[0] is run as a path with no PATH search. The parent closes the write end so
// reads see end of file once the child exits.
Started Spawn(const std::vector<std::string>& argv) {
  Started s;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return s;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (posix_spawn(&s.pid, args[0], &actions, nullptr, args.data(), environ) != 0) s.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  s.out = fds[0];
  return s;
}

// Polls in 100 ms slices until the deadline. Partial lines stay in the buffer until their newline
// arrives, and complete lines without the prefix are dropped. End of file or a read error returns
// false at once.
bool WaitForLine(int fd, const std::string& prefix, int timeoutMs) {
  std::string buffer;
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char chunk[1024];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    for (size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1))
      if (buffer.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// SIGTERM comes first, with up to 100 waits of 50 ms (5 s). If the child was reaped in that time,
// kill(pid, 0) fails and no SIGKILL is sent; otherwise it is killed and waited for.
void Stop(Started& s) {
  if (s.pid <= 0) return;
  kill(s.pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100 && waitpid(s.pid, &status, WNOHANG) != s.pid; ++i)
    usleep(50'000);
  if (kill(s.pid, 0) == 0) {
    kill(s.pid, SIGKILL);
    waitpid(s.pid, &status, 0);
  }
  close(s.out);
  s.pid = -1;
}

// Parents come from /proc/<pid>/stat, read after the last ')' because the command name may itself
// hold spaces or parentheses. A process that vanishes mid-scan gives an empty line and is skipped.
// The breadth-first walk then collects every descendant of root.
std::vector<pid_t> ProcessTree(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    children[parent].push_back(std::stoi(name));
  }
  std::vector<pid_t> tree{root};
  for (size_t i = 0; i < tree.size(); ++i)
    for (pid_t child : children[tree[i]])
      tree.push_back(child);
  return tree;
}

// Sums the kB figures of the Pss lines; atol skips the spaces and stops at " kB". A process
// without a readable file adds 0. For example, 204800 kB gives 200 MiB.
double PssMiB(pid_t root) {
  long kib = 0;
  for (pid_t pid : ProcessTree(root)) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
      if (line.starts_with("Pss:")) kib += std::atol(line.c_str() + 4);
  }
  return kib / 1024.0;
}

// Both vectors grow together, only on a start that printed its ready line.
struct StartFigures {
  std::vector<double> ms;
  std::vector<double> pss;
};

// The clock starts before the spawn, so process creation counts. A start that times out after 60 s
// adds no figures but is still stopped.
void MeasureStart(const std::vector<std::string>& argv, const std::string& readyPrefix,
                  StartFigures& figures) {
  const auto start = Clock::now();
  Started s = Spawn(argv);
  if (s.pid > 0 && WaitForLine(s.out, readyPrefix, 60'000)) {
    figures.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    usleep(500'000);  // let both settle the same way before reading memory
    figures.pss.push_back(PssMiB(s.pid));
  }
  Stop(s);
}

// ---- in-process: page calls and host calls on a running main loop ----

void RunLoopUntil(const bool& done) {
  while (!done)
    g_main_context_iteration(nullptr, TRUE);
}

bv::PageValue Eval(bv::TBvWB& web, const char16_t* body) {
  bool done = false;
  bv::PageValue answer;
  web.RunJavaScript(body, [&](const bv::PageValue& v) {
    answer = v;
    done = true;
  });
  RunLoopUntil(done);
  return answer;
}

// Median over `rounds` of the time of one call, each round timing a batch (the page clock is
// too coarse for one call).
double HostToPage(int rounds, int batch, const std::function<void(std::function<void()>)>& call) {
  std::vector<double> perCall;
  for (int r = 0; r < rounds; ++r) {
    int left = batch;
    bool done = false;
    const auto start = Clock::now();
    std::function<void()> next = [&] {
      if (--left == 0) {
        done = true;
        return;
      }
      call(next);
    };
    call(next);
    RunLoopUntil(done);
    perCall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                      batch);
  }
  return Median(perCall);
}

// data must point to a std::function that is still alive when the evaluation finishes.
void OnEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value) g_object_unref(value);
  (*static_cast<std::function<void()>*>(data))();
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "bench_desktop needs a display: dbus-run-session -- xvfb-run -a " << argv[0]
              << "\n";
    return 1;
  }
  // The first argument gives the number of cold starts per program, 5 by default.
  const int starts = argc > 1 ? std::atoi(argv[1]) : 5;
  const fs::path root =
      fs::temp_directory_path() / ("bv-bench-desktop-" + std::to_string(getpid()));
  const fs::path home = root / "home";
  fs::create_directories(home / "system/view");
  const fs::path page = fs::path(BV_SOURCE_DIR) / "bench/desktop/page.htm";
  fs::copy_file(page, home / "system/view/page.htm");
  fs::copy_file(fs::path(BV_SOURCE_DIR) / "dist/system/view/system.htm",
                home / "system/view/system.htm");
  // tiny.txt is the file the synchronous GET and POST peers below fetch.
  std::ofstream(home / "system/view/tiny.txt") << "1";

  // Cold starts, alternating the two programs.
  StartFigures brivet, peer;
  // Alternating the two programs spreads any change in machine load over both alike. The desktop
  // program reports readiness with its "eval: " line, the peer with "shown".
  for (int i = 0; i < starts; ++i) {
    MeasureStart({BV_BRIVET_PATH, "--home", home.string(), "--page", "bv:/system/view/page.htm",
                  "--eval-on-load", "return 1"},
                 "eval: ", brivet);
    MeasureStart({BV_PEER_PATH, "file://" + page.string()}, "shown", peer);
  }

  // Calls, in this process: a main window showing the same page.
  bv::SetAppPath(bv::Utf8ToText(home.string()));
  bv::shell::MainFrmOptions options;
  options.firstPage = u"bv:/system/view/page.htm";
  bv::shell::TBVMainFrm frame(options);
  bool shown = false;
  frame.OnFirstPageShown = [&](bv::TBvWB&, const bv::UString&) { shown = true; };
  frame.Show();
  // Nothing is measured until the first page has been shown.
  RunLoopUntil(shown);
  bv::TBvWB& web = *frame.LayerWeb();

  // Inside the page: 60 rounds of 50 calls, each round's per-call average, sorted, and rounds[30],
  // the upper middle, returned in milliseconds from performance.now.
  auto pageMedian = [&](const char16_t* call) {
    const bv::UString body = bv::UString(
                                 u"var rounds = [];"
                                 u"for (var r = 0; r < 60; r++) {"
                                 u"  var start = performance.now();"
                                 u"  for (var i = 0; i < 50; i++) ") +
                             call +
                             u";"
                             u"  rounds.push((performance.now() - start) / 50);"
                             u"}"
                             u"rounds.sort(function (a, b) { return a - b; });"
                             u"return rounds[30];";
    return std::stod(bv::TextToUtf8(Eval(web, body.c_str()).AsText()));
  };
  const double externalMs = pageMedian(u"external.timestamp()");
  const double xhrMs = pageMedian(
      u"(function () { var x = new XMLHttpRequest();"
      u" x.open('GET', 'bv:/system/view/tiny.txt', false); x.send(); })()");
  const double postMs = pageMedian(
      u"(function () { var x = new XMLHttpRequest();"
      u" x.open('POST', 'bv:/system/view/tiny.txt', false); x.send('[\"timestamp\"]'); })()");

  // Each completion callback starts the next call, so the 50 calls of a batch never overlap.
  const double callMs = HostToPage(60, 50, [&](std::function<void()> next) {
    web.CallPageFunction(u"echo", {u"x"}, [next](const bv::PageValue&) { next(); });
  });
  std::function<void()>* nextRaw = nullptr;
  const double rawMs = HostToPage(60, 50, [&](std::function<void()> next) {
    // evaluate_javascript takes only a raw pointer as user data, so the continuation is kept in a
    // static that outlives this lambda.
    static std::function<void()> keep;
    keep = std::move(next);
    nextRaw = &keep;
    webkit_web_view_evaluate_javascript(web.View(), "echo('x')", -1, nullptr, nullptr, nullptr,
                                        OnEvaluated, nextRaw);
  });

  // The ratio is ours over theirs, so below 1 means the desktop program was faster: 120 ms against
  // 80 ms prints 1.50. A zero peer figure prints 0.
  auto line = [](const char* what, double ours, double theirs, const char* unit) {
    std::printf("%-34s brivet %8.3f %s   peer %8.3f %s   ratio %.2f\n", what, ours, unit, theirs,
                unit, theirs > 0 ? ours / theirs : 0.0);
  };
  // The counts can be lower than requested, since failed starts add nothing.
  std::printf("runs: %zu brivet starts, %zu peer starts (median shown)\n", brivet.ms.size(),
              peer.ms.size());
  line("cold start to first page painted", Median(brivet.ms), Median(peer.ms), "ms");
  line("PSS of all processes, one window", Median(brivet.pss), Median(peer.pss), "MiB");
  line("window.external round trip", externalMs, xhrMs, "ms");
  line("window.external vs POST of a file", externalMs, postMs, "ms");
  line("host -> page call", callMs, rawMs, "ms");
  double load[3] = {0, 0, 0};
  // The one-minute load average shows whether the machine was busy while the figures were taken.
  if (getloadavg(load, 3) > 0) std::printf("load average during the run: %.2f\n", load[0]);
  // The flush is needed because _Exit below does not flush stdio buffers.
  std::fflush(stdout);
  fs::remove_all(root);
  // _Exit ends the process without running destructors or atexit handlers, so the frame and its
  // web view are not torn down.
  std::_Exit(0);
}
