// TDynamicProtocol: the process's handler of the bv: scheme. What an address yields comes from
// the owner's callbacks: OnAccept decides whether to serve it (and may change it), OnContent
// gives its bytes. Both run under one lock, never twice at once.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "base/ustring.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace bv {

class TDynamicProtocol {
 public:
  using AcceptFn = std::function<void(UString& url, bool& accepted)>;
  using ContentFn = std::function<void(const UString& url, std::string& content)>;

  // The answer to one request.
  struct Answer {
    enum class Kind { kDeclined, kNotAvailable, kData };
    Kind kind = Kind::kDeclined;
    std::string bytes;
    std::string mimeType;  // "" when the extension tells nothing
  };

  static TDynamicProtocol& Instance();

  const UString& ProtocolName() const { return protocolName_; }
  // Ignored while active.
  void SetProtocolName(UString name);
  bool Active() const { return active_; }
  // Registers the scheme with `context` on first activation; an inactive handler declines every
  // request (WebKit cannot take a scheme back).
  void SetActive(bool active, WebKitWebContext* context);

  bool Accept(UString& url) const;
  // Empty when there is no content provider.
  std::string Content(const UString& url) const;
  // Serves one address: declined ("about:", "file://", "res://", not accepted or inactive), not
  // available (no content), or the content whole with a MIME type from the extension.
  Answer Serve(std::string_view uri);

  AcceptFn OnAccept;
  ContentFn OnContent;

 private:
  UString protocolName_ = u"bv";
  bool active_ = false;
  bool registered_ = false;
  std::recursive_mutex lock_;
};

// The MIME type for a file name's extension (ignoring case), "" when unknown.
std::string MimeTypeForPath(std::string_view path);

}  // namespace bv
