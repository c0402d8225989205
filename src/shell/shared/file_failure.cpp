/*
 * Turns a FileError into a fatal stop. The OrStop wrappers hand a file service's result straight
 * to stopOnFileFailure, which does nothing when there was no error. Path and reason do not travel
 * with the error code: they are read back from the file services' last-failure record, so another
 * failure noted before the stop would put the wrong file in the line.
 */
#include "shell/shared/file_failure.hpp"

#include <cstdio>
#include <utility>

#include "shell/shared/fatal.hpp"

namespace volmark {

std::string_view fileFailureMessage(FileError error) {
    switch (error) {
        case FileError::fileNotFound: return message::fileNotFound;
        case FileError::pathNotFound: return message::pathNotFound;
        case FileError::diskFull: return message::diskFull;
        // accessDenied and none share the general access message; none does not get here from
        // stopOnFileFailure, which tests for it first.
        case FileError::accessDenied:
        case FileError::none: break;
    }
    return message::accessError;
}

std::string shownBytes(std::string_view bytes) {
    constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : bytes) {
        // Plain char may be signed, so the shifts below need the unsigned value: 0xEF gives digits
        // 14 and 15, written \xEF.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            shown += '\\';
            shown += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += hexDigits[byte >> 4];
            shown += hexDigits[byte & 0xF];
        }
    }
    return shown;
}

namespace {

// Writes the file services' last failure to standard error and returns the
// line as written, without the program's name, for the stop to carry.
std::string tellFileFailure() {
    const FileFailure& failure = lastFileFailure();
    std::string line = failure.path + ": " + failure.reason;
    std::fprintf(stderr, "volmark: %s\n", line.c_str());
    return line;
}

}  // namespace

void stopOnFileFailure(FileError error) {
    if (error != FileError::none) {
        fatalStop(fileFailureMessage(error), tellFileFailure());
    }
}

void stopForFileContents(const std::string& path, std::string reason, std::string_view message) {
    if (path.empty()) {
        fatalStop(message);
    }
    // Has to come first, since tellFileFailure reads the record set here.
    noteFileFailure(path, std::move(reason));
    fatalStop(message, tellFileFailure());
}

void openOrStop(InputFile& file, const std::string& name) { stopOnFileFailure(file.open(name)); }

std::uintmax_t fileLengthOrStop(const std::string& name) {
    std::uintmax_t length = 0;
    stopOnFileFailure(fileLength(name, length));
    return length;
}

void replaceFileOrStop(const std::string& name, std::string_view contents) {
    stopOnFileFailure(replaceFile(name, contents));
}

}  // namespace volmark
