#include "platform/web/browser_storage.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file_system_calls.hpp"

// Stores the bytes under the name in the page's settings store and returns
// once the store has them (0), or an error's description.
EM_ASYNC_JS(char*, browser_keep, (const char* name, const char* bytes, int length), {
    try {
        await volmarkPage.storage.keep(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
        return 0;
    } catch (error) {
        var text = String(error && error.message || error || "the browser refused");
        var size = lengthBytesUTF8(text) + 1;
        var copy = _malloc(size);
        stringToUTF8(text, copy, size);
        return copy;
    }
});

// Writes the stored copy of each named settings file into the folder.
EM_ASYNC_JS(void, browser_restore, (const char* folder), {
    var into = UTF8ToString(folder);
    for (var name of ["options.cfg", "delay.cfg"]) {
        try {
            var bytes = await volmarkPage.storage.read(name);
            if (bytes instanceof Uint8Array) FS.writeFile(into + name, bytes);
        } catch (error) {
            console.warn("volmark: the stored " + name + " cannot be read: " + error);
        }
    }
});

namespace volmark {

namespace {

namespace fs = std::filesystem;

// The data folder whose settings files are kept; empty until start-up.
fs::path keptFolder;
bool refused = false;

}  // namespace

bool web::keepingFailed() { return refused; }

bool web::keptInBrowser(std::string_view fileName) { return fileName == "options.cfg" || fileName == "delay.cfg"; }

namespace {

// After a replace: a settings file of the kept folder goes to the browser's
// store too, before the replace returns; diskFull when the store refuses it.
FileError keepInBrowser(const fs::path& target, std::string_view contents, std::string& reason) {
    std::error_code error;
    if (keptFolder.empty() || fs::weakly_canonical(target.parent_path(), error) != keptFolder ||
        !web::keptInBrowser(target.filename().string())) {
        return FileError::none;
    }
    const std::string name = target.filename().string();
    char* problem = browser_keep(name.c_str(), contents.data(), static_cast<int>(contents.size()));
    if (problem == nullptr) {
        return FileError::none;
    }
    refused = true;
    reason = std::string("not kept by the browser: ") + problem;
    std::free(problem);
    return FileError::diskFull;
}

}  // namespace

void web::restoreKeptFiles(const std::string& dataFolder) {
    browser_restore(dataFolder.c_str());
    std::error_code error;
    keptFolder = fs::weakly_canonical(fs::path(dataFolder), error);
    system_files::setAfterReplace(keepInBrowser);
}

}  // namespace volmark
