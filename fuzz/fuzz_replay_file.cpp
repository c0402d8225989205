// Replay files: any bytes read to a recording or a one-line reason, never a
// crash or a hang; what reads as a recording is then played back, without a
// display, to a small game that makes every kind of platform call, so the
// playback platform meets arbitrary event sequences too.
//
// An input whose first byte is even is the file itself. One whose first byte
// is odd is a list of records (type byte, length byte, payload) that the
// target frames with their checksums after a valid header, so the fuzzer
// reaches the record decoder and playback without having to find CRC-32s.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "program/replay/playback_platform.hpp"
#include "program/replay/replay_digest.hpp"
#include "program/replay/replay_format.hpp"

namespace {

using namespace volmark;

int keysSeen = 0;
void countKey(uint8_t) { ++keysSeen; }

// Makes every kind of call in turn, as a game would, until playback ends it.
[[noreturn]] void restlessGame() {
    Platform& p = platform();
    std::array<uint8_t, pictureBytes> page{};
    p.secondsSinceMidnight();
    p.setGraphicsMode();
    for (uint32_t call = 0;; ++call) {
        switch (call % 11) {
            case 0: p.captureKeys(&countKey); break;
            case 1: p.pollEvents(); break;
            case 2: page[call % pictureBytes] = static_cast<uint8_t>(keysSeen); p.showPage(page); break;
            case 3: p.readTypedKey(); break;
            case 4: p.waitMicroseconds(100); break;
            case 5: p.setPaletteEntry(static_cast<uint8_t>(call), 1, 2, 3); break;
            case 6: p.releaseKeys(); break;
            case 7: p.readTypedKey(); break;
            case 8: p.printLine("line", ConsoleStream::out); break;
            case 9: p.secondsSinceMidnight(); break;
            default: p.waitForKeyPress(call % 2 == 0 ? 5.0 : waitWithoutLimit); break;
        }
        // Every event consumed or not, playback ends by its last record.
        if (call > 100'000) throw ProgramExit{0};
    }
}

std::string framedRecords(const uint8_t* data, std::size_t size) {
    using namespace volmark::replay;
    Header header;
    header.seed = 12345.67;
    std::string file = std::string(signature) + encodeHeader(header);
    for (std::size_t at = 0; at + 2 <= size;) {
        const uint8_t type = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        std::string record(1, static_cast<char>(type));
        if (length >= 128) {
            record += static_cast<char>((length & 0x7F) | 0x80);
            record += static_cast<char>(length >> 7);
        } else {
            record += static_cast<char>(length);
        }
        record.append(reinterpret_cast<const char*>(data + at + 2), length);
        const uint32_t sum = crc32(record);
        for (int i = 0; i < 4; ++i) record += static_cast<char>(sum >> (8 * i));
        file += record;
        at += 2 + length;
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace volmark::replay;
    if (size == 0) return 0;
    const std::string bytes = (data[0] & 1) != 0 ? framedRecords(data + 1, size - 1)
                                                 : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadResult read = readReplay(bytes);
    if (read.outcome != ReadOutcome::complete && read.outcome != ReadOutcome::cutShort) return 0;
    PlaybackPlatform::Options options;
    options.say = [](const std::string&) {};
    PlaybackPlatform playback(std::move(read), std::move(options));
    installPlatform(&playback);
    int status = 0;
    try {
        restlessGame();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    playback.finish(status);
    installPlatform(nullptr);
    return 0;
}
