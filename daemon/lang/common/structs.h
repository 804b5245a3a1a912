// Turning syntax nodes into snapshot records.
//
// Every record's lines, name and checksum come from `input`, the source text
// the node's tree was parsed from. A record's checksum covers the node's text
// from the first byte of the line it starts on, so indentation and anything
// before the node on that line count too.
#pragma once

#include <string>
#include <string_view>

#include "daemon/lang/common/storage.h"
#include "treesitter/bindings.h"

namespace quillmet::common {

using treesitter::Node;

// The file record: named "<root>", keyed by `filePath`, lines -1 and -1.
ASTNode NewRootASTNode(const Node& node, std::string_view filePath, std::string_view input);

// A function, class or method; `parent` is the class whose body holds it, or
// nullptr at module level.
ASTNode NewASTNode(const Node& node, const Node* parent, std::string_view filePath,
                   std::string_view input);

// A decorated method, decorators included. It takes its name from the
// function it decorates (the empty name for a class) and its type is always
// "function_definition".
ASTNode NewASTDecoratedNode(const Node& node, const Node* parent, std::string_view filePath,
                            std::string_view input);

// An import statement, or the `import` keyword of a from-import, named
// "import::LINE".
ASTNode NewASTImportNode(const Node& node, const Node* parent, std::string_view filePath,
                         std::string_view input);

// The text a node's checksum covers: a view into `input` from the start of the
// node's first line to the node's end.
std::string_view content(const Node& node, std::string_view input);

// The offset just past the last line feed before `begin`, or 0.
uint32_t contentFindStart(uint32_t begin, std::string_view input);

// SHA-1 of `code` as 40 lowercase hexadecimal digits. When OpenSSL cannot
// compute it, the process ends with status 2 and a message on standard error.
std::string calcChecksum(std::string_view code);

}  // namespace quillmet::common
