/*
 * Provides the default WebKit context and one user content manager, created on first use, that
 * holds the window.external bridge script.
 */
#include "browser/web_context.h"

#include <webkit2/webkit2.h>

#include "browser/external_bridge.h"

namespace bv {

WebKitWebContext* BvWebContext() {
  return webkit_web_context_get_default();
}

WebKitUserContentManager* BvUserContent() {
  // The manager is built once, on the first call, and is kept for the rest of the process.
  static WebKitUserContentManager* manager = [] {
    WebKitUserContentManager* m = webkit_user_content_manager_new();
    WebKitUserScript* script = NewBridgeUserScript();
    webkit_user_content_manager_add_script(m, script);
    // The manager keeps its own reference to the script, so the local one is released.
    webkit_user_script_unref(script);
    return m;
  }();
  return manager;
}

}  // namespace bv
