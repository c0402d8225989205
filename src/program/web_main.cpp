// The program in a browser page: the web backend under the game's start-up,
// the data folder packed into the site. The settings the browser keeps are
// put in place first, so the game starts with the player's own.
//
// The page may have asked for a session (host, join or watch, from its
// panel or its link): the game then runs as the page's replica of it, and
// a room that cannot be entered leaves the page to play alone.
//
// When the game ends (after the credits, or a fatal stop), the page keeps
// the last text console in view and offers to start again; after a stop
// caused by a settings file it also offers to put back the shipped one.

#include <emscripten.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_services.hpp"
#include "platform/web/browser_storage.hpp"
#include "platform/web/web_platform.hpp"
#include "program/data_folder.hpp"
#include "program/page_session.hpp"
#include "program/run_game.hpp"

namespace {

constexpr const char* dataFolder = volmark::defaultDataFolder;

// The settings file that the stop's failure names, or "" when it names none
// or the stop came from the browser's storage refusing to keep a file.
std::string settingsFileBehindStop(int status) {
    const std::string& path = volmark::lastFileFailure().path;
    if (status == 0 || path.empty() || volmark::web::keepingFailed()) {
        return {};
    }
    const std::string name = std::filesystem::path(path).filename().string();
    return volmark::web::keptInBrowser(name) ? name : std::string{};
}

}  // namespace

EM_JS(void, page_ended, (int status, const char* settingsFile), {
    volmarkPage.ended(status, UTF8ToString(settingsFile));
});

int main() {
    volmark::web::restoreKeptFiles(dataFolder);
    // It lives on after the game ends: the page still draws the last screen
    // from its display memory.
    static volmark::web::WebPlatform page;
    const std::optional<int> played = volmark::playPageSession(page, dataFolder);
    const int status = played ? *played : volmark::runGame(page, dataFolder);
    page_ended(status, settingsFileBehindStop(status).c_str());
    return status;
}
