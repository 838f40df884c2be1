#include "data/sql_row_objects.h"

#include <memory>

#include "engine/interpreter.h"
#include "script/runner.h"
#include "text/handle_table.h"
#include "text/hash_tables.h"

namespace bv {

RowObject NewRowObject(const script::HostCall& call, TDoScript& runner) {
  auto fields = std::make_shared<TStringHash>();
  TStringHash* raw = fields.get();
  const int32_t id = runner.TrackObject(std::move(fields));
  return {script::Value::FromObject(call.script.FindClass(u"TInfo"), id), raw};
}

std::vector<std::pair<UString, UString>> RowFields(const script::Value& object) {
  std::vector<std::pair<UString, UString>> fields;
  if (!object.IsObject()) return fields;
  TStringHash* hash = HandleTable::Instance().Find<TStringHash>(object.ObjectId());
  if (!hash) return fields;
  hash->Restart();
  while (hash->Next()) {
    const UString& key = hash->CurrentKey();
    fields.emplace_back(key, hash->Items(key));
  }
  return fields;
}

}  // namespace bv
