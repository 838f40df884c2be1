// Tests that talk to the hub as an app would: a runtime folder and shared-memory names of their
// own, and a loop on the test's thread that receives the messages.
#pragma once

#include <chrono>

#include "ipc/shared_region.h"
#include "platform/ui_thread.h"
#include "program_fixture.h"
#include "shell/run_once.h"

namespace bv::testing {

class HubFixture : public ProgramFixture {
 protected:
  using ProgramFixture::ProgramFixture;

  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    UsePrivateRuntimeDir();
    ipc::SharedRegion::SetNamespace(shell::InstallationWord(home_));
    InstallUi(&loop_);
  }

  // Pumps the test's own loop for a while, so that messages are seen one at a time.
  void Pump(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    loop_.RunUntil([&] { return std::chrono::steady_clock::now() >= until; });
  }

  HeadlessUiLoop loop_;
};

}  // namespace bv::testing
