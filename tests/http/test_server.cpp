/*
 * Runs a cpp-httplib server on a loopback port in a background thread and answers the routes the
 * HTTP tests share. Routes are registered before binding, and the constructor waits until the
 * server reports it is running, so requests can be sent as soon as construction returns. A
 * pre-routing handler logs each request into requests_, while the echo, upload and file routes
 * share state with test code under mutex_. Served files live in files_, which tests may replace or
 * edit while responses are in flight. stopping_, set first by the destructor, ends waits in Wait
 * and the /endless body so the listening thread can be joined.
 */
#include "http/test_server.h"

#include <zlib.h>

#include <chrono>
#include <stdexcept>

#include "text/gzip.h"

namespace bv::testing {

namespace {

// compress2 writes a zlib-format stream into a buffer sized by compressBound. Afterwards size
// holds the bytes actually written, and the string is cut to that length.
std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// A parameter that is present but not a number makes std::stoll throw out of the handler.
std::int64_t IntParam(const httplib::Request& req, const char* name, std::int64_t fallback) {
  return req.has_param(name) ? std::stoll(req.get_param_value(name)) : fallback;
}

// "bytes=a-b" or "bytes=a-": false when absent or not one simple range.
bool ParseRange(const std::string& header, std::int64_t size, std::int64_t& first,
                std::int64_t& last) {
  // Examples with size 1000: "bytes=100-" gives 100 to 999, and "bytes=100-5000" is clamped to the
  // same range. "bytes=-500" is refused because the dash comes first, and "bytes=2000-" fails
  // because first ends up past last, so the caller sends the whole file.
  if (header.rfind("bytes=", 0) != 0 || header.find(',') != std::string::npos) return false;
  const std::string spec = header.substr(6);
  const size_t dash = spec.find('-');
  if (dash == std::string::npos || dash == 0) return false;
  first = std::stoll(spec.substr(0, dash));
  last = dash + 1 < spec.size() ? std::stoll(spec.substr(dash + 1)) : size - 1;
  if (last >= size) last = size - 1;
  return first <= last;
}

}  // namespace

// Each byte is the low byte of a 32-bit xorshift state advanced by shifts of 13, 17 and 5. The
// state starts from a fixed constant mixed with seed, so equal size and seed always give equal
// bytes.
std::string PatternBytes(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  std::uint32_t x = 2463534242u ^ seed;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x & 0xFF);
  }
  return out;
}

TestServer::TestServer() {
  // Allowing up to a million requests per keep-alive connection lets benchmarks reuse one
  // connection. The payload limit of 64 << 20 bytes (64 MiB) admits large uploads.
  server_.set_keep_alive_max_count(1000000);
  server_.set_tcp_nodelay(true);
  server_.set_payload_max_length(64u << 20);
  AddRoutes();
  // Binding to any port lets the system pick a free one; a result of zero or less means binding
  // failed.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server cannot bind 127.0.0.1");
  // listen_after_bind blocks in the thread. Polling is_running every millisecond keeps the
  // constructor from returning before connections are accepted.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
  // stopping_ is set before stop so that handlers sleeping in Wait or writing /endless give up.
  // Their connections can then end and the listening thread can be joined.
  stopping_.store(true);
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

UString TestServer::UrlText(const std::string& path) const {
  return AsciiToText(Url(path));
}

// Sleeps in 5 ms steps, so Wait(2000) runs about 400 steps, checking stopping_ before each one. It
// returns false once the server starts stopping and true when the time simply runs out.
bool TestServer::Wait(int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_.load()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !stopping_.load();
}

void TestServer::SetFile(const std::string& name, ServedFile file) {
  std::lock_guard lock(mutex_);
  files_[name] = std::move(file);
}

// Returns a copy taken under the lock, so callers can read it while handlers keep appending.
std::vector<SeenRequest> TestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int TestServer::CountRequests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const SeenRequest& r : requests_)
    n += r.path == path ? 1 : 0;
  return n;
}

void TestServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::string TestServer::LastPostBody() const {
  std::lock_guard lock(mutex_);
  return lastPost_;
}

std::map<std::string, TestServer::Part> TestServer::LastUpload() const {
  std::lock_guard lock(mutex_);
  return lastUpload_;
}

