#pragma once
// The settings the browser keeps. The page's file system (the shipped data
// packed into the site) is made anew on every visit, so the two settings
// files also live in the browser's IndexedDB, shared by every tab of the
// site as one data folder is by two copies of the desktop program:
//   - every time the game opens one of them for reading, the stored copy is
//     brought into the page's file system first, so a tab sees what another
//     tab's Done stored since (and its options screen and matches read the
//     settings as they are now);
//   - the two files of one Done are stored in one transaction, so no reload
//     and no other tab ever finds the new options.cfg beside the old
//     delay.cfg (the page's script holds the first replace until the
//     second comes, web/volmark-page.js);
//   - a stored copy that cannot be read is said before the menu, with the
//     offer to put back the shipped file, and Done asks before it writes
//     over it.
// Nothing else is ever stored, so the packed pictures, palettes and tile
// files are never hidden by stored files.

#include <string>
#include <string_view>

namespace volmark::web {

// Whether the browser keeps a file of this name (options.cfg, delay.cfg).
bool keptInBrowser(std::string_view fileName);

// Start-up of the page, before the game starts: writes the stored copies of
// the settings files into `dataFolder` (ending in '/'), and from now on
// brings them in again before each read and keeps the files replaced there.
// Until it is called, nothing is kept.
void restoreKeptFiles(const std::string& dataFolder);

// Whether the browser refused to keep a settings file since start-up: a
// stop for that comes from the browser's storage, not from the file.
bool keepingFailed();

}  // namespace volmark::web
