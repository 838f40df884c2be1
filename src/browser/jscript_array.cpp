/*
 * Reads properties of a page object or array held as JSON text. The constructor parses the
 * PageValue's JSON once with json-glib and keeps a reference to the root in a Node. ReadProperty
 * then looks up array indexes or member names. Nested objects and arrays come back as object
 * values and scalars as converted JSON, while anything absent gives Null.
 */
#include "browser/jscript_array.h"

#include <json-glib/json-glib.h>

#include "base/decimal.h"

namespace bv {

struct TJScriptArray::Node {
  // Holds one reference to the parsed root and releases it when the Node is destroyed.
  JsonNode* root = nullptr;
  ~Node() {
    if (root) json_node_unref(root);
  }
};

namespace {

JsonNode* ParseRoot(const std::string& json) {
  JsonParser* parser = json_parser_new_immutable();
  JsonNode* root = nullptr;
  if (json_parser_load_from_data(parser, json.data(), static_cast<gssize>(json.size()), nullptr)) {
    root = json_parser_get_root(parser);
    // The parser owns its root, so a reference is taken before the parser is released.
    if (root) root = json_node_ref(root);
  }
  g_object_unref(parser);
  return root;
}

PageValue ValueOf(JsonNode* node) {
  // Objects and arrays keep their JSON text as an object value so TJScriptArray can read them
  // again; scalars go through PageValue::FromJson.
  if (JSON_NODE_HOLDS_OBJECT(node) || JSON_NODE_HOLDS_ARRAY(node)) {
    char* text = json_to_string(node, FALSE);
    PageValue value = PageValue::Object(text ? text : "");
    g_free(text);
    return value;
  }
  char* text = json_to_string(node, FALSE);
  PageValue value = PageValue::FromJson(text ? text : "");
  g_free(text);
  return value;
}

}  // namespace

TJScriptArray::TJScriptArray(const PageValue& value) {
  if (!IsJScriptArray(value)) return;
  JsonNode* root = ParseRoot(value.Json());
  if (!root) return;
  node_ = std::make_unique<Node>();
  node_->root = root;
  // For an array, length is its element count; for an object, it is its "length" member,
  // defaulting to 0.
  length_ = static_cast<int>(ReadProperty(u"length").AsInteger(0));
}

TJScriptArray::~TJScriptArray() = default;

PageValue TJScriptArray::ReadProperty(UStringView name) const {
  if (!node_) return PageValue::Null();
  JsonNode* root = node_->root;
  if (JSON_NODE_HOLDS_ARRAY(root)) {
    JsonArray* array = json_node_get_array(root);
    const unsigned count = json_array_get_length(array);
    // For [10,20], "length" gives 2 and "1" gives 20, while "2" or "-1" gives Null.
    if (name == u"length") return PageValue::Integer(count);
    std::int64_t index = 0;
    if (!ReadInteger(name, index) || index < 0 || index >= count) return PageValue::Null();
    return ValueOf(json_array_get_element(array, static_cast<unsigned>(index)));
  }
  // A root that is not an array is looked up by member name, with the name converted to UTF-8.
  JsonObject* object = json_node_get_object(root);
  const std::string key = TextToUtf8(name);
  if (!json_object_has_member(object, key.c_str())) return PageValue::Null();
  return ValueOf(json_object_get_member(object, key.c_str()));
}

bool TJScriptArray::IsJScriptArray(const PageValue& value) {
  return value.kind() == PageValue::Kind::kObject;
}

}  // namespace bv
