// Parsers, trees and node handles over the tree-sitter runtime.
//
// Ownership:
//   - A Parser is shared (std::shared_ptr) by whoever made it and by every tree
//     it made; the last owner to let go releases the tree-sitter parser.
//   - The caller of Parse or Copy owns the Tree (std::unique_ptr).
//   - A Tree owns its Node handles. Every operation that returns a node hands
//     out a `Node*` from the tree's cache, so one syntax node reached twice in
//     one tree is one handle and handles can be compared by address. nullptr
//     means "no node". Handles stay put and valid while their tree lives and is
//     not closed; a handle does not keep its tree alive.
//   - Texts that nodes return are owned copies, but for TypeName's view of the
//     grammar's own name.
//
// Nothing here reports errors; a tree, its handles and its parser are used by
// one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <absl/container/flat_hash_set.h>
#include <tree_sitter/api.h>

#include "treesitter/internal/lang/lang.h"

namespace quillmet::treesitter {

using lang::SymbolType;
inline constexpr SymbolType SymbolTypeRegular = SymbolType::Regular;
inline constexpr SymbolType SymbolTypeAnonymous = SymbolType::Anonymous;
inline constexpr SymbolType SymbolTypeAuxiliary = SymbolType::Auxiliary;

// A position in source text: 0-based row, and column counted in bytes.
struct Point {
  uint32_t Row;
  uint32_t Column;

  friend bool operator==(const Point&, const Point&) = default;
};

// A stretch of source text.
struct Range {
  Point StartPoint;
  Point EndPoint;
  uint32_t StartByte;
  uint32_t EndByte;
};

enum InputEncoding {
  InputEncodingUTF8 = TSInputEncodingUTF8,
  InputEncodingUTF16 = TSInputEncodingUTF16,
};

// One change of a source text: bytes StartIndex..OldEndIndex of the old text
// became bytes StartIndex..NewEndIndex of the new one.
struct EditInput {
  uint32_t StartIndex;
  uint32_t OldEndIndex;
  uint32_t NewEndIndex;
  Point StartPoint;
  Point OldEndPoint;
  Point NewEndPoint;

  // The same change as tree-sitter's edit record.
  TSInputEdit c() const;
};

class Tree;

// A handle on one node of a tree. Handles are made and owned by their tree;
// callers hold `Node*` and never copy or free them. Queries must be asked of
// a handle whose tree is alive and open.
class Node {
 public:
  // Handles are made by their tree's node cache alone; the key is its pass.
  class MadeByTree {
    friend class Tree;
    MadeByTree() = default;
  };
  Node(MadeByTree, TSNode c, Tree* t) : c_(c), t_(t) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Queries.
  uint32_t StartByte() const;
  uint32_t EndByte() const;
  Point StartPoint() const;
  Point EndPoint() const;
  TSSymbol Symbol() const;
  std::string Type() const;    // the empty text when the grammar gives none
  // Type() without the copy: the grammar's own text, which lives as long as
  // the grammar does. For walks that only compare it.
  std::string_view TypeName() const;
  std::string String() const;  // the subtree as an S-expression
  bool Equal(const Node& other) const;  // same tree and same syntax node
  bool IsNull() const;
  bool IsNamed() const;
  bool IsMissing() const;
  bool HasChanges() const;
  bool HasError() const;
  uint32_t ChildCount() const;  // anonymous children included
  uint32_t NamedChildCount() const;
  // The node's bytes of `input`, the text its tree was parsed from.
  std::string Content(std::string_view input) const;

  // Navigation: a handle of the same tree, or nullptr. Indexes are taken
  // modulo 2^32.
  Node* Parent() const;
  Node* Child(int64_t idx) const;
  Node* NamedChild(int64_t idx) const;
  Node* ChildByFieldName(std::string_view name) const;
  Node* NextSibling() const;
  Node* NextNamedSibling() const;
  Node* PrevSibling() const;
  Node* PrevNamedSibling() const;

  // Moves the start this handle holds to where it lies in the changed text.
  // The handle stays filed in its tree's cache under its former value.
  void Edit(const EditInput& edit);

  // The tree-sitter node value the handle holds.
  const TSNode& c() const { return c_; }

