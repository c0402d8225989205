#pragma once
// The two settings files of the data directory: "options.cfg" (terrain type,
// four colours, tile file name) and "delay.cfg" (the pacing delay scale).

#include <cstdint>
#include <string>

namespace volmark {

// The files' names as the game opens them: dataPath + "options.cfg", and
// dataPath + "delay.cfg".
std::string optionsFileName();
std::string delayFileName();

// Reads terrainType, groundColour, backgroundColour, tileFile,
// projectileColour and surfaceColour from dataPath + "options.cfg".
void loadOptions();
// Writes the current settings to dataPath + "options.cfg" in canonical form.
void saveOptions();
// Mode 0 reads delayScale from dataPath + "delay.cfg"; any other mode writes it.
void delayFile(const int16_t& mode);

}  // namespace volmark
