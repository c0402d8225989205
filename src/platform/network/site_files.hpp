#pragma once
// The site a relay serves beside its rooms (the output of `make web`): a
// request's path mapped to a file below the site's folder, and nothing
// else. The path is percent-decoded and split at '/'; a part that is empty,
// "." or "..", or holds a NUL byte or a backslash, is refused, and so is
// every symbolic link on the way (each part is opened without following
// one), anything that is no plain file (no directory is ever listed: a path
// ending in '/' means its index.html), and any file whose ending has no
// type in the fixed table (application/wasm among them).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace volmark::network {

// The parts of a request target below the site ("/a/b.js?x" gives a, b.js);
// empty when the path must not be served.
std::optional<std::vector<std::string>> sitePath(std::string_view target);
// The content type of a file's name, from the fixed table; empty for none.
std::string_view contentType(std::string_view name);

struct SiteFile {
    std::string contents;
    std::string type;
};
// The file of `parts` below `site`, read whole; empty when there is none
// that may be served.
std::optional<SiteFile> readSiteFile(const std::string& site, const std::vector<std::string>& parts);

}  // namespace volmark::network
