// window.external on WebKit: a script injected at document start defines it in bv: pages as a
// proxy whose every call is a synchronous POST to the bridge address; the bv: scheme hands such
// requests here. Only our own views showing bv: pages, sending this process's bridge token from
// a bv: origin, are answered; anything else gets an error and never reaches the host.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "browser/page_value.h"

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

// The answer of a page's call given later. The page stays in its call until the answer comes,
// while every other page and window keeps running: a handler that waits for something (a modal
// popup, another page's load) takes the answer instead of running a nested loop inside the call.
// Only the first answer counts; when every copy is gone unanswered the page gets undefined.
using LateAnswer = std::function<void(const PageValue& answer)>;

// Takes the answer of the bridge call being handled now; empty outside one or when taken already.
LateAnswer TakeBridgeAnswer();

}  // namespace bv
