#include "cmd/quillmet-vellumd/git/url.h"

#include <algorithm>
#include <cctype>

namespace quillmet::git {
namespace {

constexpr std::string_view kContext = "parse git url";

std::unexpected<Error> UrlError(std::string reason) { return Wrap(kContext, Error(std::move(reason))); }

// "[user@]host:path" as "ssh://[user@]host/path"; any other text unchanged.
std::string RewriteShortForm(std::string_view text) {
  // A "/" before any ":" means a local path, so "a/b:c" stays as it is.
  size_t colon = text.find_first_of(":/");
  if (colon == std::string_view::npos || text[colon] != ':') return std::string(text);
  std::string_view after = text.substr(colon + 1);
  // A "//" after the colon marks a URL with a scheme, and "host::path" is left for TakeScheme,
  // which reads "host" as its scheme.
  if (after.starts_with("//") || after.starts_with(':')) return std::string(text);
  if (after.starts_with('/')) after.remove_prefix(1);
  std::string rewritten = "ssh://";
  rewritten.append(text.substr(0, colon)).append("/").append(after);
  return rewritten;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<std::string> Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A missing digit reads as -1, so "%2" at the end fails; the message quotes at most three
    // bytes from the "%".
    int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      return UrlError("invalid url escape \"" + std::string(text.substr(i, 3)) + "\"");
    }
    // Two hex digits make one byte: "%20" is 2*16+0 = 32, a space. Then i skips both digits.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// Splits "scheme:" off `rest`. A text whose first ":" is not preceded by a
// valid scheme (a letter, then letters, digits, "+", "-" or ".") has none.
Result<std::string> TakeScheme(std::string_view& rest) {
  for (size_t i = 0; i < rest.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(rest[i]);
    if (std::isalpha(c)) continue;
    if (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.')) continue;
    if (c != ':') return std::string();
    if (i == 0) return UrlError("missing protocol scheme");
    std::string scheme(rest.substr(0, i));
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char ch) { return std::tolower(ch); });
    rest.remove_prefix(i + 1);
    return scheme;
  }
  return std::string();
}

// Fills user, host and port from "[user@]host[:port]".
Status ParseAuthority(std::string_view authority, Url& url) {
  // The last "@" ends the user part, so "a@b@host" has the user "a@b".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    auto user = Decode(authority.substr(0, at));
    if (!user) return std::unexpected(user.error());
    url.user = std::move(*user);
    authority.remove_prefix(at + 1);
  }
  // An IPv6 literal has colons of its own: the port can only follow its "]".
  size_t host_end = authority.rfind(':');
  if (authority.starts_with('[')) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return UrlError("missing \"]\" in host");
    // A "]" that ends the authority leaves no port. Otherwise what follows it must be the port, so
    // "[::1]x" gives the port text "x" and an error.
    host_end = close + 1 == authority.size() ? std::string_view::npos : close + 1;
  }
  if (host_end != std::string_view::npos) {
    std::string_view port = authority.substr(host_end);  // ":digits" when well-formed
    if (!port.starts_with(':') ||
        !std::ranges::all_of(port.substr(1), [](unsigned char c) { return std::isdigit(c); })) {
      return UrlError("invalid port \"" + std::string(port) + "\" after host");
    }
    url.port = port.substr(1);
    authority = authority.substr(0, host_end);
  }
  auto host = Decode(authority);
  if (!host) return std::unexpected(host.error());
  url.host = std::move(*host);
  return {};
}

Result<Url> ParseGeneric(std::string_view rest) {
  // This runs on the whole text after any rewrite, so a tab or DEL anywhere, even in the fragment,
  // fails before anything is split.
  if (std::ranges::any_of(rest, [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
    return UrlError("invalid control character in url");
  }
  Url url;
  // The fragment comes off first, so a "?" after "#" stays in the fragment.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    auto fragment = Decode(rest.substr(hash + 1));
    if (!fragment) return std::unexpected(fragment.error());
    url.fragment = std::move(*fragment);
    rest = rest.substr(0, hash);
  }
  auto scheme = TakeScheme(rest);
  if (!scheme) return std::unexpected(scheme.error());
  url.scheme = std::move(*scheme);
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    url.raw_query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    size_t slash = std::min(rest.find('/'), rest.size());
    if (Status authority = ParseAuthority(rest.substr(0, slash), url); !authority) {
      return std::unexpected(authority.error());
    }
    rest.remove_prefix(slash);
  } else if (url.scheme.empty() && rest.substr(0, rest.find('/')).contains(':')) {
    // Without a scheme such a colon would read as one.
    return UrlError("first path segment in url cannot contain colon");
  }
  auto path = Decode(rest);
  if (!path) return std::unexpected(path.error());
  url.path = std::move(*path);
  return url;
}

}  // namespace

Result<Url> ParseUrl(std::string_view text) {
  // This is checked here because ParseGeneric would accept "" as an empty path.
  if (text.empty()) return UrlError("empty string");
  return ParseGeneric(RewriteShortForm(text));
}

}  // namespace quillmet::git
