#include "platform/web/browser_storage.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file_services.hpp"
#include "platform/file_system_calls.hpp"

// Hands the page's settings store the bytes of a replaced settings file and
// returns once the store has them, with the other file of the same Done
// (0), or an error's description.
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

// Writes the stored copies of the named settings files (names separated by
// commas) into the folder, those the store has and can read; the others stay
// as they are. At start-up, a stored copy that cannot be read is said before
// the game goes on.
EM_ASYNC_JS(void, browser_bringIn, (const char* folder, const char* names, int atStart), {
    var into = UTF8ToString(folder);
    var files = await volmarkPage.storage.load(UTF8ToString(names).split(","));
    for (var name in files) FS.writeFile(into + name, files[name]);
    if (atStart) await volmarkPage.unreadableNotice();
});

namespace volmark {

namespace {

namespace fs = std::filesystem;

// The data folder whose settings files are kept; empty until start-up.
fs::path keptFolder;
bool refused = false;

// A settings file of the kept folder, by its name there; empty for any
// other file.
std::string keptName(const fs::path& file) {
    std::error_code error;
    if (keptFolder.empty() || !web::keptInBrowser(file.filename().string()) ||
        fs::weakly_canonical(file.parent_path(), error) != keptFolder) {
        return {};
    }
    return file.filename().string();
}

// Before a read: the stored copy of a settings file, as another tab may
// have stored it since, goes over the page's.
void bringInKeptFile(const std::string& name) {
    const std::string kept = keptName(name);
    if (!kept.empty()) {
        browser_bringIn((keptFolder.string() + "/").c_str(), kept.c_str(), 0);
    }
}

// After a replace: a settings file of the kept folder goes to the browser's
// store too, before the replace returns; diskFull when the store refuses it.
FileError keepInBrowser(const fs::path& target, std::string_view contents, std::string& reason) {
    const std::string name = keptName(target);
    if (name.empty()) {
        return FileError::none;
    }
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

bool web::keepingFailed() { return refused; }

bool web::keptInBrowser(std::string_view fileName) { return fileName == "options.cfg" || fileName == "delay.cfg"; }

void web::restoreKeptFiles(const std::string& dataFolder) {
    browser_bringIn(dataFolder.c_str(), "options.cfg,delay.cfg", 1);
    std::error_code error;
    keptFolder = fs::weakly_canonical(fs::path(dataFolder), error);
    setBeforeRead(bringInKeptFile);
    system_files::setAfterReplace(keepInBrowser);
}

}  // namespace volmark
