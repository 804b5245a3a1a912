#include "treesitter/internal/lang/lang.h"

namespace quillmet::treesitter::lang {

namespace {

// tree-sitter's built-in error symbols, which lie in no grammar's tables.
constexpr TSSymbol kErrorSymbol = 0xFFFF;
constexpr TSSymbol kErrorRepeatSymbol = 0xFFFE;

std::string OwnedText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

std::string String(SymbolType t) {
  return std::string(symbolTypeNames[static_cast<size_t>(t)]);
}

// The runtime answers the reserved symbols itself and gives no name past the
// symbol table.
std::string Language::SymbolName(TSSymbol s) const {
  return OwnedText(ts_language_symbol_name(ptr_, s));
}

lang::SymbolType Language::SymbolType(TSSymbol s) const {
  // The runtime reads past its metadata table for unknown ids; call those
  // invisible instead.
  if (s >= SymbolCount() && s != kErrorSymbol && s != kErrorRepeatSymbol) {
    return SymbolType::Auxiliary;
  }
  return static_cast<lang::SymbolType>(ts_language_symbol_type(ptr_, s));
}

uint32_t Language::SymbolCount() const { return ts_language_symbol_count(ptr_); }

// The runtime gives no name for id 0 or past the field count.
std::string Language::FieldName(int64_t idx) const {
  auto id = static_cast<TSFieldId>(static_cast<uint64_t>(idx) & 0xFFFF);
  return OwnedText(ts_language_field_name_for_id(ptr_, id));
}

}  // namespace quillmet::treesitter::lang
