/*
 * Turns an HTTP request's path into a file's contents and content type. sitePath splits the target
 * at '/' and decodes each part; readSiteFile walks those parts from the site's folder, opening
 * each one relative to the descriptor of the folder before it. contentType decides both whether a
 * name may be served and the type sent with it. A refusal at any step comes back as an empty
 * result, without a reason.
 */
#include "platform/network/site_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <utility>

namespace volmark::network {

namespace {

// A site file larger than this is not served (the game's own are some
// hundred kilobytes).
constexpr off_t largestSiteFile = 64 << 20;

// Endings are compared exactly, dot and case included, so ".PNG" finds nothing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
    {".data", "application/octet-stream"},
}};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each '%' needs two hex digits after it: "%2e" gives 2 * 16 + 14 = 46, a '.', while "%2" or "%zz"
// refuses the whole text. A '+' stays a '+'.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<std::vector<std::string>> sitePath(std::string_view target) {
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || target.front() != '/') return std::nullopt;
    std::vector<std::string> parts;
    std::size_t at = 1;
    for (;;) {
        const std::size_t slash = target.find('/', at);
        const std::string_view raw = target.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        const bool last = slash == std::string_view::npos;
        // Only the last part may be empty: "/a/" gives a, index.html, but "/a//b" is refused
        // below.
        if (last && raw.empty()) {
            parts.push_back("index.html");
            break;
        }
        // Decoded after the split, so "%2F" makes no new part: it becomes a '/' inside this one,
        // which the check below refuses, as it does "%2e%2e".
        std::optional<std::string> part = percentDecoded(raw);
        if (!part || part->empty() || *part == "." || *part == ".." ||
            part->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
            return std::nullopt;
        }
        parts.push_back(std::move(*part));
        if (last) break;
        at = slash + 1;
    }
    return parts;
}

std::string_view contentType(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ending = name.substr(dot);
    for (const auto& [known, type] : types) {
        if (ending == known) return type;
    }
    return {};
}

std::optional<SiteFile> readSiteFile(const std::string& site, const std::vector<std::string>& parts) {
    if (parts.empty() || contentType(parts.back()).empty()) return std::nullopt;
    // The site's folder itself may be a symbolic link; the parts below it may not.
    auto folder = std::make_unique<Descriptor>(::open(site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder->get() < 0) return std::nullopt;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(folder->get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return std::nullopt;
        folder = std::make_unique<Descriptor>(next);
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The checks then look at the
    // open descriptor, so they judge the very file that is read.
    const Descriptor file(
        ::openat(folder->get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > largestSiteFile) {
        return std::nullopt;
    }
    SiteFile served;
    served.type = contentType(parts.back());
    served.contents.resize(static_cast<std::size_t>(status.st_size));
    std::size_t have = 0;
    while (have < served.contents.size()) {
        const ssize_t got = ::read(file.get(), served.contents.data() + have, served.contents.size() - have);
        // A file that shrank since fstat ends early and is refused; otherwise the rest of the
        // contents would be zero bytes.
        if (got <= 0) return std::nullopt;
        have += static_cast<std::size_t>(got);
    }
    return served;
}

}  // namespace volmark::network
