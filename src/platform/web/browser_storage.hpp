#pragma once
// The settings the browser keeps. The page's file system (the shipped data
// packed into the site) is made anew on every visit, so the two settings
// files also live in the browser's IndexedDB: replacing one in the data
// folder stores the new bytes there before the replace returns, and the
// next visit puts the stored copies over the shipped files before the game
// starts. Nothing else is ever stored, so the packed pictures, palettes and
// tile files are never hidden by stored files.

#include <string>
#include <string_view>

namespace volmark::web {

// Whether the browser keeps a file of this name (options.cfg, delay.cfg).
bool keptInBrowser(std::string_view fileName);

// Start-up of the page, before the game starts: writes the stored copies of
// the settings files into `dataFolder` (ending in '/') and keeps the files
// replaced there from now on. Until it is called, nothing is kept.
void restoreKeptFiles(const std::string& dataFolder);

// Whether the browser refused to keep a settings file since start-up: a
// stop for that comes from the browser's storage, not from the file.
bool keepingFailed();

}  // namespace volmark::web
