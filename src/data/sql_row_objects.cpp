/*
 * Creates the TInfo objects that stand for rows in scripts and reads script TInfo objects back
 * into key and value pairs.
 */
#include "data/sql_row_objects.h"

#include <memory>

#include "engine/interpreter.h"
#include "script/info_class.h"
#include "script/runner.h"

namespace bv {

RowObject NewRowObject(const script::HostCall& call, TDoScript& runner) {
  auto fields = std::make_shared<TInfo>();
  // The raw pointer is taken before the shared_ptr moves into the runner's tracking, so the caller
  // can fill the object that the script value refers to.
  TInfo* raw = fields.get();
  const int32_t id = runner.TrackObject(std::move(fields));
  return {script::Value::FromObject(call.script.FindClass(u"TInfo"), id), raw};
}

std::vector<std::pair<UString, UString>> RowFields(const script::Value& object) {
  std::vector<std::pair<UString, UString>> fields;
  TInfo* info = FindInfo(object);
  if (!info) return fields;
  // Restart resets the TInfo's iteration before the Next loop, so every pair is read from the
  // start; a value that is not a TInfo gives an empty list.
  info->Restart();
  while (info->Next()) {
    const UString& key = info->CurrentKey();
    fields.emplace_back(key, info->Items(key));
  }
  return fields;
}

}  // namespace bv
