#include "daemon/lang/common/structs.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace quillmet::common {

namespace {

// Keys join their parts with two colons, nothing escaped or trimmed.
std::string joinKey(std::string_view parent, std::string_view name) {
  std::string key;
  key.reserve(parent.size() + 2 + name.size());
  key.append(parent).append("::").append(name);
  return key;
}

// The text of a definition's `name` field. The grammar gives every function
// and class one; a node without it gets the empty name.
std::string definitionName(const Node& node, std::string_view input) {
  const Node* name = node.ChildByFieldName("name");
  return name ? name->Content(input) : std::string();
}

std::string parentKey(const Node* parent, std::string_view filePath, std::string_view input) {
  if (!parent) return std::string(filePath);
  return joinKey(filePath, definitionName(*parent, input));
}

// Fills everything but the name, key and type, which differ by kind.
ASTNode recordOf(const Node& node, const Node* parent, std::string_view filePath,
                 std::string_view input) {
  ASTNode record;
  record.File = std::string(filePath);
  record.ParentPath = parentKey(parent, filePath, input);
  record.StartLine = static_cast<int64_t>(node.StartPoint().Row) + 1;
  record.EndLine = static_cast<int64_t>(node.EndPoint().Row) + 1;
  record.Checksum = calcChecksum(content(node, input));
  record.ChildCount = node.ChildCount();
  record.Dirty = false;
  return record;
}

void setName(ASTNode& record, std::string name) {
  record.Name = std::move(name);
  record.Path = joinKey(record.ParentPath, record.Name);
}

// A digest fails when the library cannot compute SHA-1 (a configuration that
// provides no implementation) or has no memory left. A record must never
// carry a wrong checksum, and the records have no way to report a failure:
// the run ends with the program's failure status. The reason is the first
// in OpenSSL's error queue, the root cause (the calls above it add their own
// entries after it); nothing else in the program leaves errors there.
[[noreturn]] void digestFailed() {
  std::string message = "quillmet-vellumd: SHA-1 digest failed";
  if (const unsigned long code = ERR_get_error(); code != 0) {
    std::array<char, 256> text;
    const char* reason = ERR_reason_error_string(code);
    if (!reason) {
      ERR_error_string_n(code, text.data(), text.size());
      reason = text.data();
    }
    message.append(": ").append(reason);
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(2);
}

}  // namespace

ASTNode NewRootASTNode(const Node& node, std::string_view filePath, std::string_view input) {
  ASTNode record;
  record.Name = "<root>";
  record.File = std::string(filePath);
  record.Path = std::string(filePath);
  record.StartLine = -1;
  record.EndLine = -1;
  record.Checksum = calcChecksum(content(node, input));
  record.ChildCount = node.ChildCount();
  record.Type = "file";
  record.Dirty = false;
  return record;
}

ASTNode NewASTNode(const Node& node, const Node* parent, std::string_view filePath,
                   std::string_view input) {
  ASTNode record = recordOf(node, parent, filePath, input);
  setName(record, definitionName(node, input));
  record.Type = node.Type();
  return record;
}

ASTNode NewASTDecoratedNode(const Node& node, const Node* parent, std::string_view filePath,
                            std::string_view input) {
  // The grammar puts the definition after the decorators; the last function
  // child found names the record.
  std::string name;
  for (uint32_t k = 0, n = node.ChildCount(); k < n; ++k) {
    const Node* child = node.Child(k);
    if (child->TypeName() == "function_definition") name = definitionName(*child, input);
  }
  ASTNode record = recordOf(node, parent, filePath, input);
  setName(record, std::move(name));
  record.Type = "function_definition";
  return record;
}

ASTNode NewASTImportNode(const Node& node, const Node* parent, std::string_view filePath,
                         std::string_view input) {
  ASTNode record = recordOf(node, parent, filePath, input);
  setName(record, "import::" + std::to_string(record.StartLine));
  record.Type = "import";
  return record;
}

std::string_view content(const Node& node, std::string_view input) {
  uint32_t start = node.StartByte();
  uint32_t lineStart = contentFindStart(start, input);
  uint32_t end = node.EndByte();
  return input.substr(lineStart, end - lineStart);
}

uint32_t contentFindStart(uint32_t begin, std::string_view input) {
  size_t lineFeed = input.substr(0, begin).rfind('\n');
  return lineFeed == std::string_view::npos ? 0 : static_cast<uint32_t>(lineFeed + 1);
}

std::string calcChecksum(std::string_view code) {
  // Fetched once: handed EVP_sha1(), every digest would look the
  // implementation up by name again, which costs more than hashing a
  // typical record. The fetched algorithm is never changed or released.
  static const EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  if (sha1 == nullptr) digestFailed();
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned int size = 0;
  if (EVP_Digest(code.data(), code.size(), digest.data(), &size, sha1, nullptr) != 1) {
    digestFailed();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

}  // namespace quillmet::common
