// A whole match start over arbitrary data files: gun placement, the settings
// reload, every sprite bank, the landscape with its first picture, and one
// shot to its end. Every input either plays through or ends in a fatal stop;
// a flight that never ends is a fault (the run's virtual time limit aborts).

#include <cstdint>
#include <random>

#include "battle/flight.hpp"
#include "battle/sprite_banks.hpp"
#include "battle/terrain.hpp"
#include "display/raster.hpp"
#include "fuzz_support.hpp"
#include "match_input.hpp"
#include "settings/settings_files.hpp"
#include "shell/shared/random.hpp"

namespace {

// Far beyond the longest flight with a few chained explosions: a shot falls
// below the page within some 1100 steps of 100 us (each pause is one
// iteration at delay scale 0).
constexpr int64_t timeLimitMicroseconds = 20'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace volmark;
    const fuzz::MatchInput input = fuzz::decodeMatchInput(data, size);
    fuzz::runGame(timeLimitMicroseconds, [&](fuzz::FuzzPlatform&) {
        for (std::size_t i = 0; i < input.files.size(); ++i) {
            const std::string name(fuzz::fileNames[i]);
            if (const auto& file = input.files[i]) {
                fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(file->data()), file->size());
            } else {
                fuzz::removeFile(name);
            }
        }
        // The input's draws first; when they run out, a fixed generator, so
        // that every placement ends and every run repeats exactly.
        std::size_t next = 0;
        std::mt19937 more;
        setRandomSource([&] {
            return next < input.draws.size() ? input.draws[next++]
                                             : static_cast<float>(more() >> 8) * (1.0f / 16777216.0f);
        });
        lastPlayer = static_cast<int16_t>(input.players - 1);
        delayScale = 0;

        placeGuns();
        loadOptions();
        loadBanks();
        generateTerrain();
        copyToScreen(backPage);

        currentPlayer = static_cast<int16_t>(input.shooter);
        Player& gun = players[static_cast<std::size_t>(currentPlayer)];
        gun.angle = input.angle;
        gun.power = input.power;
        fireShot(currentPlayer);
    });
    // The source refers to this run's locals.
    setRandomSource({});
    return 0;
}
