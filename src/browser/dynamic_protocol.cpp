/*
 * Serves a custom URI scheme in WebKit. A singleton TDynamicProtocol registers the scheme on
 * activation. Each request goes either to the external bridge or to the owner's OnAccept and
 * OnContent handlers. Delivered bytes carry a MIME type chosen from the path's extension. A
 * request that is not served, or whose content is empty, is finished with a GIO error instead.
 */
#include "browser/dynamic_protocol.h"

#include <webkit2/webkit2.h>

#include "base/ascii_text.h"
#include "browser/external_bridge.h"
#include "browser/request_caller.h"

namespace bv {

namespace {

UString ReplaceAll(UStringView text, UStringView from, UStringView to) {
  UString out;
  size_t start = 0;
  // Each search resumes after the previous match, so matches never overlap. For example,
  // "a%20b%20" with " " as the replacement gives "a b ".
  for (size_t at; (at = text.find(from, start)) != UStringView::npos; start = at + from.size()) {
    out.append(text.substr(start, at - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

void FinishWithBytes(WebKitURISchemeRequest* request, const TDynamicProtocol::Answer& answer) {
  const size_t size = answer.bytes.size();
  // g_memdup2 gives the stream its own copy of the bytes. g_free is the destroy function that
  // releases that copy.
  GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(answer.bytes.data(), size),
                                                             static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size),
                                   answer.mimeType.empty() ? nullptr : answer.mimeType.c_str());
  // Drops this function's reference to the stream.
  g_object_unref(stream);
}

void OnSchemeRequest(WebKitURISchemeRequest* request, void*) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Bridge addresses are answered before the file-reading permission check.
  if (IsBridgeAddress(uri)) {
    AnswerBridgeRequest(request);
    return;
  }
  TDynamicProtocol::Answer answer;
  // A caller that may not read files keeps the default Answer, which ends in an error below.
  if (MayReadFiles(ReadCaller(request))) answer = TDynamicProtocol::Instance().Serve(uri);
  if (answer.kind == TDynamicProtocol::Answer::Kind::kData) {
    FinishWithBytes(request, answer);
    return;
  }
  GError* error = g_error_new_literal(
      G_IO_ERROR,
      answer.kind == TDynamicProtocol::Answer::Kind::kDeclined ? G_IO_ERROR_NOT_SUPPORTED
                                                               : G_IO_ERROR_NOT_FOUND,
      answer.kind == TDynamicProtocol::Answer::Kind::kDeclined ? "declined" : "data not available");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

TDynamicProtocol& TDynamicProtocol::Instance() {
  static TDynamicProtocol protocol;
  return protocol;
}

void TDynamicProtocol::SetProtocolName(UString name) {
  // The name can change only while the protocol is inactive.
  if (!active_) protocolName_ = std::move(name);
}

void TDynamicProtocol::SetActive(bool active, WebKitWebContext* context) {
  if (active == active_) return;
  active_ = active;
  // Registration happens at most once, under the name set at that moment. A later rename and
  // reactivation does not register again.
  if (active_ && !registered_ && context) {
    webkit_web_context_register_uri_scheme(context, TextToUtf8(protocolName_).c_str(),
                                           OnSchemeRequest, nullptr, nullptr);
    registered_ = true;
  }
}

bool TDynamicProtocol::Accept(UString& url) const {
  bool accepted = false;
  // The handler may rewrite `url`, which is passed by reference. With no handler, nothing is
  // accepted.
  if (OnAccept) OnAccept(url, accepted);
  return accepted;
}

std::string TDynamicProtocol::Content(const UString& url) const {
  std::string content;
  if (OnContent) OnContent(url, content);
  return content;
}

TDynamicProtocol::Answer TDynamicProtocol::Serve(std::string_view uri) {
  Answer answer;
  if (!active_) return answer;
  UString url = Utf8ToText(uri);
  if (url.starts_with(u"about:") || url.find(u"file://") != UString::npos ||
      url.find(u"res://") != UString::npos)
    return answer;
  // Only %20 is decoded; other escapes reach the handlers unchanged.
  url = ReplaceAll(url, u"%20", u" ");
  {
    // Accept and Content run under one lock, so another request's handler calls cannot come
    // between them.
    std::lock_guard lock(lock_);
    if (!Accept(url)) return answer;
    answer.bytes = Content(url);
  }
  // An empty content counts as not available.
  if (answer.bytes.empty()) {
    answer.kind = Answer::Kind::kNotAvailable;
    return answer;
  }
  // Contents of 1 to 4 bytes are delivered whole too: a browser must never wait for them.
  answer.kind = Answer::Kind::kData;
  const std::string path = TextToUtf8(url.substr(0, url.find_first_of(u"?#")));
  answer.mimeType = MimeTypeForPath(path);
  return answer;
}

std::string MimeTypeForPath(std::string_view path) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {
      {"htm", "text/html"},      {"html", "text/html"},        {"css", "text/css"},
      {"js", "text/javascript"}, {"json", "application/json"}, {"txt", "text/plain"},
      {"xml", "text/xml"},       {"svg", "image/svg+xml"},     {"png", "image/png"},
      {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"bmp", "image/bmp"},      {"ico", "image/x-icon"},      {"webp", "image/webp"},
      {"woff", "font/woff"},     {"woff2", "font/woff2"},      {"ttf", "font/ttf"},
      {"mp3", "audio/mpeg"},     {"mp4", "video/mp4"},         {"zip", "application/zip"},
  };
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "/a.b/c" gives "".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string extension(path.substr(dot + 1));
  // Lower-casing lets "PNG" match "png".
  for (char& c : extension)
    c = AsciiLowerChar(c);
  for (const auto& entry : kTypes)
    if (extension == entry.extension) return entry.type;
  // An unknown extension gives "", and FinishWithBytes then passes no type.
  return "";
}

}  // namespace bv
