// Reading git remote URLs.
//
// Besides URLs with a scheme ("https://host/acme/widgets.git") and local
// paths, git accepts the short ssh form "[user@]host:path", which has no
// scheme. It is recognised when the first ":" comes before any "/" and is
// followed neither by "//" nor by another ":", and is read as
// "ssh://[user@]host/path" (a "/" at the start of path is not doubled).
#pragma once

#include <string>
#include <string_view>

#include "daemon/lang/common/error.h"

namespace quillmet::git {

// The parts of a URL in the generic syntax. Every part is decoded from
// percent-escapes except the query, which is kept as written.
struct Url {
  std::string scheme;  // lower case; empty for a bare path
  std::string user;    // user information before "@"
  std::string host;    // an IPv6 literal keeps its brackets
  std::string port;    // decimal digits, possibly none
  std::string path;
  std::string raw_query;
  std::string fragment;
};

// Errors read "parse git url: <reason>"; an empty text gives
// "parse git url: empty string".
Result<Url> ParseUrl(std::string_view text);

}  // namespace quillmet::git
