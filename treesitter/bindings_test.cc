/*
 * Tests the tree-sitter bindings against the Python grammar: parser settings and lifetimes, the
 * node cache's rule of one handle per node value, node attributes, navigation and edits. Most
 * tests parse a short source through ParsePython and reach nodes by child index, comparing the
 * returned `Node*` by address, since the cache hands out the same handle whenever a route yields
 * an equal value. The edit tests follow both kinds of edit: Tree::Edit leaves every handle's value
 * untouched, so navigation after it makes new handles, while Node::Edit moves one handle's value
 * and keeps that handle filed under the value it had before.
 */
#include "treesitter/bindings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "treesitter/python/python.h"

namespace quillmet::treesitter {
namespace {

// The aliases in bindings.h must name the same enumerators as lang's, checked at compile time.
static_assert(SymbolTypeRegular == lang::SymbolType::Regular);
static_assert(SymbolTypeAnonymous == lang::SymbolType::Anonymous);
static_assert(SymbolTypeAuxiliary == lang::SymbolType::Auxiliary);

// Child and NamedChild cast their int64 index to uint32, so kTwoToThe32 + i reaches child i, and
// -1 becomes 4294967295, past any child count.
constexpr int64_t kTwoToThe32 = int64_t{1} << 32;

// Parser's constructor is private, so NewParser is the only way to get one, already in a
// shared_ptr.
std::shared_ptr<Parser> NewPythonParser() {
  auto parser = NewParser();
  parser->SetLanguage(python::GetLanguage());
  return parser;
}

// The tree keeps its parser alive; the caller needs only the tree.
std::unique_ptr<Tree> ParsePython(std::string_view source) {
  // The temporary shared_ptr dies at the end of the statement, but the Tree keeps its own copy in
  // p_, so the parser outlives this line.
  return NewPythonParser()->Parse(nullptr, source);
}

// Cache keys are whole node values: all six members must agree.
bool SameValue(const TSNode& a, const TSNode& b) {
  // Mirrors Tree::HandleEqual::Same, which is private to Tree, so tests can compare values the way
  // the cache does.
  return a.context[0] == b.context[0] && a.context[1] == b.context[1] &&
         a.context[2] == b.context[2] && a.context[3] == b.context[3] && a.id == b.id &&
         a.tree == b.tree;
}

// Pre-order walk; every Child(i) goes through the tree's cachedNode, so a walk leaves one handle
// per node in the cache. Recursion depth is the tree's depth.
void ForEachNode(Node* node, const std::function<void(Node*)>& visit) {
  visit(node);
  for (uint32_t i = 0; i < node->ChildCount(); ++i) ForEachNode(node->Child(i), visit);
}

// A tree that parses without errors and holds keywords, punctuation, fields,
// comments, nesting and a multi-byte character inside a string.
constexpr std::string_view kValidSource =
    "import os\n"
    "from a import (b, c)\n"
    "\n"
    "@decorator\n"
    "class K(Base):\n"
    "    \"\"\"d\xC3\xA9j\xC3\xA0\"\"\"\n"
    "\n"
    "    def m(self, x=1, *args, **kw) -> int:\n"
    "        # comment\n"
    "        return [i for i in x if i]\n"
    "\n"
    "\n"
    "async def f():\n"
    "    await g()";

// --- Parser and tree ------------------------------------------------------

TEST(ParserTest, OperationLimitStartsUnlimitedAndKeepsWhatIsSet) {
  auto parser = NewParser();
  // NewParser sets no limit, and 0 reads as none.
  EXPECT_EQ(parser->OperationLimit(), 0);
  parser->SetOperationLimit(1500);
  EXPECT_EQ(parser->OperationLimit(), 1500);
}

TEST(ParserTest, EmptyContentGivesAnEmptyModule) {
  // Parse allocates no copy for empty content and hands tree-sitter a null pointer with length 0;
  // the root is still a module spanning bytes 0..0, and Child(0) yields the null node, which
  // cachedNode turns into nullptr.
  auto tree = ParsePython("");
  Node* root = tree->RootNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Type(), "module");
  EXPECT_EQ(root->ChildCount(), 0u);
  EXPECT_EQ(root->StartByte(), 0u);
  EXPECT_EQ(root->EndByte(), 0u);
  EXPECT_EQ(root->Child(0), nullptr);
}

TEST(ParserTest, ZeroBytesAreParsedLikeAnyOtherByte) {
  // The length is given explicitly because the C-string constructor would stop at the zero byte:
  // "x = 1" (5) + zero (1) + newline (1) + "y = 2" (5) = 12. Parse copies size() bytes, so EndByte
  // reaches 12.
  const std::string source("x = 1\0\ny = 2", 12);
  auto tree = ParsePython(source);
  Node* root = tree->RootNode();
  EXPECT_EQ(root->EndByte(), source.size());
  EXPECT_TRUE(root->HasError());
  // Despite the error at the zero byte, the last statement starts after the newline, at row 1,
  // column 0.
  Node* last = root->Child(root->ChildCount() - 1);
  EXPECT_EQ(last->Content(source), "y = 2");
  EXPECT_EQ(last->StartPoint(), (Point{1, 0}));
}

TEST(ParserTest, TreeAndItsTextsOutliveTheContent) {
  auto source = std::make_unique<std::string>("import os\n");
  auto tree = ParsePython(*source);
  // Overwriting and then freeing the source shows that Parse read a private copy: any later read
  // through `source` would see '#' or freed memory, which the sanitizer reports.
  source->assign(source->size(), '#');
  source.reset();

  Node* statement = tree->RootNode()->Child(0);
  // Type and String return owned copies, so both stay valid after tree.reset().
  std::string type = statement->Type();
  std::string sexp = tree->RootNode()->String();
  // "import os" is 9 bytes; the newline is not part of the statement.
  EXPECT_EQ(statement->EndByte(), 9u);
  tree.reset();
  EXPECT_EQ(type, "import_statement");
  EXPECT_EQ(sexp, "(module (import_statement name: (dotted_name (identifier))))");
}

TEST(ParserTest, TreeOutlivesItsClosedParser) {
  auto parser = NewPythonParser();
  auto tree = parser->Parse(nullptr, "import os\n");
  parser->Close();
  // The second Close does nothing, because isClosed_ is already set.
  parser->Close();
  // Only the test's reference goes; the tree's p_ keeps the closed parser alive for Copy, which
  // needs newTree and not the tree-sitter parser.
  parser.reset();

  Node* root = tree->RootNode();
  EXPECT_EQ(root->Child(0)->Type(), "import_statement");
  auto copy = tree->Copy();
  EXPECT_EQ(copy->RootNode()->String(), root->String());
}

TEST(ParserTest, CloseTwiceThenDestroy) {
  auto parser = NewPythonParser();
  auto tree = parser->Parse(nullptr, "import os\n");
  auto copy = tree->Copy();
  // Close on tree and parser, then the destructors call Close again at scope end; isClosed_ keeps
  // each release to one.
  tree->Close();
  tree->Close();
  // A copy owns its own syntax tree.
  EXPECT_EQ(copy->RootNode()->Child(0)->Type(), "import_statement");
  copy->Close();
  parser->Close();
  parser->Close();
  // Destroying closed objects must release nothing more: the sanitizer
  // reports a second release.
}

TEST(ParserTest, IncludedRanges) {
  constexpr std::string_view source = "import os\nimport sys\n";
  // firstLine covers bytes 0..9, "import os". The second range of `overlapping` starts at byte 4,
  // inside the first, so the runtime refuses the list; SetIncludedRanges discards that result,
  // leaving firstLine in force.
  const Range firstLine[] = {{{0, 0}, {0, 9}, 0, 9}};
  const Range overlapping[] = {{{0, 0}, {0, 9}, 0, 9}, {{0, 4}, {1, 5}, 4, 15}};
  auto parser = NewPythonParser();
  // Each call parses afresh; the temporary tree is destroyed once ChildCount has been read.
  auto statements = [&] { return parser->Parse(nullptr, source)->RootNode()->ChildCount(); };

  parser->SetIncludedRanges(firstLine);
  EXPECT_EQ(statements(), 1u);
  parser->SetIncludedRanges(overlapping);  // refused: the first line stays
  EXPECT_EQ(statements(), 1u);
  // An empty span passes a count of 0, which restores the whole document.
  parser->SetIncludedRanges({});  // the whole document again
  EXPECT_EQ(statements(), 2u);
}

TEST(ParserTest, ParseWithoutResultGivesATreeWithoutRoot) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Parser>()> make;
  };
  // Both cases end in a tree whose BaseTree holds nullptr: with no grammar the runtime returns no
  // tree, and a closed parser returns newTree(nullptr) without parsing, because SetLanguage after
  // Close returns early.
  const Case cases[] = {
      {"no grammar", [] { return NewParser(); }},
      {"closed parser",
       [] {
         auto parser = NewParser();
         parser->Close();
         parser->SetLanguage(python::GetLanguage());
         return parser;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = c.make()->Parse(nullptr, "import os\n");
    EXPECT_EQ(tree->RootNode(), nullptr);
    // Copy of such a tree hands nullptr to newTree, so the copy has no root either.
    EXPECT_EQ(tree->Copy()->RootNode(), nullptr);
    // An edit has nothing to move: the tree stays without a root, and a
    // parser that works reads the changed text whole when given it as the
    // old tree.
    tree->Edit(EditInput{0, 0, 1, {0, 0}, {0, 0}, {0, 1}});
    EXPECT_EQ(tree->RootNode(), nullptr);
    // The edit inserted one byte at the start, matching the "#" here. The old tree's BaseTree is
    // null, so Parse passes no old tree and the text is parsed whole as a comment.
    EXPECT_EQ(NewPythonParser()->Parse(tree.get(), "#import os\n")->RootNode()->String(), "(module (comment))");
  }
}

TEST(ParserTest, ResetAfterAnInterruptedParseStartsAfresh) {
  std::string big;
  // 20000 lines of 14 bytes give 280000 bytes, far more than a 1-microsecond limit allows, so the
  // parse stops and returns no tree.
  for (int i = 0; i < 20000; ++i) big += "x = [1, 2, 3]\n";
  auto parser = NewPythonParser();
  parser->SetOperationLimit(1);
  EXPECT_EQ(parser->Parse(nullptr, big)->RootNode(), nullptr);

  parser->SetOperationLimit(0);
  // Without Reset the next parse would resume the interrupted one over the big text instead of
  // parsing "import os".
  parser->Reset();
  auto tree = parser->Parse(nullptr, "import os\n");
  EXPECT_EQ(tree->RootNode()->String(),
            "(module (import_statement name: (dotted_name (identifier))))");
}

TEST(ParserDeathTest, DebugEndsTheProcess) {
  // The threadsafe style re-runs the test binary for the death test instead of forking the current
  // process; EXPECT_DEATH matches the text Debug writes to stderr.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto parser = NewParser();
  EXPECT_DEATH(parser->Debug(), "not implemented");
}

// --- Handle identity ------------------------------------------------------

TEST(NodeCacheTest, RootIsOneHandle) {
  auto tree = ParsePython("import os\n");
  Node* root = tree->RootNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tree->RootNode(), root);
  EXPECT_EQ(root->Child(0)->Parent(), root);
  // The root's parent, and each of its siblings, is the null node, which cachedNode maps to
  // nullptr.
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(root->NextSibling(), nullptr);
  EXPECT_EQ(root->NextNamedSibling(), nullptr);
  EXPECT_EQ(root->PrevSibling(), nullptr);
  EXPECT_EQ(root->PrevNamedSibling(), nullptr);
}

