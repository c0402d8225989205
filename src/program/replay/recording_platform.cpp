/*
 * Runs the game on a real platform while writing what happens to a replay file. Each overridden
 * call raises calls_ before anything is stamped, so a record's position names the call it belongs
 * to; a new override must do the same, since playback counts calls too. Keys, clock answers and
 * waits are recorded as values, frames and console lines as digests. The end record comes from
 * finish(), or from pumping() when the window closes, and closed_ lets nothing be written after
 * it.
 */
#include "program/replay/recording_platform.hpp"

#include <chrono>

#include "program/replay/data_snapshot.hpp"
#include "program/replay/replay_digest.hpp"
#include "platform/set1.hpp"

namespace volmark::replay {

// Zero is the moment of this call, not of the first reading. A steady clock does not run back,
// which matters because RecordReader refuses an event whose time is less than the one before.
TimeSource steadyClockFromNow() {
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        return static_cast<int64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    };
}

RecordingPlatform::RecordingPlatform(Platform& real, std::FILE* file, std::string path, Header header,
                                     TimeSource time)
    : real_(real), file_(file), path_(std::move(path)), time_(std::move(time)), seed_(header.seed) {
    write(std::string(signature) + encodeHeader(header));
}

RecordingPlatform::~RecordingPlatform() {
    // The recorder owns the file. No end record is written here, so a run that reached neither
    // finish() nor a window close leaves a file without one.
    if (file_ != nullptr) std::fclose(file_);
}

Event RecordingPlatform::stamped(RecordType type) const {
    Event event;
    event.type = type;
    event.position = calls_;
    event.time = time_();
    return event;
}

void RecordingPlatform::write(const std::string& record) {
    if (closed_) return;
    if (std::fwrite(record.data(), 1, record.size(), file_) != record.size() || std::fflush(file_) != 0) {
        // The game goes on; the file keeps every whole record before this one.
        std::fprintf(stderr, "replay: cannot write %s; the recording stops here\n", path_.c_str());
        closed_ = true;
    }
}

template <typename Call>
auto RecordingPlatform::pumping(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const ProgramExit& exit) {
        // Written before the exception travels on through the game. With closed_ set, a later
        // finish() writes nothing; RecordReader would refuse a second end record.
        Event end = stamped(RecordType::end);
        end.byte = static_cast<uint8_t>(EndCause::windowClosed);
        end.status = exit.status;
        write(encodeEvent(end));
        closed_ = true;
        throw;
    }
}

void RecordingPlatform::keyArrived(uint8_t byte) {
    if (!gameSink_) return;
    Event key = stamped(RecordType::key);
    key.byte = byte;
    // Written before the game sees the key, so records that the sink may cause come after it.
    write(encodeEvent(key));
    if (!set1::isRelease(byte)) ++pressesDuringWait_;
    gameSink_(byte);
}

void RecordingPlatform::finish(int status) {
    Event end = stamped(RecordType::end);
    end.byte = static_cast<uint8_t>(EndCause::programEnd);
    end.status = status;
    write(encodeEvent(end));
    closed_ = true;
}

void RecordingPlatform::setGraphicsMode() {
    ++calls_;
    palette_ = defaultPalette();
    real_.setGraphicsMode();
}

void RecordingPlatform::setTextMode() {
    ++calls_;
    real_.setTextMode();
}

void RecordingPlatform::showPage(PictureView pixels) {
    ++calls_;
    Event frame = stamped(RecordType::frame);
    // The palette goes into the digest, which is why it is tracked here: a palette change alone
    // can alter the picture shown.
    frame.digest = frameDigest(pixels, palette_);
    write(encodeEvent(frame));
    real_.showPage(pixels);
}

void RecordingPlatform::setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    ++calls_;
    palette_[index] = paletteEntry(red, green, blue);
    real_.setPaletteEntry(index, red, green, blue);
}

void RecordingPlatform::clearTextConsole() {
    ++calls_;
    real_.clearTextConsole();
}

void RecordingPlatform::printLine(std::string_view bytes, ConsoleStream stream) {
    ++calls_;
    Event line = stamped(RecordType::consoleLine);
    line.byte = stream == ConsoleStream::err ? 1 : 0;
    line.digest = fnv1a(bytes);
    write(encodeEvent(line));
    real_.printLine(bytes, stream);
}

void RecordingPlatform::captureKeys(KeySink sink) {
    ++calls_;
    gameSink_ = std::move(sink);
    // The real platform gets this lambda in place of the game's sink, so keyArrived sees the bytes
    // first. It holds this, so the recorder must live as long as the lambda may be called.
    real_.captureKeys([this](uint8_t byte) { keyArrived(byte); });
}

void RecordingPlatform::releaseKeys() {
    ++calls_;
    gameSink_ = nullptr;
    real_.releaseKeys();
}

void RecordingPlatform::pollEvents() {
    ++calls_;
    pumping([&] { real_.pollEvents(); });
}

std::string RecordingPlatform::readTypedKey() {
    ++calls_;
    std::string key = pumping([&] { return real_.readTypedKey(); });
    if (!key.empty()) {
        Event typed = stamped(RecordType::typedKey);
        typed.text = key;
        write(encodeEvent(typed));
    }
    return key;
}

double RecordingPlatform::secondsSinceMidnight() {
    ++calls_;
    // The first reading is the one taken before the game started: the seed.
    if (!seedGiven_) {
        seedGiven_ = true;
        return seed_;
    }
    Event clock = stamped(RecordType::clock);
    clock.seconds = real_.secondsSinceMidnight();
    write(encodeEvent(clock));
    return clock.seconds;
}

void RecordingPlatform::waitMicroseconds(int64_t microseconds) {
    ++calls_;
    pumping([&] { real_.waitMicroseconds(microseconds); });
}

void RecordingPlatform::waitForKeyPress(double seconds) {
    ++calls_;
    const int64_t start = time_();
    pressesDuringWait_ = 0;
    pumping([&] { real_.waitForKeyPress(seconds); });
    Event wait = stamped(RecordType::keyWait);
    wait.seconds = seconds;
    // A press reaches the key table only while it is on; otherwise a wait
    // that ended before its time was ended by a key (or the window closing,
    // which the caller answers by ending the program).
    const bool early = seconds < 0 || static_cast<double>(wait.time - start) < seconds * 1e6;
    // For example, a wait of 0.5 s that returns after 200000 microseconds is below 500000, so a
    // key ended it; after 500100 with no press counted, time did. A negative limit has no time to
    // run out and counts as key.
    wait.byte = static_cast<uint8_t>(pressesDuringWait_ > 0 || early ? WaitEnd::key : WaitEnd::time);
    write(encodeEvent(wait));
}

std::unique_ptr<RecordingPlatform> startRecording(std::FILE* file, const std::string& path, Platform& real,
                                                  const std::string& programVersion,
                                                  const std::string& dataDirectory, TimeSource time) {
    Header header;
    header.programVersion = programVersion;
    describeDataDirectory(dataDirectory, header);
    if (!time) time = steadyClockFromNow();
    // Read straight from the real platform, so it is not counted as a call; the recorder hands
    // this value out as the first clock answer.
    header.seed = real.secondsSinceMidnight();
    return std::make_unique<RecordingPlatform>(real, file, path, std::move(header), std::move(time));
}

}  // namespace volmark::replay
