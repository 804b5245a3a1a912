/*
 * Tests that build snapshot records from parsed Python source and check them field by field.
 * Parsed keeps a text and its tree alive together, and tests reach nodes by child index. Expected
 * checksums hash byte ranges of the same input through checksumOf, so a wrong range shows up as a
 * checksum mismatch. Known digests pin calcChecksum, and small cases pin contentFindStart.
 */
#include "daemon/lang/common/structs.h"

#include <gtest/gtest.h>

#include "treesitter/python/python.h"

namespace quillmet::common {
namespace {

using treesitter::Node;

// A parsed text kept alive together with its tree.
struct Parsed {
  // Members are built in declaration order, so input exists before the parser and tree, and the
  // tree is destroyed before the text it was parsed from.
  explicit Parsed(std::string text) : input(std::move(text)) {
    parser->SetLanguage(treesitter::python::GetLanguage());
    tree = parser->Parse(nullptr, input);
  }
  Node& root() { return *tree->RootNode(); }

  std::string input;
  std::shared_ptr<treesitter::Parser> parser = treesitter::NewParser();
  std::unique_ptr<treesitter::Tree> tree;
};

// Hashes bytes [from, to) of input, the same span content() picks for a node.
std::string checksumOf(std::string_view input, size_t from, size_t to) {
  return calcChecksum(input.substr(from, to - from));
}

TEST(CalcChecksumTest, KnownDigests) {
  struct Case {
    std::string_view code;
    std::string want;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // Every byte counts, NUL bytes and bytes above 0x7f too.
      {std::string_view("\0\xff", 2), "aa3e5dcdd77b153f2e59bd0d8794fde33cb4e486"},
      {std::string_view("a\0b", 3), "4a3dec2d1f8245280855c42db0ee4239f917fdb8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calcChecksum(c.code), c.want) << ::testing::PrintToString(std::string(c.code));
  }
}

// Cases: in "a\r\nb" the line feed at 2 puts the start at 3, while a lone carriage return in
// "a\rb" breaks nothing. In "ab\n" the search stops before begin, so the line feed at 2 is not
// seen. In "x\n    def" the four spaces belong to the line starting at 2.
TEST(ContentFindStartTest, FindsTheStartOfTheLine) {
  struct Case {
    std::string_view input;
    uint32_t begin;
    uint32_t want;
  } cases[] = {
      {"abc", 0, 0},         {"abc", 2, 0},        {"a\nbc", 2, 2}, {"a\nbc", 3, 2},
      {"a\n\nbc", 2, 2},     {"a\r\nb", 3, 3},     {"a\rb", 2, 0},  {"ab\n", 2, 0},
      {"x\n    def", 6, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contentFindStart(c.begin, c.input), c.want) << c.input << " @" << c.begin;
  }
}

// Five records of a small module, field by field, with the byte ranges that
// each checksum covers.
TEST(RecordConstructionTest, GreeterExample) {
  Parsed p(
      "import os\n\nclass Greeter:\n    def hello(self):\n        return 'hi'\n\n"
      "    @traced\n    def create():\n        return Greeter()");
  // The byte offsets below depend on this exact length.
  ASSERT_EQ(p.input.size(), 122u);
  const std::string file = "pkg/greet.py";
  Node& root = p.root();
  Node& import = *root.Child(0);
  Node& cls = *root.Child(1);
  // The class's children are the keyword, the name, the colon and the block.
  Node& block = *cls.Child(3);
  Node& hello = *block.Child(0);
  Node& create = *block.Child(1);
  ASSERT_EQ(create.Type(), "decorated_definition");

  struct Want {
    ASTNode got;
    std::string name, path, parent;
    int64_t start, end;
    size_t from, to;  // checksummed bytes
    uint32_t children;
    std::string type;
  } cases[] = {
      {NewRootASTNode(root, file, p.input), "<root>", "pkg/greet.py", "", -1, -1, 0, 122, 2,
       "file"},
      {NewASTNode(cls, nullptr, file, p.input), "Greeter", "pkg/greet.py::Greeter",
       "pkg/greet.py", 3, 9, 11, 122, 4, "class_definition"},
      {NewASTNode(hello, &cls, file, p.input), "hello", "pkg/greet.py::Greeter::hello",
       "pkg/greet.py::Greeter", 4, 5, 26, 66, 5, "function_definition"},
      {NewASTDecoratedNode(create, &cls, file, p.input), "create",
       "pkg/greet.py::Greeter::create", "pkg/greet.py::Greeter", 7, 9, 68, 122, 2,
       "function_definition"},
      {NewASTImportNode(import, nullptr, file, p.input), "import::1", "pkg/greet.py::import::1",
       "pkg/greet.py", 1, 1, 0, 9, 2, "import"},
  };
  for (const Want& w : cases) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(w.got.Name, w.name);
    EXPECT_EQ(w.got.File, file);
    EXPECT_EQ(w.got.Path, w.path);
    EXPECT_EQ(w.got.ParentPath, w.parent);
    EXPECT_EQ(w.got.StartLine, w.start);
    EXPECT_EQ(w.got.EndLine, w.end);
    EXPECT_EQ(w.got.Checksum, checksumOf(p.input, w.from, w.to));
    EXPECT_EQ(w.got.ChildCount, w.children);
    EXPECT_EQ(w.got.Type, w.type);
    EXPECT_FALSE(w.got.Dirty);
  }
}

TEST(RecordConstructionTest, ImportsSharingALine) {
  // The name uses only the start line, so both imports get the path m.py::import::1. Each checksum
  // runs from offset 0 to its own end, and b's end is the end of the input.
  Parsed p("x = 1; import a; import b");
  Node& first = *p.root().Child(1);
  Node& second = *p.root().Child(2);
  ASSERT_EQ(second.Type(), "import_statement");
  ASTNode a = NewASTImportNode(first, nullptr, "m.py", p.input);
  ASTNode b = NewASTImportNode(second, nullptr, "m.py", p.input);
  EXPECT_EQ(a.Path, "m.py::import::1");
  EXPECT_EQ(b.Path, a.Path);
  EXPECT_EQ(a.Checksum, calcChecksum("x = 1; import a"));
  EXPECT_EQ(b.Checksum, calcChecksum(p.input));
}

TEST(RecordConstructionTest, FromImportKeyword) {
  Parsed p("from textkit import tidy\n");
  // In a from-import, the third child is the import keyword. The keyword's own checksum still
  // starts at the line start.
  Node& keyword = *p.root().Child(0)->Child(2);
  ASSERT_EQ(keyword.Type(), "import");
  ASTNode r = NewASTImportNode(keyword, nullptr, "m.py", p.input);
  EXPECT_EQ(r.Name, "import::1");
  EXPECT_EQ(r.ChildCount, 0u);
  EXPECT_EQ(r.Checksum, calcChecksum("from textkit import"));
}

TEST(RecordConstructionTest, DecoratedClassInAClassBodyHasAnEmptyName) {
  Parsed p("class A:\n    @dataclass\n    @frozen\n    class B:\n        pass\n");
  Node& a = *p.root().Child(0);
  Node& decorated = *a.Child(3)->Child(0);
  ASTNode r = NewASTDecoratedNode(decorated, &a, "m.py", p.input);
  EXPECT_EQ(r.Name, "");
  EXPECT_EQ(r.Path, "m.py::A::");
  EXPECT_EQ(r.Type, "function_definition");
  EXPECT_EQ(r.StartLine, 2);
  EXPECT_EQ(r.EndLine, 5);
  EXPECT_EQ(r.ChildCount, 3u);
  EXPECT_EQ(r.Checksum, calcChecksum(p.input.substr(9, p.input.size() - 1 - 9)));
}

TEST(RecordConstructionTest, IndentationCountsInTheChecksumOnly) {
  // Paths and lines depend only on names and rows, but the indentation before def falls inside the
  // checksummed range.
  Parsed two("class A:\n  def f(self):\n    pass");
  Parsed four("class A:\n    def f(self):\n        pass");
  Node& a2 = *two.root().Child(0);
  Node& a4 = *four.root().Child(0);
  ASTNode f2 = NewASTNode(*a2.Child(3)->Child(0), &a2, "m.py", two.input);
  ASTNode f4 = NewASTNode(*a4.Child(3)->Child(0), &a4, "m.py", four.input);
  EXPECT_EQ(f2.Path, f4.Path);
  EXPECT_EQ(f2.StartLine, f4.StartLine);
  EXPECT_EQ(f2.EndLine, f4.EndLine);
  EXPECT_NE(f2.Checksum, f4.Checksum);
}

TEST(RecordConstructionTest, EmptyFileRecord) {
  Parsed p("");
  // NewRootASTNode never sets ParentPath, so it stays empty.
  ASTNode r = NewRootASTNode(p.root(), "e.py", p.input);
  EXPECT_EQ(r.ChildCount, 0u);
  EXPECT_EQ(r.StartLine, -1);
  EXPECT_EQ(r.ParentPath, "");
  EXPECT_EQ(r.Checksum, calcChecksum(""));
}

TEST(RecordConstructionTest, FileRecordStartsAtTheFirstToken) {
  // The root begins at the comment at byte 2, and the last line feed before it is at 1. The two
  // blank lines are therefore outside the checksum.
  Parsed p("\n\n# note\nimport os\n");
  ASTNode r = NewRootASTNode(p.root(), "m.py", p.input);
  EXPECT_EQ(r.Checksum, calcChecksum("# note\nimport os\n"));
}

TEST(RecordConstructionTest, BytesAreNotDecoded) {
  std::string input = "def f\xff\xfe():\n    pass\n";
  Parsed p(input);
  Node* f = p.root().Child(0);
  ASSERT_NE(f, nullptr);
  ASTNode r = NewASTNode(*f, nullptr, "m.py", p.input);
  // The invalid bytes in the name are hashed as they stand, from offset 0 to the node's end.
  EXPECT_EQ(r.Checksum, calcChecksum(std::string_view(p.input).substr(0, f->EndByte())));
}

}  // namespace
}  // namespace quillmet::common