TEST(NodeCacheTest, IndexNamedIndexAndFieldReachOneHandle) {
  // A function_definition here has five children: "def", the name, the parameters, ":" and the
  // body block.
  auto tree = ParsePython("def f(): pass\n");
  Node* function = tree->RootNode()->Child(0);
  Node* keyword = function->Child(0);
  EXPECT_EQ(keyword->Type(), "def");
  EXPECT_FALSE(keyword->IsNamed());

  Node* name = function->Child(1);
  // Reached by index, by named index and by field, the name must come back as one handle, which
  // needs each route to yield a value equal in all six members, the cache's key.
  EXPECT_EQ(function->Child(1), name);
  EXPECT_EQ(function->NamedChild(0), name);
  EXPECT_EQ(function->ChildByFieldName("name"), name);
  EXPECT_EQ(name->Parent(), function);
  EXPECT_EQ(name->Content("def f(): pass\n"), "f");
}

TEST(NodeCacheTest, CopyHasItsOwnHandles) {
  auto tree = ParsePython("import os\n");
  // ts_tree_copy gives a new tree-sitter tree, so every value differs at least in its tree member,
  // and the copy's cache starts empty.
  auto copy = tree->Copy();
  Node* root = tree->RootNode();
  Node* copyRoot = copy->RootNode();
  EXPECT_NE(copyRoot, root);
  EXPECT_EQ(copy->RootNode(), copyRoot);
  EXPECT_EQ(tree->RootNode(), root);
  EXPECT_EQ(copyRoot->String(), root->String());

  EXPECT_TRUE(root->Equal(*tree->RootNode()));
  // Equal compares the tree as well, so a node and its copy's counterpart are never equal.
  EXPECT_FALSE(root->Equal(*copyRoot));
  EXPECT_FALSE(root->Child(0)->Equal(*copyRoot->Child(0)));
  EXPECT_EQ(copyRoot->Child(0)->Parent(), copyRoot);
}