void TestServer::AddRoutes() {
  // Returning Unhandled lets normal routing still answer after the request is logged, so unknown
  // paths are recorded too.
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.path, req.version, req.get_header_value("Range"),
                         req.get_header_value("Cookie"), req.headers});
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // A page of `size` bytes (default 50 KB).
  server_.Get("/page", [](const httplib::Request& req, httplib::Response& res) {
    // The filler is appended until the size is reached, then the body is cut to exactly size
    // bytes. A size below the length of the opening tags cuts into those tags.
    const auto size = static_cast<std::size_t>(IntParam(req, "size", 50 * 1024));
    std::string body = "<html><head><title>page</title></head><body>";
    while (body.size() < size)
      body += "<p>0123456789 abcdefghijklmnopqrstuvwxyz</p>\n";
    body.resize(size);
    res.set_content(body, "text/html; charset=utf-8");
  });

  server_.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    // A type the library does not compress again on its own.
    res.set_content(gzencode("<html>gzip body \xE4\xB8\xAD\xE6\x96\x87</html>"),
                    "application/octet-stream");
  });
  server_.Get("/deflate", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "deflate");
    res.set_content(Deflated("<html>deflate body</html>"), "application/octet-stream");
  });
  // Declares gzip over a plain body, so clients meet a body that fails to decode.
  server_.Get("/badgzip", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content("plainly not gzip", "application/octet-stream");
  });

  server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/html; charset=utf-8",
                                     [](size_t offset, httplib::DataSink& sink) {
                                       // The provider can be called again at a later offset.
                                       // Writing only at offset 0 and calling done every time
                                       // sends the three pieces once, as chunks of 10, 4 and 12
                                       // bytes.
                                       if (offset == 0) sink.write("<html>one,", 10);
                                       if (offset == 0) sink.write("two,", 4);
                                       if (offset == 0) sink.write("three</html>", 12);
                                       sink.done();
                                       return true;
                                     });
  });

  // 302 to `to`, setting the cookie `cookie` (name=value) on the way.
  server_.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("cookie"))
      res.set_header("Set-Cookie", req.get_param_value("cookie") + "; path=/");
    // The code parameter replaces 302; for example, /redirect?to=/cookies&code=301 answers 301.
    res.set_redirect(req.get_param_value("to"),
                     req.has_param("code") ? static_cast<int>(IntParam(req, "code", 302)) : 302);
  });
  server_.Get("/cookies", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Cookie"), "text/plain");
  });

  // The request line, headers and body back as text.
  const auto echo = [this](const httplib::Request& req, httplib::Response& res) {
    // req.target keeps the query string, and each header goes on its own line, so a test can check
    // exactly what the client sent. Only POST bodies are kept for LastPostBody.
    std::string text = req.method + " " + req.target + "\n";
    for (const auto& [name, value] : req.headers)
      text += name + ": " + value + "\n";
    text += "\n" + req.body;
    if (req.method == "POST") {
      std::lock_guard lock(mutex_);
      lastPost_ = req.body;
    }
    res.set_content(text, "text/plain; charset=utf-8");
  };
  server_.Get("/echo", echo);
  server_.Post("/echo", echo);

  server_.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    // Parts from an earlier upload are cleared first, so LastUpload shows only this request. The
    // reply counts the parts received.
    lastUpload_.clear();
    for (const auto& [name, file] : req.files)
      lastUpload_[name] = {file.filename, file.content_type, file.content};
    res.set_content("uploaded " + std::to_string(req.files.size()), "text/plain");
  });

  server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The captured digits become the status, so /status/404 answers 404 with the body "status
    // 404".
    res.status = std::stoi(req.matches[1]);
    res.set_content("status " + std::string(req.matches[1]), "text/plain");
  });

  server_.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
    // Wait returns early when the server stops, and the body is still set afterwards.
    Wait(static_cast<int>(IntParam(req, "ms", 2000)));
    res.set_content("slow", "text/plain");
  });

  // Headers and a first piece, then silence until the server stops (or `ms` passes).
  server_.Get("/stall", [this](const httplib::Request& req, httplib::Response& res) {
    const int ms = static_cast<int>(IntParam(req, "ms", 5000));
    // Declares a million bytes but sends only seven, then waits ms and returns false, ending the
    // response short. The offset check keeps any later call from sending more.
    res.set_content_provider(1000000, "text/plain",
                             [this, ms](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;
                               sink.write("partial", 7);
                               Wait(ms);
                               return false;
                             });
  });

  // Promises 100000 bytes and closes the connection after 30000.
  server_.Get("/drop", [](const httplib::Request&, httplib::Response& res) {
    // The first call writes 30000 bytes. The next call comes at offset 30000 and returns false, so
    // the client gets 30000 of the 100000 announced bytes before the connection closes.
    res.set_content_provider(100000, "text/html",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= 30000) return false;
                               const std::string piece(30000, 'd');
                               sink.write(piece.data(), piece.size());
                               return true;
                             });
  });

  // A chunked body that never ends.
  server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/html", [this](size_t, httplib::DataSink& sink) {
      const std::string block(64 * 1024, 'e');
      // Blocks of 64 KiB keep coming until the server stops or a write fails, for example after
      // the client hangs up.
      return !stopping_.load() && sink.write(block.data(), block.size());
    });
  });

  server_.Get(R"(/files/(.+))",
              [this](const httplib::Request& req, httplib::Response& res) { ServeFile(req, res); });
}

