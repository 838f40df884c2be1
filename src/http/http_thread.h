// The thread base of every script runner: it owns the runner's HTTP client, runs the page
// request with its on-disk cache and the resumable download, and keeps the progress and speed
// of the current transfer for the thread registry to read once a second.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/ustring.h"
#include "http/http_get.h"

namespace bv {

class THttpThread {
 public:
  THttpThread();
  virtual ~THttpThread();
  THttpThread(const THttpThread&) = delete;
  THttpThread& operator=(const THttpThread&) = delete;

  // Runs Execute on a thread of its own (the creator calls it once construction is complete).
  void Start();
  // Waits for Execute to return.
  void WaitFor();
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }

  // The current client; replaced as a whole by NewHttp.
  THttpGet& Http() { return *http_; }
  // Disconnects and drops the client and starts a fresh one with the defaults.
  void NewHttp();
  // Sets the terminated flag for good and aborts any transfer; safe from any thread.
  void StopHttp();
  // Deletes the cache file the last request used or would have written.
  void ClearLastCache();

  // The page request: decoded text, the response code as text for other codes than 200, 201
  // and 206, or "" (HEAD, empty address, stopped, failure). `saveFile` ":name[:ext]" names a
  // cache subdirectory, "base64:path" asks for the Base64 form; `method` GET, POST or HEAD.
  // Throws EHttpError for a missing upload file and for failures of HEAD other than time-outs.
  void Request(UString url, UString charSet, UString& result, int cacheTime = 0,
               UString saveFile = UString(), UString postPra = UString(), UString method = u"GET");

  // Downloads in ranged chunks of 256000 bytes with a ".cfg"/".tmp" record beside `saveFile`
  // so that a later call resumes; returns the bytes on disk.
  std::int64_t DownloadFile(UStringView url, UStringView saveFile, bool resume);

  // Root of the page cache, "" until the first cached request sets the default.
  UString CacheDir;
  UString LastCacheFile;
  // Throws 0, 1 or 2; the cache sweep runs on a 1. Random unless a test fixes it.
  std::function<int()> SweepDice;

  // Progress of the current transfer, written by the transferring thread and read by others.
  std::int64_t WorkMax() const { return workMax_.load(); }
  double Progress() const { return progress_.load(); }
  UString Speed() const;

  // Forwarded client events (runners set the first three to handlers that do nothing).
  std::function<void(std::int64_t)> OnWork;
  std::function<void(std::int64_t)> OnWorkBegin;
  std::function<void()> OnWorkEnd;
  std::function<void()> OnConnected;
  std::function<bool(UString&)> OnRedirect;

 protected:
  virtual void Execute() {}
  // For a thread that frees its own object when it ends: called on that thread, so destroying
  // the object there does not try to join the thread it runs on.
  void DetachThread();

 private:
  void HandleWorkBegin(std::int64_t expected);
  void HandleWork(std::int64_t soFar);
  void ConnectEvents(THttpGet& http);

  std::unique_ptr<THttpGet> http_;
  std::mutex httpMutex_;  // guards replacing the client against StopHttp from other threads
  std::atomic<bool> terminated_{false};
  std::mutex threadMutex_;  // guards thread_ between Start and DetachThread
  std::thread thread_;

  std::atomic<std::int64_t> workMax_{0};
  std::atomic<double> progress_{-1};
  std::chrono::steady_clock::time_point workStart_;
  mutable std::mutex speedMutex_;
  UString speed_;

  // Body buffers that Request reuses: fresh ones for every page cost more than the page's
  // decompression (the allocator hands them back to the system and takes them again).
  std::string received_;
  std::string inflated_;
};

// The transfer rate as "0.00" followed by GB/S, MB/S, KB/S or Byte/S.
UString SpeedText(double bytes, double seconds);

}  // namespace bv
