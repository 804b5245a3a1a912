#include "treesitter/bindings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace quillmet::treesitter {

namespace {

TSPoint ToTS(Point p) { return TSPoint{p.Row, p.Column}; }
Point FromTS(TSPoint p) { return Point{p.row, p.column}; }

std::string OwnedText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

// --- Parser ---------------------------------------------------------------

Parser::Parser() : c_(ts_parser_new()) {}

std::shared_ptr<Parser> NewParser() { return std::shared_ptr<Parser>(new Parser()); }

void Parser::SetLanguage(const lang::Language& l) {
  if (!c_) return;
  (void)ts_parser_set_language(c_, lang::LanguagePtr(l));
}

std::unique_ptr<Tree> Parser::Parse(const Tree* oldTree, std::string_view content) {
  if (!c_) return newTree(nullptr);
  const TSTree* old = oldTree ? oldTree->base_.c() : nullptr;
  // tree-sitter gets a private copy of the bytes, released as soon as it is
  // done: the tree keeps no reference into it, nor into `content`.
  std::unique_ptr<char[]> copy;
  if (!content.empty()) {
    copy.reset(new char[content.size()]);
    std::memcpy(copy.get(), content.data(), content.size());
  }
  TSTree* c = ts_parser_parse_string_encoding(c_, old, copy.get(),
                                              static_cast<uint32_t>(content.size()),
                                              TSInputEncodingUTF8);
  copy.reset();
  return newTree(c);
}

std::unique_ptr<Tree> Parser::newTree(TSTree* c) {
  return std::unique_ptr<Tree>(new Tree(c, shared_from_this()));
}

int64_t Parser::OperationLimit() const {
  return c_ ? static_cast<int64_t>(ts_parser_timeout_micros(c_)) : 0;
}

void Parser::SetOperationLimit(int64_t limit) {
  if (!c_) return;
  ts_parser_set_timeout_micros(c_, static_cast<uint64_t>(limit));
}

void Parser::Reset() {
  if (c_) ts_parser_reset(c_);
}

void Parser::SetIncludedRanges(std::span<const Range> ranges) {
  if (!c_) return;
  std::vector<TSRange> c;
  c.reserve(ranges.size());
  for (const Range& r : ranges) {
    c.push_back(TSRange{ToTS(r.StartPoint), ToTS(r.EndPoint), r.StartByte, r.EndByte});
  }
  (void)ts_parser_set_included_ranges(c_, c.data(), static_cast<uint32_t>(c.size()));
}

void Parser::Debug() {
  std::fputs("treesitter: Parser::Debug is not implemented yet\n", stderr);
  std::abort();
}

void Parser::Close() {
  if (!isClosed_) ts_parser_delete(c_);
  // A closed parser then reads as one without a tree-sitter parser, not as
  // freed memory.
  c_ = nullptr;
  isClosed_ = true;
}

// --- Trees ----------------------------------------------------------------

void BaseTree::Close() {
  if (!isClosed_) ts_tree_delete(c_);
  // A closed tree then reads as one without a tree-sitter tree, not as
  // freed memory.
  c_ = nullptr;
  isClosed_ = true;
}

Tree::Tree(TSTree* c, std::shared_ptr<Parser> p) : base_(c), p_(std::move(p)) {}

// A parse that produced no tree (no grammar, or its time limit ran out) gives
// a tree without a tree-sitter tree: it has no root, and copies and edits of
// it do nothing.
std::unique_ptr<Tree> Tree::Copy() const {
  return p_->newTree(base_.c() ? ts_tree_copy(base_.c()) : nullptr);
}

Node* Tree::RootNode() {
  if (!base_.c()) return nullptr;
  return cachedNode(ts_tree_root_node(base_.c()));
}

void Tree::Edit(const EditInput& edit) {
  if (!base_.c()) return;
  TSInputEdit c = edit.c();
  ts_tree_edit(base_.c(), &c);
}

Node* Tree::cachedNode(TSNode value) {
  if (ts_node_is_null(value)) return nullptr;
  // An edited handle holds another value than the one it is filed under, so
  // it is never entered in the index, which finds handles by what they hold.
  if (!edited_.empty()) {
    if (auto it = edited_.find(value); it != edited_.end()) return it->second;
  }
  // One probe of the index, whether the handle is found or made.
  return *index_.lazy_emplace(value, [&](const auto& file) {
    file(&handles_.emplace_back(Node::MadeByTree(), value, this));
  });
}

void Tree::keepFiledBeforeEdit(Node* handle) {
  auto it = index_.find(handle->c());
  if (it == index_.end() || *it != handle) return;  // moved by an earlier edit
  index_.erase(it);
  edited_.emplace(handle->c(), handle);
}

// A node's id is the address of its entry in its parent's array of
// children, and a walk reaches siblings one after another. The hash keeps the
// ids of one 32 KiB stretch of memory in neighbouring slots of the index, so
// that most probes find their cache line loaded already, and spreads the
// stretches themselves with a multiplicative mix. The low seven bits mix the
// whole id. This follows how Abseil's flat_hash_set (as of its 2022 releases)
// uses a hash: bits 7 and up choose the position, the low seven are compared
// before a handle is looked at. An index that split the bits otherwise would
// still find every handle, only without the locality; so do small indexes,
// whose positions come from the id's own low bits. Equality compares every
// member of the value.
size_t Tree::HandleHash::operator()(const TSNode& value) const {
  const uint64_t id = reinterpret_cast<uintptr_t>(value.id);
  const uint64_t stretch = (id >> 15) * 0x9E3779B97F4A7C15ull >> 19;
  const uint64_t entry = (id >> 3) & 4095;
  const uint64_t tag = (id >> 3) * 0xFF51AFD7ED558CCDull >> 57;
  return static_cast<size_t>(stretch << 19 | entry << 7 | tag);
}

bool Tree::HandleEqual::Same(const TSNode& a, const TSNode& b) {
  return a.id == b.id && a.tree == b.tree && a.context[0] == b.context[0] &&
         a.context[1] == b.context[1] && a.context[2] == b.context[2] &&
         a.context[3] == b.context[3];
}

// --- Edits ----------------------------------------------------------------

TSInputEdit EditInput::c() const {
  return TSInputEdit{StartIndex,       OldEndIndex,       NewEndIndex,
                     ToTS(StartPoint), ToTS(OldEndPoint), ToTS(NewEndPoint)};
}

void Node::Edit(const EditInput& edit) {
  TSInputEdit record = edit.c();
  TSNode value = c_;
  ts_node_edit(&value, &record);
  if (Tree::HandleEqual::Same(value, c_)) return;
  t_->keepFiledBeforeEdit(this);
  c_ = value;
}

// --- Node queries ---------------------------------------------------------

uint32_t Node::StartByte() const { return ts_node_start_byte(c_); }
uint32_t Node::EndByte() const { return ts_node_end_byte(c_); }
Point Node::StartPoint() const { return FromTS(ts_node_start_point(c_)); }
Point Node::EndPoint() const { return FromTS(ts_node_end_point(c_)); }
TSSymbol Node::Symbol() const { return ts_node_symbol(c_); }
std::string Node::Type() const { return std::string(TypeName()); }

std::string_view Node::TypeName() const {
  const char* name = ts_node_type(c_);
  return name ? std::string_view(name) : std::string_view();
}

std::string Node::String() const {
  std::unique_ptr<char, decltype(&std::free)> buffer(ts_node_string(c_), &std::free);
  return OwnedText(buffer.get());
}

bool Node::Equal(const Node& other) const { return ts_node_eq(c_, other.c_); }
bool Node::IsNull() const { return ts_node_is_null(c_); }
bool Node::IsNamed() const { return ts_node_is_named(c_); }
bool Node::IsMissing() const { return ts_node_is_missing(c_); }
bool Node::HasChanges() const { return ts_node_has_changes(c_); }
bool Node::HasError() const { return ts_node_has_error(c_); }
uint32_t Node::ChildCount() const { return ts_node_child_count(c_); }
uint32_t Node::NamedChildCount() const { return ts_node_named_child_count(c_); }

std::string Node::Content(std::string_view input) const {
  uint32_t start = StartByte();
  uint32_t end = EndByte();
  // A shorter input than the tree's text is a caller error; give what is there.
  if (start > input.size()) return std::string();
  return std::string(input.substr(start, end - start));
}

// --- Navigation -----------------------------------------------------------

Node* Node::Parent() const { return t_->cachedNode(ts_node_parent(c_)); }

Node* Node::Child(int64_t idx) const {
  return t_->cachedNode(ts_node_child(c_, static_cast<uint32_t>(idx)));
}

Node* Node::NamedChild(int64_t idx) const {
  return t_->cachedNode(ts_node_named_child(c_, static_cast<uint32_t>(idx)));
}

Node* Node::ChildByFieldName(std::string_view name) const {
  // No field name holds a zero byte, and the runtime would read past the end
  // of the grammar's name while comparing one that does.
  if (name.find('\0') != std::string_view::npos) return nullptr;
  // The runtime reads the name as a zero-terminated C string.
  std::string copy(name);
  return t_->cachedNode(
      ts_node_child_by_field_name(c_, copy.c_str(), static_cast<uint32_t>(name.size())));
}

Node* Node::NextSibling() const { return t_->cachedNode(ts_node_next_sibling(c_)); }
Node* Node::NextNamedSibling() const { return t_->cachedNode(ts_node_next_named_sibling(c_)); }
Node* Node::PrevSibling() const { return t_->cachedNode(ts_node_prev_sibling(c_)); }
Node* Node::PrevNamedSibling() const { return t_->cachedNode(ts_node_prev_named_sibling(c_)); }

}  // namespace quillmet::treesitter
