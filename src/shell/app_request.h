// What the page command "app" opens: an app name and the layout file its window is built from.
#pragma once

#include "base/ustring.h"

namespace bv::shell {

struct AppRequest {
  UString name;
  UString layoutFile;
};

// `target` is FOLDER or FOLDER/NAME (the app NAME whose files are in the app folder FOLDER).
// `layout` names a layout file: FOLDER's layout/LAYOUT.cfg, else the system's; without one,
// FOLDER's layout/default.cfg.
AppRequest ReadAppRequest(UStringView target, UStringView layout);

}  // namespace bv::shell
