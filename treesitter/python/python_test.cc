#include "treesitter/python/python.h"

#include <gtest/gtest.h>

namespace quillmet::treesitter::python {
namespace {

TEST(GetLanguageTest, EveryHandleHoldsTheOneGrammarRecord) {
  lang::Language first = GetLanguage();
  lang::Language second = GetLanguage();
  ASSERT_NE(lang::LanguagePtr(first), nullptr);
  EXPECT_EQ(lang::LanguagePtr(first), lang::LanguagePtr(second));
  // The runtime in use accepts grammars of exactly this version.
  EXPECT_EQ(ts_language_version(lang::LanguagePtr(first)), 13u);
}

}  // namespace
}  // namespace quillmet::treesitter::python
