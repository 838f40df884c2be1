/*
 * Converts between the JSON that the bridge exchanges and PageValue. ParseJson parses one text
 * with json-glib and returns its own reference to the root node. FromNode maps scalar nodes to
 * typed values and keeps objects and arrays as re-serialised JSON. The factories set the kind plus
 * one payload field. AsText, AsBoolean, AsInteger and ToJson read the payload that matches the
 * kind.
 */
#include "browser/page_value.h"

#include <json-glib/json-glib.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "base/ascii_text.h"
#include "base/decimal.h"

namespace bv {

namespace {

// Deleters that let unique_ptr release GLib objects and JSON nodes on every return path.
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct NodeFree {
  void operator()(JsonNode* node) const { json_node_unref(node); }
};
using NodePtr = std::unique_ptr<JsonNode, NodeFree>;

std::string NodeToJson(JsonNode* node) {
  char* text = json_to_string(node, FALSE);
  // A null result from json_to_string becomes an empty string.
  std::string json = text ? text : "";
  g_free(text);
  return json;
}

PageValue FromNode(JsonNode* node) {
  switch (JSON_NODE_TYPE(node)) {
    case JSON_NODE_NULL:
      return PageValue::Null();
    case JSON_NODE_OBJECT:
    case JSON_NODE_ARRAY:
      // Objects and arrays are written back to compact JSON, which TJScriptArray parses again when
      // read.
      return PageValue::Object(NodeToJson(node));
    case JSON_NODE_VALUE:
      break;
  }
  switch (json_node_get_value_type(node)) {
    case G_TYPE_BOOLEAN:
      return PageValue::Boolean(json_node_get_boolean(node));
    case G_TYPE_INT64:
      // json-glib stores JSON integers as 64-bit values, so large integers keep every digit here.
      return PageValue::Integer(json_node_get_int(node));
    case G_TYPE_DOUBLE:
      return PageValue::Number(json_node_get_double(node));
    case G_TYPE_STRING:
      return PageValue::Text(Utf8ToText(json_node_get_string(node)));
    default:
      // Any other value type gives undefined.
      return PageValue();
  }
}

// Parses one JSON text; nullptr when malformed.
NodePtr ParseJson(std::string_view json) {
  std::unique_ptr<JsonParser, GObjectUnref> parser(json_parser_new_immutable());
  if (!json_parser_load_from_data(parser.get(), json.data(), static_cast<gssize>(json.size()),
                                  nullptr))
    return nullptr;
  JsonNode* root = json_parser_get_root(parser.get());
  // The root belongs to the parser, so it takes its own reference to stay valid after the parser
  // is unreferenced. A document without a root gives nullptr.
  return NodePtr(root ? json_node_ref(root) : nullptr);
}

}  // namespace

PageValue PageValue::Null() {
  PageValue v;
  v.kind_ = Kind::kNull;
  return v;
}

PageValue PageValue::Boolean(bool value) {
  PageValue v;
  v.kind_ = Kind::kBoolean;
  v.boolean_ = value;
  return v;
}

PageValue PageValue::Number(double value) {
  PageValue v;
  v.kind_ = Kind::kNumber;
  v.number_ = value;
  return v;
}

PageValue PageValue::Integer(std::int64_t value) {
  PageValue v;
  v.kind_ = Kind::kNumber;
  // integer_ keeps the exact value when the double cannot, for example 2^53 + 1.
  v.number_ = static_cast<double>(value);
  v.integral_ = true;
  v.integer_ = value;
  return v;
}

PageValue PageValue::Text(UString value) {
  PageValue v;
  v.kind_ = Kind::kText;
  v.text_ = std::move(value);
  return v;
}

PageValue PageValue::Object(std::string json) {
  PageValue v;
  v.kind_ = Kind::kObject;
  v.json_ = std::move(json);
  return v;
}

UString PageValue::AsText() const {
  switch (kind_) {
    case Kind::kUndefined:
    case Kind::kNull:
      return u"";
    case Kind::kBoolean:
      return boolean_ ? u"true" : u"false";
    case Kind::kNumber: {
      // Integers print exactly. Other numbers use up to 15 significant digits, so 0.1 gives "0.1"
      // and 1e21 gives "1e+21".
      if (integral_) return AsciiToText(std::to_string(integer_));
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.15g", number_);
      return AsciiToText(buffer);
    }
    case Kind::kText:
      return text_;
    case Kind::kObject:
      return Utf8ToText(json_);
  }
  return u"";
}

bool PageValue::AsBoolean() const {
  switch (kind_) {
    case Kind::kBoolean:
      return boolean_;
    case Kind::kNumber:
      return number_ != 0;
    case Kind::kText: {
      // The text is trimmed and lowercased: " TRUE " and "2" give true, while "0" and "yes" give
      // false.
      const UString t = AsciiLower(TrimText(text_));
      if (t == u"true") return true;
      std::int64_t n = 0;
      return ReadInteger(UStringView(t), n) && n != 0;
    }
    default:
      return false;
  }
}

std::int64_t PageValue::AsInteger(std::int64_t fallback) const {
  switch (kind_) {
    case Kind::kBoolean:
      return boolean_ ? 1 : 0;
    case Kind::kNumber:
      if (integral_) return integer_;
      // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN and infinities give the
      // fallback.
      return std::isfinite(number_) ? static_cast<std::int64_t>(number_) : fallback;
    case Kind::kText: {
      std::int64_t n = 0;
      return ReadInteger(UStringView(TrimText(text_)), n) ? n : fallback;
    }
    default:
      return fallback;
  }
}

std::string PageValue::ToJson() const {
  // The node is released by NodePtr on the early returns as well.
  NodePtr node(json_node_alloc());
  switch (kind_) {
    case Kind::kUndefined:
      return "";
    case Kind::kNull:
      return "null";
    case Kind::kObject:
      return json_;
    case Kind::kBoolean:
      json_node_init_boolean(node.get(), boolean_);
      break;
    case Kind::kNumber:
      if (integral_)
        json_node_init_int(node.get(), integer_);
      else if (std::isfinite(number_))
        json_node_init_double(node.get(), number_);
      else
        return "null";
      break;
    case Kind::kText:
      // Text is converted to UTF-8 before json-glib copies it.
      json_node_init_string(node.get(), TextToUtf8(text_).c_str());
      break;
  }
  return NodeToJson(node.get());
}

PageValue PageValue::FromJson(std::string_view json) {
  NodePtr node = ParseJson(json);
  return node ? FromNode(node.get()) : PageValue();
}

std::vector<PageValue> PageValue::ArgumentsFromJson(std::string_view json) {
  std::vector<PageValue> values;
  NodePtr node = ParseJson(json);
  // Malformed JSON or a root that is not an array gives an empty argument list.
  if (!node || !JSON_NODE_HOLDS_ARRAY(node.get())) return values;
  JsonArray* array = json_node_get_array(node.get());
  const unsigned count = json_array_get_length(array);
  values.reserve(count);
  for (unsigned i = 0; i < count; ++i)
    values.push_back(FromNode(json_array_get_element(array, i)));
  return values;
}

}  // namespace bv