// Holds for every node of a tree without errors: one handle per syntax node
// whichever way it is reached, and the attributes agree with the grammar.
TEST(NodeCacheTest, EveryNodeOfAValidTree) {
  // The walk below puts every node of the tree in the cache.
  auto tree = ParsePython(kValidSource);
  const lang::Language python = python::GetLanguage();
  size_t nodes = 0;
  ForEachNode(tree->RootNode(), [&](Node* node) {
    ++nodes;
    SCOPED_TRACE(node->Type() + " at " + std::to_string(node->StartByte()));
    EXPECT_FALSE(node->IsNull());
    EXPECT_FALSE(node->IsMissing());
    EXPECT_FALSE(node->HasError());
    EXPECT_FALSE(node->HasChanges());
    EXPECT_EQ(node->Type(), python.SymbolName(node->Symbol()));
    EXPECT_EQ(node->TypeName(), node->Type());
    // A node counts as named exactly when the grammar gives its symbol the Regular type.
    EXPECT_EQ(node->IsNamed(), python.SymbolType(node->Symbol()) == SymbolTypeRegular);
    EXPECT_LE(node->NamedChildCount(), node->ChildCount());
    // Content returns the node's full byte span of the source, so its size equals EndByte -
    // StartByte.
    EXPECT_EQ(node->Content(kValidSource).size(), node->EndByte() - node->StartByte());

    const uint32_t count = node->ChildCount();
    EXPECT_EQ(node->Child(count), nullptr);
    // -1 becomes 4294967295 and INT32_MIN becomes 2147483648 after the uint32 cast, both past any
    // child count here.
    EXPECT_EQ(node->Child(-1), nullptr);
    EXPECT_EQ(node->Child(INT32_MIN), nullptr);
    EXPECT_EQ(node->NamedChild(node->NamedChildCount()), nullptr);
    for (uint32_t i = 0; i < count; ++i) {
      Node* child = node->Child(i);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(node->Child(i), child);
      // The index is taken modulo 2^32, so this is child i again, and the same handle.
      EXPECT_EQ(node->Child(kTwoToThe32 + i), child);
      EXPECT_EQ(child->Parent(), node);
      EXPECT_EQ(child->PrevSibling(), i == 0 ? nullptr : node->Child(i - 1));
      EXPECT_EQ(child->NextSibling(), i + 1 == count ? nullptr : node->Child(i + 1));
    }
  });
  // Guards against a walk that stopped early and checked almost nothing.
  EXPECT_GT(nodes, 50u);
}

