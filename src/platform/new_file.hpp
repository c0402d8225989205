#pragma once
// A new file to write as a stream, for output that grows while the program
// runs (a replay being recorded). It is created in one exclusive step, so a
// file that already exists under the name, or a link by it, is never written
// over nor followed. The system's side lives in one folder per family of
// systems (posix/).

#include <cstdio>
#include <string>

namespace volmark {

enum class NewFileResult {
    created,
    exists,  // something is already there under the name
    failed,  // the folder is missing, not writable, ...
};

struct NewFile {
    NewFileResult result = NewFileResult::failed;
    std::FILE* stream = nullptr;  // open for writing when created; the caller closes it
    std::string reason;           // for failed: the system's words ("permission denied")
};

NewFile createNewFile(const std::string& name);

}  // namespace volmark
