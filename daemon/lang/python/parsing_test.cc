/*
 * Tests which records parse selects from Python source and in what order, and what ParsePythonFile
 * leaves in the database. summarize reduces each record to "path start-end type", so whole
 * selections compare as lists of strings. ParsePythonFileTest gives each test a fresh database
 * file and reads it back through separate SQL queries.
 */
#include "daemon/lang/python/parsing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "daemon/lang/common/structs.h"
#include "daemon/lang/common/test_support.h"

namespace quillmet::python {
namespace {

using common::ASTNode;

// One line per record: "path lines type", enough to tell selections apart.
std::vector<std::string> summarize(const std::vector<ASTNode>& nodes) {
  std::vector<std::string> out;
  for (const ASTNode& n : nodes) {
    // The file record has -1 for both lines, which prints as "m.py -1--1 file".
    out.push_back(n.Path + " " + std::to_string(n.StartLine) + "-" + std::to_string(n.EndLine) +
                  " " + n.Type);
  }
  return out;
}

std::vector<std::string> select(std::string_view source) {
  return summarize(parse("m.py", source));
}

TEST(ParseTest, ShapesExample) {
  const std::string input =
      "import os\n"
      "from textkit import tidy\n"
      "\n"
      "def prepare():\n"
      "    import sys\n"
      "    def inner():\n"
      "        pass\n"
      "\n"
      "@cached\n"
      "def top():\n"
      "    pass\n"
      "\n"
      "class Shape:\n"
      "    def area(self):\n"
      "        return 0\n"
      "\n"
      "    @property\n"
      "    def label(self):\n"
      "        return 's'\n"
      "\n"
      "if os.name == 'nt':\n"
      "    def fallback():\n"
      "        pass";
  // Records run from the last statement to the first, since the walk pops the last child pushed
  // first; a class is followed at once by its methods in source order, because its body is scanned
  // forward. Nothing inside prepare is kept. A module-level decorated function starts at its def
  // (top, 10), while a decorated method starts at its decorator (label, 17).
  std::vector<ASTNode> nodes = parse("pkg/shapes.py", input);
  // Paths are "file::name", class members "file::Class::name", and imports are keyed by their
  // start line, as in "import::2".
  struct Want {
    std::string name, path, parent;
    int64_t start, end;
    std::string type;
  } want[] = {
      {"<root>", "pkg/shapes.py", "", -1, -1, "file"},
      {"fallback", "pkg/shapes.py::fallback", "pkg/shapes.py", 22, 23, "function_definition"},
      {"Shape", "pkg/shapes.py::Shape", "pkg/shapes.py", 13, 19, "class_definition"},
      {"area", "pkg/shapes.py::Shape::area", "pkg/shapes.py::Shape", 14, 15,
       "function_definition"},
      {"label", "pkg/shapes.py::Shape::label", "pkg/shapes.py::Shape", 17, 19,
       "function_definition"},
      {"top", "pkg/shapes.py::top", "pkg/shapes.py", 10, 11, "function_definition"},
      {"prepare", "pkg/shapes.py::prepare", "pkg/shapes.py", 4, 7, "function_definition"},
      {"import::2", "pkg/shapes.py::import::2", "pkg/shapes.py", 2, 2, "import"},
      {"import::1", "pkg/shapes.py::import::1", "pkg/shapes.py", 1, 1, "import"},
  };
  ASSERT_EQ(nodes.size(), std::size(want));
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(nodes[i].Name, want[i].name);
    EXPECT_EQ(nodes[i].File, "pkg/shapes.py");
    EXPECT_EQ(nodes[i].Path, want[i].path);
    EXPECT_EQ(nodes[i].ParentPath, want[i].parent);
    EXPECT_EQ(nodes[i].StartLine, want[i].start);
    EXPECT_EQ(nodes[i].EndLine, want[i].end);
    EXPECT_EQ(nodes[i].Type, want[i].type);
  }
  // The from-import's checksum covers only "from textkit import", not the name imported; the file
  // record's covers the whole input.
  EXPECT_EQ(nodes[7].Checksum, common::calcChecksum("from textkit import"));
  EXPECT_EQ(nodes[0].Checksum, common::calcChecksum(input));
}

// Two imports on one line share the key "m.py::import::1", yet both stay, since only records that
// also share a checksum are dropped. A from-import broken after its module takes the line where
// "import" stands. Nothing in a function, a nested class or a conditional in a class body is
// recorded.
TEST(ParseTest, Selections) {
  struct Case {
    std::string name;
    std::string source;
    std::vector<std::string> want;
  } cases[] = {
      {"empty", "", {"m.py -1--1 file"}},
      {"blank lines", "\n\n\n", {"m.py -1--1 file"}},
      {"comments only", "# a\n# b\n", {"m.py -1--1 file"}},
      {"import list", "import a, b\n", {"m.py -1--1 file", "m.py::import::1 1-1 import"}},
      {"two imports on one line",
       "import a; import b\n",
       {"m.py -1--1 file", "m.py::import::1 1-1 import", "m.py::import::1 1-1 import"}},
      {"relative from-import", "from . import x\n",
       {"m.py -1--1 file", "m.py::import::1 1-1 import"}},
      {"future import", "from __future__ import annotations\n",
       {"m.py -1--1 file", "m.py::import::1 1-1 import"}},
      {"parenthesised from-import", "from m import (\n    a,\n    b)\n",
       {"m.py -1--1 file", "m.py::import::1 1-1 import"}},
      {"from-import broken after its module", "from m \\\n    import a\n",
       {"m.py -1--1 file", "m.py::import::2 2-2 import"}},
      {"nothing inside functions",
       "def f():\n    import os\n    def g():\n        pass\n    class C:\n        def m(self): pass\n",
       {"m.py -1--1 file", "m.py::f 1-6 function_definition"}},
      {"nested classes and conditional members",
       "class A:\n    import os\n    x = 1\n    class B:\n        def m(self): pass\n"
       "    if True:\n        def n(self): pass\n",
       {"m.py -1--1 file", "m.py::A 1-7 class_definition"}},
      {"decorated class in a class body",
       "class A:\n    @d\n    class B:\n        pass\n",
       {"m.py -1--1 file", "m.py::A 1-4 class_definition", "m.py::A:: 2-4 function_definition"}},
      {"decorated function at module level starts at def",
       "@a\n@b\ndef f():\n    pass\n",
       {"m.py -1--1 file", "m.py::f 3-4 function_definition"}},
      {"decorated class at module level keeps its body scan",
       "@d\nclass C:\n    def m(self): pass\n",
       {"m.py -1--1 file", "m.py::C 2-3 class_definition",
        "m.py::C::m 3-3 function_definition"}},
      {"async functions and methods",
       "async def f():\n    pass\nclass C:\n    async def m(self):\n        pass\n",
       {"m.py -1--1 file", "m.py::C 3-5 class_definition", "m.py::C::m 4-5 function_definition",
        "m.py::f 1-2 function_definition"}},
      {"module-level compound statements",
       "if __name__ == '__main__':\n    def a(): pass\nelse:\n    def b(): pass\n"
       "try:\n    import c\nexcept ImportError:\n    c = None\nfinally:\n    class D: pass\n"
       "with x:\n    def e(): pass\nfor i in y:\n    def f(): pass\nwhile z:\n    def g(): pass\n",
       {"m.py -1--1 file", "m.py::g 16-16 function_definition",
        "m.py::f 14-14 function_definition", "m.py::e 12-12 function_definition",
        "m.py::D 10-10 class_definition", "m.py::import::6 6-6 import",
        "m.py::b 4-4 function_definition", "m.py::a 2-2 function_definition"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select(c.source), c.want) << c.name;
  }
}

TEST(ParseTest, BrokenSyntaxStillYieldsRecords) {
  std::vector<std::string> got = select("import os\ndef f(:\n    pass\nclass C:\n    def m(self): pass\n");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), "m.py -1--1 file");
  EXPECT_NE(std::find(got.begin(), got.end(), "m.py::import::1 1-1 import"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "m.py::C::m 5-5 function_definition"), got.end());
}

