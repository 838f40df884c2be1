// Looking at and driving the virtual display from a test: shell commands, the program's windows
// and their places, and the pointer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bv::testing {

// Runs a shell command line; its standard output.
inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
      out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

// The output of a command that answers one value, without its line end.
inline std::string CaptureTrimmed(const std::string& command) {
  std::string out = Capture(command);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

// Runs a shell command line that must succeed.
inline void Shell(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Polls `done` until it holds or `time` has passed; whether it held.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::seconds time = std::chrono::seconds(20)) {
  for (auto until = std::chrono::steady_clock::now() + time;
       std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    if (done()) return true;
  return false;
}

// The X windows of the program that are mapped now.
inline std::vector<std::string> VisibleWindows() {
  std::istringstream ids(Capture("xdotool search --onlyvisible --name '^Brivet' 2>/dev/null"));
  std::vector<std::string> windows;
  for (std::string id; ids >> id;)
    windows.push_back(id);
  return windows;
}

// Polls until `count` windows of the program are mapped.
inline bool WaitForVisible(size_t count) {
  return WaitFor([count] { return VisibleWindows().size() == count; }, std::chrono::seconds(30));
}

// The first mapped window of the program; "" for none.
inline std::string WindowId() {
  const std::vector<std::string> windows = VisibleWindows();
  return windows.empty() ? "" : windows.front();
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a window is on the screen, as the window manager placed it.
inline Geometry WindowGeometry(const std::string& id) {
  std::istringstream out(Capture("xdotool getwindowgeometry --shell " + id));
  Geometry g;
  for (std::string line; std::getline(out, line);) {
    const auto value = [&](const char* key) { return std::stoi(line.substr(std::strlen(key))); };
    if (line.starts_with("X=")) g.x = value("X=");
    if (line.starts_with("Y=")) g.y = value("Y=");
    if (line.starts_with("WIDTH=")) g.width = value("WIDTH=");
    if (line.starts_with("HEIGHT=")) g.height = value("HEIGHT=");
  }
  return g;
}

// Presses at (x, y), moves by (dx, dy) in two steps and lets go: a drag the program sees as one.
inline void DragBy(int x, int y, int dx, int dy) {
  using std::chrono::milliseconds;
  Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
  std::this_thread::sleep_for(milliseconds(300));
  Shell("xdotool mousemove " + std::to_string(x + dx / 4) + " " + std::to_string(y + dy / 4));
  std::this_thread::sleep_for(milliseconds(200));
  Shell("xdotool mousemove " + std::to_string(x + dx) + " " + std::to_string(y + dy));
  std::this_thread::sleep_for(milliseconds(300));
  Shell("xdotool mouseup 1");
  std::this_thread::sleep_for(milliseconds(500));
}

}  // namespace bv::testing
