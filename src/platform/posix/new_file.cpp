/*
 * Creates a file that must not exist yet and opens a binary stream on it; O_EXCL makes the check
 * and the creation one step, so an existing file is left untouched.
 */
#include "platform/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system_calls.hpp"

namespace volmark {

NewFile createNewFile(const std::string& name) {
    NewFile file;
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        file.result = errno == EEXIST ? NewFileResult::exists : NewFileResult::failed;
        file.reason = system_files::reasonOf(errno);
        return file;
    }
    file.stream = ::fdopen(descriptor, "wb");
    if (file.stream == nullptr) {
        // errno is read before close and unlink, which may change it.
        file.reason = system_files::reasonOf(errno);
        ::close(descriptor);
        ::unlink(name.c_str());
        return file;
    }
    file.result = NewFileResult::created;
    return file;
}

}  // namespace volmark
