#include "novel/html_dom.h"

#include <gumbo.h>

#include <memory>

namespace bv {

namespace {

struct GumboOutputFree {
  void operator()(GumboOutput* output) const {
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
};
using GumboOutputPtr = std::unique_ptr<GumboOutput, GumboOutputFree>;

std::string ElementName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  std::string name(piece.data ? piece.data : "", piece.length);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

}  // namespace

std::string_view DomNode::Attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes)
    if (key == name) return value;
  return {};
}

HtmlDom::HtmlDom(std::string_view utf8) {
  GumboOutputPtr output(gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size()));
  if (!output) return;
  // Iterative copy: real pages nest deeply enough to make recursion a risk.
  struct Pending {
    const GumboNode* source;
    DomNode* parent;
  };
  std::vector<Pending> stack{{output->root, nullptr}};
  while (!stack.empty()) {
    const Pending item = stack.back();
    stack.pop_back();
    const GumboNode* source = item.source;
    DomNode& node = nodes_.emplace_back();
    node.index = nodes_.size() - 1;
    node.parent = item.parent;
    if (item.parent) item.parent->children.push_back(&node);
    if (source->type == GUMBO_NODE_TEXT || source->type == GUMBO_NODE_WHITESPACE ||
        source->type == GUMBO_NODE_CDATA) {
      node.isText = true;
      node.text = source->v.text.text;
      continue;
    }
    if (source->type != GUMBO_NODE_ELEMENT && source->type != GUMBO_NODE_TEMPLATE) {
      node.isText = true;  // comments become empty text
      continue;
    }
    const GumboElement& element = source->v.element;
    node.tag = ElementName(element);
    node.attributes.reserve(element.attributes.length);
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      node.attributes.emplace_back(attribute->name, attribute->value);
    }
    if (!root_) root_ = &node;
    if (node.tag == "body" && !body_) body_ = &node;
    if (node.tag == "head" && !head_) head_ = &node;
    node.children.reserve(element.children.length);
    for (unsigned i = element.children.length; i-- > 0;)
      stack.push_back({static_cast<const GumboNode*>(element.children.data[i]), &node});
  }
  if (!body_) body_ = root_;
}

void AppendAllText(const DomNode* node, std::string& out) {
  if (node->isText) {
    out += node->text;
    return;
  }
  for (const DomNode* child : node->children)
    AppendAllText(child, out);
}

}  // namespace bv