// --- Node attributes ------------------------------------------------------

TEST(NodeTest, ImportStatementAndItsKeyword) {
  constexpr std::string_view source = "import os\n";
  auto tree = ParsePython(source);
  Node* statement = tree->RootNode()->Child(0);
  EXPECT_EQ(statement->Type(), "import_statement");
  // The two children are the "import" keyword and the dotted_name; only the dotted_name is named.
  EXPECT_EQ(statement->ChildCount(), 2u);
  EXPECT_EQ(statement->NamedChildCount(), 1u);
  EXPECT_EQ(statement->StartPoint(), (Point{0, 0}));
  EXPECT_EQ(statement->EndPoint(), (Point{0, 9}));

  Node* keyword = statement->Child(0);
  EXPECT_EQ(keyword->Type(), "import");
  EXPECT_FALSE(keyword->IsNamed());
  EXPECT_EQ(keyword->ChildCount(), 0u);
  EXPECT_EQ(keyword->NamedChildCount(), 0u);
  EXPECT_EQ(keyword->Content(source), "import");
  EXPECT_EQ(keyword->Symbol(), 2);
  EXPECT_EQ(statement->NamedChild(0), statement->Child(1));
}

TEST(NodeTest, ContentHoldsEveryByteInsideTheNode) {
  std::string source =
      "x = 0\n"
      "def f(a,  # first\n"
      "      b):\n"
      "    return a\n";
  // The node ends at "return a": the comment inside belongs to it, the final newline does not.
  const std::string function =
      "def f(a,  # first\n"
      "      b):\n"
      "    return a";
  auto tree = ParsePython(source);
  Node* node = tree->RootNode()->Child(1);
  std::string content = node->Content(source);
  EXPECT_EQ(content, function);
  EXPECT_EQ(node->Content(source), content);
  EXPECT_EQ(node->StartPoint(), (Point{1, 0}));
  // "    return a" is 12 bytes, so the node ends at row 3, column 12.
  EXPECT_EQ(node->EndPoint(), (Point{3, 12}));

  // `content` is an owned copy, so overwriting the source leaves it as it was.
  source.assign(source.size(), ' ');
  EXPECT_EQ(content, function);
}

