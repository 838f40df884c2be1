/*
 * Keeps the table of event handlers that pages register and makes the host's calls into pages.
 * AutoCallBack edits the table, a map from event name to a "browser/function" reference or, for
 * "onDoSkinChange", several such references joined by "||". CallEventHandler looks an event up in
 * it and hands the reference to CallPageCallback, which finds each browser by name through the
 * frame and calls its page function. Answers arrive only through the `done` callback.
 * CallEventHandlerAndWait alone turns one into a return value, by pumping the default GLib main
 * context until the answer comes or time runs out.
 */
#include "shell/page_callbacks.h"

#include <glib.h>

#include <memory>

#include "base/ascii_text.h"
#include "browser/bv_web.h"
#include "shell/call_text.h"
#include "shell/main_frm.h"

namespace bv::shell {

namespace {

constexpr UStringView kSkinChange = u"onDoSkinChange";
constexpr UStringView kSeparator = u"||";

// Every separator closes one part, so "a||b||" gives "a", "b" and "", and an empty text gives one
// empty part; callers skip empty parts.
std::vector<UString> SplitAt(UStringView text, UStringView separator) {
  std::vector<UString> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != UStringView::npos;) {
    parts.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

// The text before the first "/", or the whole reference when it has none: "main/onSkin" gives
// "main".
UStringView BrowserPart(UStringView reference) {
  return reference.substr(0, std::min(reference.find(u'/'), reference.size()));
}

// The map key of `event` as first registered (events are compared ignoring case).
std::map<UString, UString>::iterator FindEvent(std::map<UString, UString>& callbacks,
                                               UStringView event) {
  // A linear scan, because the map's own ordering is case-sensitive and cannot find "OnProgress"
  // under "onprogress".
  for (auto it = callbacks.begin(); it != callbacks.end(); ++it)
    if (EqualsAsciiNoCase(it->first, event)) return it;
  return callbacks.end();
}

}  // namespace

void AutoCallBack(std::map<UString, UString>& callbacks, UStringView browserName, UStringView event,
                  UStringView function, bool enabled) {
  auto entry = FindEvent(callbacks, event);
  // Disabling removes the whole entry; for "onDoSkinChange" that drops the handlers of every
  // browser together.
  if (!enabled) {
    if (entry != callbacks.end()) callbacks.erase(entry);
    return;
  }
  const UString reference = UString(browserName) + u"/" + UString(function);
  if (entry == callbacks.end()) entry = callbacks.emplace(UString(event), UString()).first;
  // Example for "onDoSkinChange": entry "a/f||b/g" with browser "A" and function "h" drops "a/f"
  // (same browser, case ignored), keeps "b/g" and ends as "b/g||A/h". Any other event just has its
  // reference replaced.
  if (!EqualsAsciiNoCase(event, kSkinChange)) {
    entry->second = reference;
    return;
  }
  UString list;
  for (const UString& part : SplitAt(entry->second, kSeparator)) {
    if (part.empty() || EqualsAsciiNoCase(BrowserPart(part), browserName)) continue;
    list += part + UString(kSeparator);
  }
  entry->second = list + reference;
}

void CallPageCallback(TBVMainFrm& frame, UStringView reference, const std::vector<UString>& args,
                      PageAnswer done) {
  // The answer of the last call made counts; the calls themselves answer in order.
  struct Targets {
    std::vector<std::pair<TBvWB*, UString>> calls;
  };
  Targets targets;
  bool malformed = false;
  for (const UString& part : SplitAt(reference, kSeparator)) {
    if (part.empty()) continue;
    const std::vector<UString> pieces = SplitAt(part, u"/");
    // A part must be exactly "browser/function" with a non-empty browser name; a well-formed part
    // naming a browser that no longer exists is skipped, not counted as malformed.
    if (pieces.size() != 2 || pieces[0].empty()) {
      malformed = true;
      continue;
    }
    if (TBvWB* browser = frame.FindBrowser(pieces[0]))
      targets.calls.emplace_back(browser, pieces[1]);
  }
  // With a malformed part the well-formed targets are still called but their answers are dropped,
  // and `done` gets Null; with no live target it gets undefined.
  if (targets.calls.empty() || malformed) {
    for (auto& [browser, function] : targets.calls)
      browser->CallPageFunction(function, args, nullptr);
    if (done) done(malformed ? PageValue::Null() : PageValue());
    return;
  }
  for (size_t i = 0; i < targets.calls.size(); ++i) {
    auto& [browser, function] = targets.calls[i];
    // Only the last call gets `done`, so the caller sees a single answer.
    const bool last = i + 1 == targets.calls.size();
    browser->CallPageFunction(function, args, last ? done : nullptr);
  }
}

bool HasEventHandler(TBVMainFrm& frame, UStringView event) {
  return FindEvent(frame.Callbacks(), event) != frame.Callbacks().end();
}

void CallEventHandler(TBVMainFrm& frame, UStringView event, const std::vector<UString>& args,
                      PageAnswer done) {
  auto entry = FindEvent(frame.Callbacks(), event);
  if (entry == frame.Callbacks().end()) {
    if (done) done(PageValue());
    return;
  }
  const UString reference = entry->second;  // a handler may change the table
  CallPageCallback(frame, reference, args, std::move(done));
}

PageValue CallEventHandlerAndWait(TBVMainFrm& frame, UStringView event,
                                  const std::vector<UString>& args, int timeoutMs,
                                  const PageValue& fallback) {
  struct Wait {
    bool answered = false;
    PageValue answer;
  };
  // Shared with the answer callback, which may still run after this function has returned.
  auto wait = std::make_shared<Wait>();
  wait->answer = fallback;
  CallEventHandler(frame, event, args, [wait](const PageValue& answer) {
    wait->answered = true;
    // An undefined or Null answer ends the wait but keeps `fallback`.
    if (!answer.IsUndefined() && !answer.IsNull()) wait->answer = answer;
  });
  const gint64 until = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!wait->answered && g_get_monotonic_time() < until) {
    // One non-blocking iteration of the default context; when nothing was ready it sleeps 1 ms so
    // the loop does not spin. Example: timeoutMs 3000 puts the deadline 3,000,000 microseconds
    // ahead.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return wait->answer;
}

void RunJsCall(TBvWB& browser, bool direct, UStringView text, PageAnswer done) {
  if (text.empty()) {
    if (done) done(PageValue());
    return;
  }
  if (direct && IsSingleCall(text)) {
    browser.CallPageFunction(CallTextFunctionName(text), ParseCallArguments(text),
                             [done](const PageValue& answer) {
                               // A Null result is passed on as undefined, so `done` never sees
                               // Null from this path.
                               if (done) done(answer.IsNull() ? PageValue() : answer);
                             });
    return;
  }
  // The script's own value is dropped; `done` always gets undefined.
  browser.RunJavaScript(UString(text) + u"\n;", [done](const PageValue&) {
    if (done) done(PageValue());
  });
}

}  // namespace bv::shell
