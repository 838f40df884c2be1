// TSScripter: a runner kept in the thread registry (script_manage.h), which numbers it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "script/runner.h"

namespace bv {

class TSScripter : public TDoScript {
 public:
  static std::shared_ptr<TSScripter> Create(UStringView pathOrText, UStringView threadName = u"") {
    std::shared_ptr<TSScripter> runner(new TSScripter(threadName));
    runner->TakePathOrText(pathOrText);
    return runner;
  }

  // The registry's number for this thread; 0 until it is added.
  int32_t ID() const { return id_.load(); }
  void SetID(int32_t id) { id_.store(id); }
  // The number that stands for the thread's handle (owner of its database connections, the
  // key of HandleOfThread): the runner's identity number.
  int32_t ThreadHandle() const { return Id(); }

 protected:
  explicit TSScripter(UStringView threadName) : TDoScript(u"", u"", threadName, nullptr) {}
  TSScripter(UStringView callBackOnOver, UStringView callBackOnStart, UStringView threadName,
             const std::shared_ptr<TDoScript>& parent)
      : TDoScript(callBackOnOver, callBackOnStart, threadName, parent) {}

 private:
  std::atomic<int32_t> id_{0};
};

}  // namespace bv
