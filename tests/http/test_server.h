// A real HTTP server on 127.0.0.1 (ephemeral port) for the HTTP tests and benchmarks, with the
// routes they share: sized pages, compressed and chunked bodies, redirects that set cookies,
// slow, endless and broken responses, an echo of the request, and files with byte ranges and
// injected faults.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ustring.h"

namespace bv::testing {

// How /files/<name> answers; changeable while the server runs.
struct ServedFile {
  std::shared_ptr<const std::string> bytes;
  bool ranges = true;               // answer Range requests with 206
  bool headLength = true;           // give Content-Length on HEAD
  int headStatus = 200;             // the status of HEAD answers
  std::int64_t dropAfter = -1;      // close the next body response after this many bytes
  std::int64_t failFrom = -1;       // 404 for ranges starting at or after this byte
  std::int64_t bytesPerSecond = 0;  // throttle bodies (0 = full speed)
};

struct SeenRequest {
  std::string method;
  std::string path;
  std::string version;  // "HTTP/1.1"
  std::string range;    // the Range header
  std::string cookie;   // the Cookie header
  httplib::Headers headers;
};

class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  UString UrlText(const std::string& path) const;

  // Extra routes of a test.
  httplib::Server& Server() { return server_; }

  void SetFile(const std::string& name, ServedFile file);
  // Changes a served file under the lock (fault injection between chunks).
  template <class F>
  void EditFile(const std::string& name, F edit) {
    std::lock_guard lock(mutex_);
    edit(files_[name]);
  }

  std::vector<SeenRequest> Requests() const;
  int CountRequests(const std::string& path) const;
  void ClearRequests();
  // The last POST seen by /echo or /upload.
  std::string LastPostBody() const;
  // Parsed multipart parts of the last /upload: name -> (filename, content type, content).
  struct Part {
    std::string filename, contentType, content;
  };
  std::map<std::string, Part> LastUpload() const;

  // True once the destructor runs: handlers that wait stop waiting.
  bool Stopping() const { return stopping_.load(); }
  // Sleeps in short steps; false when the server is stopping.
  bool Wait(int ms) const;

 private:
  void AddRoutes();
  void ServeFile(const httplib::Request& req, httplib::Response& res);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  std::map<std::string, ServedFile> files_;
  std::string lastPost_;
  std::map<std::string, Part> lastUpload_;
};

// Deterministic test bytes (not compressible to nothing, not text).
std::string PatternBytes(std::size_t size, unsigned seed = 1);

}  // namespace bv::testing