TEST(NodeTest, ColumnsCountBytes) {
  // "é" takes two bytes; the grammar does not take it as a name, so error
  // recovery skips it and the expression after it starts at byte column 2.
  auto tree = ParsePython("x = 1\n\xC3\xA9+y");
  Node* root = tree->RootNode();
  Node* expression = root->Child(root->ChildCount() - 1);
  EXPECT_EQ(expression->Type(), "expression_statement");
  EXPECT_EQ(expression->StartPoint(), (Point{1, 2}));
  // "x = 1\n" is 6 bytes and "é" takes 2 more, so the expression starts at byte 8.
  EXPECT_EQ(expression->StartByte(), 8u);
  EXPECT_EQ(expression->EndPoint(), (Point{1, 4}));
}

TEST(NodeTest, BrokenInputReportsErrorsAndMissingNodes) {
  // The closing ")" is absent; recovery inserts a zero-width missing node at byte 7, the end of
  // the 7-byte input.
  constexpr std::string_view source = "print(1";
  auto tree = ParsePython(source);
  Node* root = tree->RootNode();
  EXPECT_TRUE(root->HasError());
  EXPECT_EQ(root->String(),
            "(module (expression_statement (call function: (identifier) "
            "arguments: (argument_list (integer) (MISSING \")\")))))");

  std::vector<Node*> missing;
  ForEachNode(root, [&](Node* node) {
    if (node->IsMissing()) missing.push_back(node);
  });
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0]->Type(), ")");
  EXPECT_EQ(missing[0]->StartByte(), 7u);
  EXPECT_EQ(missing[0]->EndByte(), 7u);
  // A zero-width node at the input's end passes Content's guard (start == size) and gives
  // substr(7, 0), the empty text.
  EXPECT_EQ(missing[0]->Content(source), "");
  EXPECT_TRUE(missing[0]->HasError());
}

