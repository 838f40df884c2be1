// The plugin hook: a call "name.member(...)" whose name nothing declares loads the library
// "plugin/NAME.so" of the installation folder and unloads it again at once, calling nothing
// and giving nothing back. No other folder is searched, and a library that others than its
// owner may write to, or a link, is not loaded.
#pragma once

#include "base/ustring.h"
#include "engine/interpreter.h"

namespace bv {

class TDoScript;

// True when the plugin library of that name (case ignored) was loaded and unloaded.
bool TouchPlugin(UStringView name);

void RegisterPluginHook(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
