// Scripts for the hidden system layer, run in the order they come once its page has loaded (or
// after at most 5 seconds of waiting), without blocking the main loop meanwhile.
#pragma once

#include <deque>
#include <functional>

#include "browser/bv_web.h"

namespace bv::shell {

class SystemLayerQueue {
 public:
  explicit SystemLayerQueue(TBvWB& layer) : layer_(layer) {}
  ~SystemLayerQueue();
  SystemLayerQueue(const SystemLayerQueue&) = delete;
  SystemLayerQueue& operator=(const SystemLayerQueue&) = delete;

  void Run(const UString& javaScript, TBvWB::PageAnswerFn done = nullptr);

 private:
  bool Loaded() const;
  void Drain();

  TBvWB& layer_;
  std::deque<std::pair<UString, TBvWB::PageAnswerFn>> waiting_;
  unsigned poll_ = 0;
  int waitedMs_ = 0;
};

}  // namespace bv::shell