// --- Navigation -----------------------------------------------------------

TEST(NavigationTest, ChildByFieldNameMatchesWholeNamesOnly) {
  auto tree = ParsePython("def f(): pass\n");
  Node* function = tree->RootNode()->Child(0);
  Node* name = function->Child(1);
  struct Case {
    Node* node;
    std::string_view field;
    Node* want;
  };
  // The field names are compared whole and case-sensitively; the last case carries a zero byte and
  // is refused before the runtime sees it.
  const Case cases[] = {
      {function, "name", name},
      {function, "body", function->Child(4)},
      {function, "Name", nullptr},
      {function, "nam", nullptr},
      {function, "names", nullptr},
      {function, "", nullptr},
      {function, "alias", nullptr},  // a field of other node types
      {tree->RootNode(), "name", nullptr},
      {name, "name", nullptr},  // a leaf
      {function, std::string_view("name\0xyz", 8), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " of " + c.node->Type());
    EXPECT_EQ(c.node->ChildByFieldName(c.field), c.want);
  }
}

TEST(NavigationTest, SiblingsStayUnderTheirParent) {
  // import_statement: "import", aliased_import ("a", "as", "b"), ",", "c".
  auto tree = ParsePython("import a as b, c");
  Node* statement = tree->RootNode()->Child(0);
  Node* aliased = statement->Child(1);
  ASSERT_EQ(aliased->Type(), "aliased_import");
  Node* module = aliased->Child(0);
  Node* keyword = aliased->Child(1);
  Node* alias = aliased->Child(2);
  EXPECT_FALSE(keyword->IsNamed());

  EXPECT_EQ(module->NextSibling(), keyword);
  EXPECT_EQ(module->NextNamedSibling(), alias);
  EXPECT_EQ(alias->PrevSibling(), keyword);
  EXPECT_EQ(alias->PrevNamedSibling(), module);
  // The parent has siblings on both sides; its children do not reach them.
  EXPECT_EQ(module->PrevSibling(), nullptr);
  EXPECT_EQ(module->PrevNamedSibling(), nullptr);
  EXPECT_EQ(alias->NextSibling(), nullptr);
  EXPECT_EQ(alias->NextNamedSibling(), nullptr);
  // The parent's next named sibling skips the "," and lands on "c", child 3 of the statement.
  EXPECT_EQ(aliased->NextNamedSibling(), statement->Child(3));
}

// --- Edits ----------------------------------------------------------------

TEST(EditTest, EditInputFillsTheRecordFieldByField) {
  // Nine distinct values, so any two fields swapped in EditInput::c() show up.
  const EditInput edit{1, 2, 3, {4, 5}, {6, 7}, {8, 9}};
  const TSInputEdit c = edit.c();
  EXPECT_EQ(c.start_byte, 1u);
  EXPECT_EQ(c.old_end_byte, 2u);
  EXPECT_EQ(c.new_end_byte, 3u);
  EXPECT_EQ(c.start_point.row, 4u);
  EXPECT_EQ(c.start_point.column, 5u);
  EXPECT_EQ(c.old_end_point.row, 6u);
  EXPECT_EQ(c.old_end_point.column, 7u);
  EXPECT_EQ(c.new_end_point.row, 8u);
  EXPECT_EQ(c.new_end_point.column, 9u);
}