 private:
  TSNode c_;
  Tree* t_;
};

class Parser : public std::enable_shared_from_this<Parser> {
 public:
  ~Parser() { Close(); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // A grammar the runtime refuses leaves the parser with the one it had.
  void SetLanguage(const lang::Language& l);

  // Parses the whole of `content` (UTF-8), reusing `oldTree` when given. The
  // tree refers to neither `content` nor `oldTree` afterwards.
  std::unique_ptr<Tree> Parse(const Tree* oldTree, std::string_view content);

  // Parse time limit in microseconds; 0 means none.
  int64_t OperationLimit() const;
  void SetOperationLimit(int64_t limit);

  // Makes the next parse start afresh instead of resuming an interrupted one.
  void Reset();

  // An empty list means the whole document; a list the runtime refuses
  // (overlapping or reversed ranges) leaves the previous ranges in force.
  void SetIncludedRanges(std::span<const Range> ranges);

  // Not supported: ends the process.
  [[noreturn]] void Debug();

  // Releases the tree-sitter parser; only the first call does anything.
  // Trees the parser made stay usable. A closed parser ignores new settings,
  // reads a limit of 0, and parses to trees without a tree-sitter tree.
  void Close();

 private:
  friend std::shared_ptr<Parser> NewParser();
  friend class Tree;
  Parser();

  std::unique_ptr<Tree> newTree(TSTree* c);

  bool isClosed_ = false;
  TSParser* c_;  // nullptr once closed
};

// A new parser with no grammar, no time limit, reading whole documents.
std::shared_ptr<Parser> NewParser();

// Owns one tree-sitter tree.
class BaseTree {
 public:
  explicit BaseTree(TSTree* c) : c_(c) {}
  ~BaseTree() { Close(); }
  BaseTree(const BaseTree&) = delete;
  BaseTree& operator=(const BaseTree&) = delete;

  TSTree* c() const { return c_; }

  // Releases the tree-sitter tree; only the first call does anything.
  void Close();

 private:
  TSTree* c_;
  bool isClosed_ = false;
};

class Tree {
 public:
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // A tree of its own, with its own handles, made by the same parser.
  std::unique_ptr<Tree> Copy() const;

  // The root's handle: the same one on every call.
  Node* RootNode();

  // Releases the tree-sitter tree. The handles may no longer be used.
  void Close() { base_.Close(); }

  // Follows a change of the source text, so that the tree can be passed as
  // the old tree of the next parse. Handles keep their former positions.
  void Edit(const EditInput& edit);

 private:
  friend class Parser;
  friend class Node;

  // The node cache files each handle under the whole node value it was made
  // with: two values are one key only when their context words, id and tree
  // are all equal. The index holds handle addresses and finds them by the
  // value the handle holds, so no value is stored twice.
  struct HandleHash {
    using is_transparent = void;
    size_t operator()(const TSNode& value) const;
    size_t operator()(const Node* handle) const { return (*this)(handle->c()); }
  };
  struct HandleEqual {
    using is_transparent = void;
    static bool Same(const TSNode& a, const TSNode& b);
    bool operator()(const TSNode& a, const TSNode& b) const { return Same(a, b); }
    bool operator()(const Node* a, const Node* b) const { return Same(a->c(), b->c()); }
    bool operator()(const Node* a, const TSNode& b) const { return Same(a->c(), b); }
    bool operator()(const TSNode& a, const Node* b) const { return Same(a, b->c()); }
  };

  Tree(TSTree* c, std::shared_ptr<Parser> p);

  // The handle for node value `value`, made on first sight; nullptr for the
  // null node.
  Node* cachedNode(TSNode value);

  // Called by Node::Edit before `handle` takes another value: a handle still
  // filed in the index under the value it holds moves to `edited_`, so that
  // it stays filed under the value it had.
  void keepFiledBeforeEdit(Node* handle);

  BaseTree base_;
  std::shared_ptr<Parser> p_;
  // The handles, made in order; a deque never moves what it holds.
  std::deque<Node> handles_;
  // Every handle whose value is still the one it was filed under.
  absl::flat_hash_set<Node*, HandleHash, HandleEqual> index_;
  // Handles that Node::Edit moved, under the values they were filed under.
  // Empty unless a handle was edited, which the snapshot never does.
  std::unordered_map<TSNode, Node*, HandleHash, HandleEqual> edited_;
};

}  // namespace quillmet::treesitter
