// window.external on WebKit: a script injected at document start defines it in bv: pages as a
// proxy whose every call is a synchronous POST to the bridge address; the bv: scheme hands such
// requests here. Only our own views showing bv: pages, sending this process's bridge token from
// a bv: origin, are answered; anything else gets an error and never reaches the host.
#pragma once

#include <string>
#include <string_view>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitUserScript WebKitUserScript;

namespace bv {

// The address the proxy posts to (never a file: the scheme answers it before any file lookup).
inline constexpr std::string_view kBridgeAddress = "bv:/.external";

bool IsBridgeAddress(std::string_view uri);

// The document-start script defining window.external (a new reference).
WebKitUserScript* NewBridgeUserScript();

// Answers one bridge request: the call's JSON result, an empty body for undefined, or an error
// when the caller is not one of ours.
void AnswerBridgeRequest(WebKitURISchemeRequest* request);

}  // namespace bv
