// The second process of the message-block tests. Modes:
//   serve NAME...  open the blocks; answer "echo" with "reply", print the index of each "burst"
//                  text (-1 when torn) and everything else on stdout, end on "quit"
//   hold NAME      open the block and wait to be killed
//   spam NAME      write messages without pause until killed
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ipc/burst_text.h"
#include "ipc/share_memory_manage.h"
#include "platform/ui_thread.h"

using namespace bv;
using namespace bv::ipc;

namespace {

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Serve(int argc, char** argv) {
  HeadlessUiLoop loop;
  InstallUi(&loop);
  bool quit = false;
  TShareMemoryManage manage;
  manage.OnRecive = [&](TGlobalShareMemory& block, const ShareMessage& message) {
    const std::string name = TextToUtf8(block.name());
    const std::string command = TextToUtf8(message.command);
    if (command == "quit") {
      quit = true;
    } else if (command == "echo") {
      manage.Send(block.name(), u"reply", message.text);
      Print("got " + name + " echo " + std::to_string(message.text.size()));
    } else if (command == "burst") {
      Print("burst " + std::to_string(testing::BurstIndex(message.text)));
    } else {
      Print("got " + name + " " + command + " " + TextToUtf8(message.text) +
            " pid=" + std::to_string(message.pid));
    }
  };
  for (int i = 2; i < argc; ++i)
    if (!manage.OpenOrCreate(Utf8ToText(argv[i]))) Print(std::string("failed ") + argv[i]);
  Print("ready");
  loop.RunUntil([&] { return quit; }, 1000);
  Print("bye");
  return 0;
}

int Hold(const char* name) {
  TShareMemoryManage manage;
  TGlobalShareMemory* block = manage.OpenOrCreate(Utf8ToText(name));
  Print(block ? "ready created=" + std::to_string(block->created()) : "failed");
  for (;;)
    ::pause();
}

int Spam(const char* name) {
  TShareMemoryManage manage;
  TGlobalShareMemory* block = manage.OpenOrCreate(Utf8ToText(name));
  if (!block) return 1;
  block->WriteMessage(u"spam", testing::BurstText(0));
  Print("ready");
  for (int i = 1;; ++i)
    block->WriteMessage(u"spam", testing::BurstText(i % 5000));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "serve") return Serve(argc, argv);
  if (mode == "hold") return Hold(argv[2]);
  if (mode == "spam") return Spam(argv[2]);
  return 2;
}
