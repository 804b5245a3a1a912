// Which parts of a Python file the snapshot records.
//
// A file yields, in this order: its file record; then, walking the module
// from its last statement to its first, every import, function and class that
// lies outside functions and classes (inside module-level conditionals, loops,
// try and with statements too), each class followed at once by the functions,
// plain or decorated, that stand directly in its body. Nothing inside a
// function is recorded, nor anything else inside a class.
#pragma once

#include <string_view>
#include <vector>

#include "daemon/lang/common/error.h"
#include "daemon/lang/common/storage.h"

namespace quillmet::python {

// Reads the file at `path`, selects its records and stores them in one batch
// tagged with `treeish`. A file that cannot be read leaves no trace in `db`.
Status ParsePythonFile(std::string_view path, common::DB& db, std::string_view treeish);

// The records of the source text `input` of the file at `path`, file record
// first. Never fails: broken syntax still yields what the walk finds.
std::vector<common::ASTNode> parse(std::string_view path, std::string_view input);

}  // namespace quillmet::python