TEST(EditTest, TreeEditKeepsHandlesAndFeedsTheNextParse) {
  // `before` is 21 bytes ("import os\n" is 10, "import sys\n" is 11); appending "x = 1\n" makes
  // 27, and row 2 becomes row 3.
  constexpr std::string_view before = "import os\nimport sys\n";
  constexpr std::string_view after = "import os\nimport sys\nx = 1\n";
  auto parser = NewPythonParser();
  auto tree = parser->Parse(nullptr, before);
  Node* root = tree->RootNode();
  Node* first = root->Child(0);
  const TSNode rootValue = root->c();
  const TSNode firstValue = first->c();

  // Appending moves no node that exists already.
  tree->Edit(EditInput{21, 21, 27, {2, 0}, {2, 0}, {3, 0}});
  // Tree::Edit changes the tree-sitter tree only; handles keep the values they hold.
  EXPECT_TRUE(SameValue(root->c(), rootValue));
  EXPECT_TRUE(SameValue(first->c(), firstValue));
  EXPECT_EQ(tree->RootNode(), root);
  EXPECT_EQ(root->Child(0), first);
  // The root is marked changed; the first statement lies wholly before the edit at byte 21 and is
  // not.
  EXPECT_TRUE(root->HasChanges());
  EXPECT_FALSE(first->HasChanges());

  // The edited tree serves as the old tree, so the parser can reuse what the edit left untouched.
  auto next = parser->Parse(tree.get(), after);
  EXPECT_EQ(next->RootNode()->ChildCount(), 3u);
  EXPECT_EQ(next->RootNode()->Child(2)->Content(after), "x = 1");
}

TEST(EditTest, TreeEditLeavesMovedHandlesAtTheirFormerPlace) {
  auto tree = ParsePython("import os\nimport sys\n");
  Node* root = tree->RootNode();
  Node* second = root->Child(1);

  tree->Edit(EditInput{0, 0, 4, {0, 0}, {0, 0}, {1, 0}});  // "# c\n" in front
  // Inserting 4 bytes at byte 0 puts "import sys" at 14, yet the old handle still holds its value
  // from before the edit.
  EXPECT_EQ(second->StartByte(), 10u);
  Node* newRoot = tree->RootNode();
  // After the edit RootNode yields a value that differs from the one `root` holds, so the cache
  // makes a new handle for it.
  ASSERT_NE(newRoot, root);
  Node* moved = newRoot->Child(1);
  EXPECT_NE(moved, second);
  EXPECT_EQ(moved->StartByte(), 14u);
  EXPECT_EQ(moved->StartPoint(), (Point{2, 0}));
  // One syntax node, two positions: equality ignores the position.
  EXPECT_TRUE(moved->Equal(*second));
}