void TestServer::ServeFile(const httplib::Request& req, httplib::Response& res) {
  // The ranges are answered here, with the faults a test asked for, not by the library.
  const_cast<httplib::Request&>(req).ranges.clear();
  ServedFile file;
  std::int64_t dropAfter = -1;
  {
    // The entry is copied under the lock so the whole response uses one consistent setting. A
    // pending dropAfter is taken and reset to -1, so only the next body response is cut.
    std::lock_guard lock(mutex_);
    const auto found = files_.find(req.matches[1]);
    if (found == files_.end() || !found->second.bytes) {
      res.status = 404;
      return;
    }
    file = found->second;
    if (req.method != "HEAD" && file.dropAfter >= 0) {
      dropAfter = file.dropAfter;
      found->second.dropAfter = -1;  // once
    }
  }
  const auto size = static_cast<std::int64_t>(file.bytes->size());
  // HEAD answers use headStatus. With headLength off, an empty chunked body leaves out
  // Content-Length.
  if (req.method == "HEAD") {
    if (file.headStatus != 200) {
      res.status = file.headStatus;
      return;
    }
    if (file.headLength) {
      res.set_header("Content-Length", std::to_string(size));
    } else {
      res.set_chunked_content_provider("application/octet-stream",
                                       [](size_t, httplib::DataSink& sink) {
                                         sink.done();
                                         return true;
                                       });
    }
    res.status = 200;
    return;
  }
  std::int64_t first = 0;
  std::int64_t last = size - 1;
  // Example with size 1000 and "Range: bytes=200-": first is 200 and last 999, giving a 206 with
  // "bytes 200-999/1000". With failFrom 100 the same request answers 404. When ranges are off or
  // the Range is unusable, the whole file goes out with 200.
  if (file.ranges && ParseRange(req.get_header_value("Range"), size, first, last)) {
    if (file.failFrom >= 0 && first >= file.failFrom) {
      res.status = 404;
      return;
    }
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                        "/" + std::to_string(size));
  } else {
    res.status = 200;
  }
  const std::int64_t length = last - first + 1;
  const std::int64_t rate = file.bytesPerSecond;
  // Copying the shared pointer into the provider keeps the bytes alive even if SetFile replaces
  // the entry during the response.
  auto bytes = file.bytes;
  res.set_content_provider(
      static_cast<size_t>(length), "application/octet-stream",
      [this, bytes, first, dropAfter, rate](size_t offset, size_t count, httplib::DataSink& sink) {
        // offset counts bytes of this response, starting at first in the file. Once it reaches
        // dropAfter the provider returns false and the connection closes.
        if (dropAfter >= 0 && static_cast<std::int64_t>(offset) >= dropAfter) return false;
        // Pieces are at most 64 KiB and never pass dropAfter, so exactly dropAfter bytes arrive.
        // With a rate, each piece is at most 16 KiB and waits piece*1000/rate ms first; for
        // example, 16384 bytes at 32768 per second waits 500 ms.
        std::size_t piece = std::min<std::size_t>(count, 64 * 1024);
        if (dropAfter >= 0)
          piece = std::min<std::size_t>(piece, static_cast<std::size_t>(dropAfter) - offset);
        if (rate > 0) {
          piece = std::min<std::size_t>(piece, 16 * 1024);
          if (!Wait(static_cast<int>(piece * 1000 / rate))) return false;
        }
        return sink.write(bytes->data() + first + offset, piece);
      });
}

}  // namespace bv::testing
