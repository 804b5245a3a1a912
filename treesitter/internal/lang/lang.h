// A grammar as the syntax tree layer knows it: a handle on a tree-sitter
// language record, and the questions it answers about the grammar's tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

namespace quillmet::treesitter::lang {

// What kind of node a grammar symbol makes. The values are tree-sitter's own.
enum class SymbolType : int32_t {
  Regular = TSSymbolTypeRegular,      // visible and named
  Anonymous = TSSymbolTypeAnonymous,  // visible, not named: keywords, punctuation
  Auxiliary = TSSymbolTypeAuxiliary,  // never shown as a node of its own
};

// Indexed by the value of a SymbolType.
inline constexpr std::array<std::string_view, 3> symbolTypeNames = {"Regular", "Anonymous",
                                                                    "Auxiliary"};

// "Regular", "Anonymous" or "Auxiliary"; defined for those three values only.
std::string String(SymbolType t);

// A handle on a grammar's static language record. It does not own the record,
// which lives for the whole process; copies all refer to the same record.
class Language {
 public:
  explicit Language(const TSLanguage* ptr) : ptr_(ptr) {}

  const TSLanguage* ptr() const { return ptr_; }

  // The grammar's name for symbol `s`; "ERROR" and "_ERROR" for tree-sitter's
  // two reserved symbols; the empty text for anything outside the tables.
  std::string SymbolName(TSSymbol s) const;

  // The kind of symbol `s`, for the reserved symbols and ids below SymbolCount().
  lang::SymbolType SymbolType(TSSymbol s) const;

  // Number of symbols plus aliases: ids below it belong to the grammar.
  uint32_t SymbolCount() const;

  // The name of field `idx`, narrowed to its low 16 bits; the empty text for
  // id 0 and for ids past the grammar's field count.
  std::string FieldName(int64_t idx) const;

 private:
  const TSLanguage* ptr_;
};

inline Language NewLanguage(const TSLanguage* ptr) { return Language(ptr); }
inline const TSLanguage* LanguagePtr(const Language& lang) { return lang.ptr(); }

}  // namespace quillmet::treesitter::lang