TEST(ParseTest, ExactRepeatsKeepOnlyTheFirst) {
  // The same function text twice at the same indentation: equal key and
  // checksum. The first one walked (the later in the file) stays.
  std::vector<std::string> got =
      select("if a:\n    def f(): pass\nelse:\n    def f(): pass\nimport os\n");
  EXPECT_EQ(got, (std::vector<std::string>{"m.py -1--1 file", "m.py::import::5 5-5 import",
                                           "m.py::f 4-4 function_definition"}));
  // Same key, different text: both kept.
  EXPECT_EQ(select("if a:\n    def f(): pass\nelse:\n    def f(): return 1\n").size(), 3u);
}

class ParsePythonFileTest : public ::testing::Test {
 protected:
  // NewDB can fail, so the database is built here and held in an optional rather than as a plain
  // member.
  void SetUp() override {
    Result<common::DB> db = common::NewDB(dir.Path("snap.db"));
    ASSERT_TRUE(db) << db.error().Text();
    store.emplace(std::move(*db));
  }

  std::string write(const std::string& name, const std::string& bytes) {
    dir.WriteFile(name, bytes);
    return dir.Path(name);
  }

  // Opens snap.db by its path for each query, apart from the store object.
  testing::Rows rows(const std::string& sql) { return testing::Query(dir.Path("snap.db"), sql); }

