#include "daemon/lang/python/parsing.h"

#include <stack>
#include <string>
#include <unordered_set>

#include "daemon/lang/common/structs.h"
#include "daemon/lang/common/util.h"
#include "treesitter/bindings.h"
#include "treesitter/python/python.h"

namespace quillmet::python {

namespace {

using treesitter::Node;

// The source text of the file at `path`: its lines joined by line feeds, with
// none after the last.
Result<std::string> readSource(std::string_view path) {
  common::ReadLinesResult read = common::ReadLines(std::string(path));
  if (!read.status) return std::unexpected(read.status.error());
  return std::move(read.lines).TakeJoined();
}

// Records the functions, plain or decorated, that stand directly in the body
// of class `c`. Nothing deeper is looked at.
void scanClassBody(const Node& c, std::string_view path, std::string_view input,
                   std::vector<common::ASTNode>& nodes) {
  for (uint32_t k = 0, n = c.ChildCount(); k < n; ++k) {
    const Node* body = c.Child(k);
    if (body->TypeName() != "block") continue;
    for (uint32_t i = 0, members = body->ChildCount(); i < members; ++i) {
      const Node* m = body->Child(i);
      std::string_view type = m->TypeName();
      if (type == "function_definition") {
        nodes.push_back(common::NewASTNode(*m, &c, path, input));
      } else if (type == "decorated_definition") {
        nodes.push_back(common::NewASTDecoratedNode(*m, &c, path, input));
      }
    }
  }
}

// The store keeps one row per key and checksum. Two records of one file that
// agree in both (a function defined identically in two branches, or repeated
// dispatch stubs) would make it refuse the whole file, so only the first of
// them is kept.
void dropExactRepeats(std::vector<common::ASTNode>& nodes) {
  std::unordered_set<std::string> seen;
  std::erase_if(nodes, [&seen](const common::ASTNode& record) {
    // A checksum has a fixed length, so this concatenation is unambiguous.
    return !seen.insert(record.Checksum + record.Path).second;
  });
}

}  // namespace

std::vector<common::ASTNode> parse(std::string_view path, std::string_view input) {
  std::shared_ptr<treesitter::Parser> parser = treesitter::NewParser();
  parser->SetLanguage(treesitter::python::GetLanguage());
  std::unique_ptr<treesitter::Tree> tree = parser->Parse(nullptr, input);
  Node* root = tree->RootNode();

  std::vector<common::ASTNode> nodes;
  // An explicit stack keeps deep nesting off the call stack. The root is the
  // only node without a parent and the first one popped; it is recognised by
  // identity, since asking every node for its parent costs a descent from the
  // root each time.
  std::stack<Node*, std::vector<Node*>> toVisit;
  toVisit.push(root);
  while (!toVisit.empty()) {
    Node* node = toVisit.top();
    toVisit.pop();
    if (node == root) nodes.push_back(common::NewRootASTNode(*node, path, input));

    std::string_view t = node->TypeName();
    if (t == "import" || t == "import_statement") {
      nodes.push_back(common::NewASTImportNode(*node, nullptr, path, input));
    } else if (t == "function_definition") {
      nodes.push_back(common::NewASTNode(*node, nullptr, path, input));
    } else if (t == "class_definition") {
      nodes.push_back(common::NewASTNode(*node, nullptr, path, input));
      scanClassBody(*node, path, input, nodes);
    } else {
      // Children pushed first to last, so the last one is visited first.
      for (uint32_t i = 0, n = node->ChildCount(); i < n; ++i) toVisit.push(node->Child(i));
    }
  }
  dropExactRepeats(nodes);
  return nodes;
}

Status ParsePythonFile(std::string_view path, common::DB& db, std::string_view treeish) {
  Result<std::string> input = readSource(path);
  if (!input) return Wrap("error loading file", input.error());
  std::vector<common::ASTNode> nodes = parse(path, *input);
  if (Status stored = db.AddNodes(nodes, treeish); !stored) {
    return Wrap("unable to store AST nodes", stored.error());
  }
  return {};
}

}  // namespace quillmet::python
