/*
 * Wraps the tree-sitter-python grammar's language record in a Language handle.
 */
#include "treesitter/python/python.h"

extern "C" const TSLanguage* tree_sitter_python(void);

namespace quillmet::treesitter::python {

lang::Language GetLanguage() { return lang::NewLanguage(tree_sitter_python()); }

}  // namespace quillmet::treesitter::python
