/*
 * Keeps one process per app and installation. RunOnceFolder and RunOnceName give the place and
 * name of the socket. CheckRunOnce claims it through InstanceSocket, handing the command line over
 * when another process already holds it. The first process then calls WatchStarts, which delivers
 * each handed-over text from the main loop until the object is destroyed.
 */
#include "shell/run_once.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstdlib>

#include "base/ascii_text.h"
#include "base/utf8.h"
#include "platform/instance_socket.h"

namespace bv::shell {

namespace {

constexpr char16_t kInstanceTag[] = u"{6f1c3b52-9a4e-4d07-b8e1-2c5a90d7e413}";

}  // namespace

UString RunOnceName(const std::vector<UString>& params) {
  UString name = kInstanceTag;
  if (params.empty()) return name;
  name += u"run_";
  // Only ASCII word characters are kept: "my-app" gives "run_myapp".
  for (char16_t c : params[0])
    if (IsAsciiWordChar(c)) name += c;
  return name;
}

UString ForwardedCommandLine(const std::vector<UString>& params) {
  UString text;
  for (const UString& param : params) {
    // For {"novel", "x:y"} the text is " novel||x:y". For the single {"novel"} it is "novel",
    // assigned rather than appended.
    if (param.find(u':') != UString::npos)
      text += u"||" + param;
    else if (params.size() == 1)
      text = param;
    else
      text += u" " + param;
  }
  return text;
}

std::string InstallationWord(const std::filesystem::path& home) {
  std::filesystem::path normal = std::filesystem::absolute(home).lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();  // "a/b/" is "a/b"
  const std::string where = normal.string();
  // A 64-bit xor-and-multiply hash over the bytes of the normalised path, printed as 16 lower-case
  // hex digits. The same folder written another way, relative or with "..", gives the same word.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : where)
    hash = (hash ^ c) * 1099511628211ull;
  char digest[17];
  g_snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
  return digest;
}

std::filesystem::path RunOnceFolder(const std::filesystem::path& home) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  return std::filesystem::path(runtime) / ("brivet-" + InstallationWord(home));
}

RunOnce::RunOnce() = default;

RunOnce::~RunOnce() {
  if (watch_) g_source_remove(watch_);
}

bool RunOnce::CheckRunOnce(const std::filesystem::path& folder,
                           const std::vector<UString>& params) {
  // Without a folder no check is made, and the process runs as the first.
  if (folder.empty()) return false;
  socket_ = std::make_unique<InstanceSocket>(folder.string(), TextToUtf8(RunOnceName(params)));
  switch (socket_->Claim(TextToUtf8(ForwardedCommandLine(params)))) {
    case InstanceSocket::Outcome::kHandedOver:
      return true;
    case InstanceSocket::Outcome::kFirst:
      return false;
    case InstanceSocket::Outcome::kUnavailable:
      // With no usable socket the object is dropped. A later WatchStarts then does nothing, and
      // the process runs as if it were first.
      socket_.reset();
      return false;
  }
  return false;
}

void RunOnce::WatchStarts(std::function<void(const UString& text)> onStart) {
  // Needs a claimed socket with a listening descriptor, and installs at most one watch.
  if (!socket_ || socket_->ListenFd() < 0 || watch_) return;
  onStart_ = std::move(onStart);
  watch_ = g_unix_fd_add(
      socket_->ListenFd(), G_IO_IN,
      +[](int, GIOCondition, void* data) -> gboolean {
        auto* self = static_cast<RunOnce*>(data);
        if (std::optional<std::string> text = self->socket_->AcceptHandOver())
          if (self->onStart_) self->onStart_(Utf8ToText(*text));
        // The watch stays until the destructor removes it; an accept that yields no text just
        // waits for the next start.
        return G_SOURCE_CONTINUE;
      },
      this);
}

}  // namespace bv::shell
