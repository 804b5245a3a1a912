#include "treesitter/bindings.h"

#include <gtest/gtest.h>

#include "treesitter/python/python.h"

namespace quillmet::treesitter {
namespace {

TEST(ParserTest, ParsesPython) {
  auto parser = NewParser();
  parser->SetLanguage(python::GetLanguage());
  auto tree = parser->Parse(nullptr, "import os\n");
  Node* root = tree->RootNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Type(), "module");
  EXPECT_EQ(root->Child(0)->Type(), "import_statement");
  EXPECT_EQ(root->Child(0)->Parent(), root);
}

}  // namespace
}  // namespace quillmet::treesitter