  testing::TempDir dir;
  std::optional<common::DB> store;
};

// With CRs stripped and the final line feed ignored, both files read to the same text, so every
// column, checksums included, agrees row for row. The four rows are the file record, class A, its
// method f and the import; file ids 1 and 2 follow the order of the calls.
TEST_F(ParsePythonFileTest, LineEndsAndAFinalLineFeedDoNotMatter) {
  std::string lf = write("lf.py", "import os\nclass A:\n    def f(self):\n        pass");
  std::string crlf =
      write("crlf.py", "import os\r\nclass A:\r\n    def f(self):\r\n        pass\r\n");
  ASSERT_TRUE(ParsePythonFile(lf, *store, "HEAD"));
  ASSERT_TRUE(ParsePythonFile(crlf, *store, "HEAD"));
  const std::string columns =
      "SELECT name, start_line, end_line, checksum, children_count, node_type, treeish "
      "FROM ast_nodes WHERE file_id = ";
  testing::Rows a = rows(columns + "1 ORDER BY rowid");
  EXPECT_EQ(a.size(), 4u);
  EXPECT_EQ(a, rows(columns + "2 ORDER BY rowid"));
}

TEST_F(ParsePythonFileTest, UnreadableFileLeavesNoTrace) {
  std::filesystem::create_directory(dir.Path("pkg.py"));
  Status got = ParsePythonFile(dir.Path("pkg.py"), *store, "HEAD");
  ASSERT_FALSE(got);
  // The read error keeps its "read <path>:" text beneath the "error loading file" prefix, and
  // neither table gets a row.
  EXPECT_EQ(got.error().Text(), "error loading file: read " + dir.Path("pkg.py") + ": is a directory");
  EXPECT_TRUE(rows("SELECT * FROM file").empty());
  EXPECT_TRUE(rows("SELECT * FROM ast_nodes").empty());
}

TEST_F(ParsePythonFileTest, StoreFailureIsWrapped) {
  std::string path = write("m.py", "def f():\n    pass\n");
  ASSERT_TRUE(ParsePythonFile(path, *store, "HEAD"));
  // The same file again: every record repeats one already stored.
  Status got = ParsePythonFile(path, *store, "HEAD");
  // The second batch hits the store's uniqueness constraint; the count staying at 2 (the file
  // record and f from the first run) shows none of the failed batch was kept.
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().Text().starts_with(
      "unable to store AST nodes: failed to insert AST record: UNIQUE constraint failed"))
      << got.error().Text();
  EXPECT_EQ(rows("SELECT count(*) FROM ast_nodes"), (testing::Rows{{"2"}}));
}

TEST_F(ParsePythonFileTest, ExactRepeatDoesNotCostTheFile) {
  std::string path = write("m.py",
                           "import os\nif os.name == 'nt':\n    def f(): pass\n"
                           "else:\n    def f(): pass\n");
  ASSERT_TRUE(ParsePythonFile(path, *store, "v1"));
  EXPECT_EQ(rows("SELECT name, start_line FROM ast_nodes ORDER BY rowid"),
            (testing::Rows{{"<root>", "-1"}, {"f", "5"}, {"import::1", "1"}}));
}

}  // namespace
}  // namespace quillmet::python
