/*
 * Checks Language against the pinned Python grammar: the symbol count, names and kinds inside the
 * table and past it, field names after 16-bit narrowing, and the SymbolType-to-text mapping. Each
 * table-driven test tags its rows with SCOPED_TRACE so a failure shows its input.
 */
#include "treesitter/internal/lang/lang.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "treesitter/python/python.h"

namespace quillmet::treesitter::lang {
namespace {

// The pinned Python grammar: 227 symbols, no aliases, 25 fields.
constexpr uint32_t kPythonSymbolCount = 227;
// Field ids run from 1 up to this count, so it is also the last id with a name.
constexpr int64_t kPythonFieldCount = 25;

TEST(LanguageTest, SymbolCountIsSymbolsPlusAliases) {
  EXPECT_EQ(python::GetLanguage().SymbolCount(), kPythonSymbolCount);
}

TEST(LanguageTest, SymbolNameAndType) {
  struct Case {
    TSSymbol symbol;
    std::string name;
    lang::SymbolType type;
  };
  // Rows at kPythonSymbolCount and 65533 take SymbolType's early return, while 65534 and 65535
  // skip it and reach the runtime although they lie past the count.
  const Case cases[] = {
      {0, "end", SymbolType::Auxiliary},
      {1, "identifier", SymbolType::Regular},
      {2, "import", SymbolType::Anonymous},
      {101, "module", SymbolType::Regular},
      {103, "_simple_statements", SymbolType::Auxiliary},  // named but hidden
      {203, "module_repeat1", SymbolType::Auxiliary},      // neither named nor visible
      {kPythonSymbolCount - 1, "format_specifier_repeat1", SymbolType::Auxiliary},
      // Past the tables: no name, and no node of its own.
      {kPythonSymbolCount, "", SymbolType::Auxiliary},
      {65533, "", SymbolType::Auxiliary},
      // tree-sitter's reserved error symbols.
      {65534, "_ERROR", SymbolType::Auxiliary},
      {65535, "ERROR", SymbolType::Regular},
  };
  Language python = python::GetLanguage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(python.SymbolName(c.symbol), c.name);
    EXPECT_EQ(python.SymbolType(c.symbol), c.type);
  }
}

TEST(LanguageTest, FieldNameNarrowsToSixteenBits) {
  struct Case {
    int64_t idx;
    std::string name;
  };
  // Every row goes through the mask in FieldName: -1 keeps low bits 0xFFFF, which is past the
  // field count, and both -65536 + 16 and 2^40 + 16 narrow to 16.
  const Case cases[] = {
      {0, ""},  // the table's first entry holds no name
      {1, "alias"},
      {16, "name"},
      {kPythonFieldCount, "value"},
      {kPythonFieldCount + 1, ""},
      {-1, ""},  // becomes 65535
      {65536 + 0, ""},
      {65536 + 1, "alias"},
      {65536 + 16, "name"},
      {65536 + kPythonFieldCount, "value"},
      {65536 + kPythonFieldCount + 1, ""},
      {-65536 + 16, "name"},
      {(int64_t{1} << 40) + 16, "name"},
  };
  Language python = python::GetLanguage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idx);
    EXPECT_EQ(python.FieldName(c.idx), c.name);
  }
}

TEST(SymbolTypeTest, StringNamesEachValue) {
  struct Case {
    lang::SymbolType type;
    int value;
    std::string name;
  };
  const Case cases[] = {
      {SymbolType::Regular, 0, "Regular"},
      {SymbolType::Anonymous, 1, "Anonymous"},
      {SymbolType::Auxiliary, 2, "Auxiliary"},
  };
  // The cast check ties each enumerator to its index in symbolTypeNames, which String relies on.
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.type), c.value);
    EXPECT_EQ(String(c.type), c.name);
    EXPECT_EQ(symbolTypeNames[c.value], c.name);
  }
}

}  // namespace
}  // namespace quillmet::treesitter::lang
