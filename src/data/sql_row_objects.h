// Rows as scripts see them: TInfo objects of text keys and values. Made for a runner (which
// owns them and frees them when it ends) and read from script arguments.
#pragma once

#include <utility>
#include <vector>

#include "base/ustring.h"
#include "engine/host.h"
#include "text/hash_tables.h"

namespace bv {

class TDoScript;

struct RowObject {
  script::Value value;  // what the script receives
  TInfo* fields;        // filled by the caller
};

// A new empty TInfo owned by `runner`.
RowObject NewRowObject(const script::HostCall& call, TDoScript& runner);

// The keys and values of a TInfo in its iteration order; empty for anything else.
std::vector<std::pair<UString, UString>> RowFields(const script::Value& object);

}  // namespace bv
