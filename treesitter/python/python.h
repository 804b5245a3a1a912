// The Python grammar of the tree-sitter-python dependency.
#pragma once

#include "treesitter/internal/lang/lang.h"

namespace quillmet::treesitter::python {

// A new handle on the Python grammar's one static language record.
lang::Language GetLanguage();

}  // namespace quillmet::treesitter::python
