#include "platform/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace volmark {

namespace {

// The system's words for an error, starting in lower case to follow a colon.
std::string reasonOf(int error) {
    std::string reason = std::strerror(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}

}  // namespace

NewFile createNewFile(const std::string& name) {
    NewFile file;
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        file.result = errno == EEXIST ? NewFileResult::exists : NewFileResult::failed;
        file.reason = reasonOf(errno);
        return file;
    }
    file.stream = ::fdopen(descriptor, "wb");
    if (file.stream == nullptr) {
        file.reason = reasonOf(errno);
        ::close(descriptor);
        ::unlink(name.c_str());
        return file;
    }
    file.result = NewFileResult::created;
    return file;
}

}  // namespace volmark