TEST(EditTest, NodeEditMovesOnlyTheStart) {
  // Traced on "import sys" at byte 10: inserting 4 bytes before it gives 14 and row 2; a change
  // starting at 12 lies after the start, which stays at 10; replacing bytes 5..12 with 5..7 covers
  // the start, which moves to the new end, byte 7 at {0, 7}.
  struct Case {
    const char* name;
    EditInput edit;
    uint32_t startByte;
    Point startPoint;
  };
  // The handle is "import sys", at byte 10, row 1, column 0.
  const Case cases[] = {
      {"insertion before the node", {0, 0, 4, {0, 0}, {0, 0}, {1, 0}}, 14, {2, 0}},
      {"change starting inside the node", {12, 13, 15, {1, 2}, {1, 3}, {1, 5}}, 10, {1, 0}},
      {"change covering the start", {5, 12, 7, {0, 5}, {1, 2}, {0, 7}}, 7, {0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = ParsePython("import os\nimport sys\n");
    Node* root = tree->RootNode();
    Node* handle = root->Child(1);
    // Kept to check that the edit changes only the start: id, tree and the last context word must
    // stay.
    const TSNode before = handle->c();

    // When the value changes, keepFiledBeforeEdit moves the handle from index_ to edited_; in the
    // second case the value stays the same and Node::Edit returns early, leaving the handle in
    // index_.
    handle->Edit(c.edit);
    EXPECT_EQ(handle->StartByte(), c.startByte);
    EXPECT_EQ(handle->StartPoint(), c.startPoint);
    EXPECT_EQ(handle->c().context[3], before.context[3]);
    EXPECT_EQ(handle->c().id, before.id);
    EXPECT_EQ(handle->c().tree, before.tree);
    // Filed under its former value, which the unedited tree still yields.
    EXPECT_EQ(root->Child(1), handle);
    // Navigating from the edited value still yields the root's unchanged value, and so the same
    // root handle.
    EXPECT_EQ(handle->Parent(), root);
  }
}

TEST(EditTest, HandleEditedTwiceStaysFiledUnderItsFirstValue) {
  constexpr EditInput insertLine{0, 0, 4, {0, 0}, {0, 0}, {1, 0}};
  auto tree = ParsePython("import os\nimport sys\n");
  Node* root = tree->RootNode();
  Node* handle = root->Child(1);
  // The handle now holds the value at byte 14 and sits in edited_ under its value at byte 10.
  handle->Edit(insertLine);
  // A handle made for the moved value, in between, keeps its own filing.
  tree->Edit(insertLine);
  // The edited tree yields the value at 14, which the index does not hold, since the handle that
  // holds that value is in edited_; a new handle is made.
  Node* other = tree->RootNode()->Child(1);
  ASSERT_NE(other, handle);
  // keepFiledBeforeEdit finds `other` filed under the value at 14, not this handle, and leaves
  // both filings alone; the handle now holds the value at 18.
  handle->Edit(insertLine);

  EXPECT_EQ(handle->StartByte(), 18u);
  // The unedited root still yields the original value, which edited_ maps to this handle.
  EXPECT_EQ(root->Child(1), handle);
  EXPECT_EQ(tree->RootNode()->Child(1), other);
  EXPECT_EQ(other->StartByte(), 14u);
}

// The cache grows while the edited handle is reached under its former value;
// its new value must still find no handle but a new one.
TEST(EditTest, EditedHandleIsNotFoundByItsNewValueAfterTheCacheGrows) {
  constexpr EditInput insertLine{0, 0, 4, {0, 0}, {0, 0}, {1, 0}};
  std::string source;
  // 500 statements give enough nodes for the walk below to make index_ grow and rehash many times.
  for (int i = 0; i < 500; ++i) source += "x" + std::to_string(i) + " = [1, 2]\n";
  auto tree = ParsePython(source);
  Node* root = tree->RootNode();
  Node* edited = root->Child(1);
  edited->Edit(insertLine);
  // Reached under its former value through edited_, before the cache grows.
  ASSERT_EQ(root->Child(1), edited);
  // A rehash files each handle in index_ by the value it holds now, so an edited handle kept in
  // index_ would become findable by its new value; only keeping it out prevents that.
  ForEachNode(root, [](Node*) {});

  tree->Edit(insertLine);
  Node* reached = tree->RootNode()->Child(1);
  EXPECT_NE(reached, edited);
  // Equal values, yet distinct handles: the reached value finds nothing under itself in index_ and
  // gets a handle of its own.
  EXPECT_TRUE(SameValue(reached->c(), edited->c()));
  EXPECT_EQ(root->Child(1), edited);
}

TEST(EditTest, NavigationToAnEditedValueMakesOneNewHandle) {
  constexpr EditInput insertLine{0, 0, 4, {0, 0}, {0, 0}, {1, 0}};
  auto tree = ParsePython("import os\nimport sys\n");
  Node* edited = tree->RootNode()->Child(1);
  edited->Edit(insertLine);

  tree->Edit(insertLine);
  Node* reached = tree->RootNode()->Child(1);
  EXPECT_TRUE(SameValue(reached->c(), edited->c()));
  EXPECT_NE(reached, edited);
  // The second navigation finds, in index_, the handle the first one made.
  EXPECT_EQ(tree->RootNode()->Child(1), reached);
}

}  // namespace
}  // namespace quillmet::treesitter
