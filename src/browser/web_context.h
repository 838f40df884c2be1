// The WebKit context and user content all our views share: the bv: scheme registered on the
// context and window.external's bridge script in the user content.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace bv {

WebKitWebContext* BvWebContext();
WebKitUserContentManager* BvUserContent();

}  // namespace bv
