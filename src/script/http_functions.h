// The HTTP functions of scripts: page requests through the runner's client and its page cache,
// resumable downloads, the cache sweep, a fresh client and the proxy.
#pragma once

#include <span>

#include "engine/function_rows.h"

namespace bv {

class TDoScript;

extern const std::span<const script::FunctionRow<TDoScript>> kHttpFunctions;

}  // namespace bv
