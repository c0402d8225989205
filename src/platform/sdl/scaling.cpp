/*
 * Scales an image in two separate passes, with all position arithmetic done beforehand. configure
 * builds one table of taps for the columns and one for the rows, so it has to run before a span is
 * asked for or drawn. targetSpan turns a box of source pixels into the target pixels it affects,
 * and that span is what scale and scaleOntoBlack expect. Both hand over to scaleRows, which gets
 * source rows already scaled across from scaledRow and blends two of them downwards where the
 * row's tap asks for it.
 */
#include "platform/sdl/scaling.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace volmark {

namespace {

// A blend of two 0x00RRGGBB colours, the second weighing weight/256; equal
// colours come out unchanged.
uint32_t blend(uint32_t a, uint32_t b, int weight) {
    const auto w = static_cast<uint32_t>(weight);
    const uint32_t v = 256 - w;
    // Red and blue share one multiplication: the weights add up to 256, so blue reaches at most
    // 0xFF00 and cannot run into red, and red still fits in 32 bits. The shift rounds down: black
    // and 0x0000FF at weight 128 give 0x00007F.
    const uint32_t redBlue = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
    const uint32_t green = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
    return redBlue | green;
}

}  // namespace

std::vector<Scaler::Tap> Scaler::linearTaps(int sourceSize, int targetSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(0, targetSize)));
    if (sourceSize <= 0 || targetSize <= 0) {
        return taps;
    }
    // For 2 source pixels, 3 target pixels and a factor of 2, the enlarged row has 4 pixels and
    // the centres fall at about 0.17, 1.5 and 2.83. The taps are then a copy of pixel 0, an equal
    // blend of 0 and 1 (weight 128), and a copy of pixel 1.
    const int factor = wholeEnlargement(sourceSize, targetSize);
    const int enlarged = sourceSize * factor;
    for (int i = 0; i < targetSize; ++i) {
        // The centre of target pixel i in enlarged pixels, less half a pixel:
        // the linear scale blends the enlarged pixels either side of it.
        const double at = (i + 0.5) * enlarged / targetSize - 0.5;
        const int left = std::clamp(static_cast<int>(std::floor(at)), 0, enlarged - 1);
        const int right = std::min(left + 1, enlarged - 1);
        Tap& tap = taps[static_cast<std::size_t>(i)];
        tap.first = left / factor;
        tap.second = right / factor;
        // Both neighbours often lie in the same enlarged source pixel; the weight then stays 0 and
        // the colour is copied exactly.
        if (tap.first != tap.second) {
            const double fraction = std::clamp(at - left, 0.0, 1.0);
            tap.weight = static_cast<int>(std::lround(fraction * 256));
        }
        // A weight rounded to 0 or 256 becomes a plain copy with both positions equal, so reaching
        // does not count a source pixel that adds nothing.
        if (tap.weight == 0) {
            tap.second = tap.first;
        } else if (tap.weight == 256) {
            tap.first = tap.second;
            tap.weight = 0;
        }
    }
    return taps;
}

std::vector<Scaler::Tap> Scaler::nearestTaps(int sourceSize, int targetSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(0, targetSize)));
    for (int i = 0; i < targetSize; ++i) {
        // The source pixel under the centre of target pixel i.
        const long long under = (2LL * i + 1) * sourceSize / (2LL * targetSize);
        const int source = static_cast<int>(std::min<long long>(under, sourceSize - 1));
        taps[static_cast<std::size_t>(i)] = {source, source, 0};
    }
    return taps;
}

bool Scaler::configure(ScaleMode mode, int sourceWidth, int sourceHeight, int targetWidth,
                       int targetHeight) {
    if (mode == mode_ && sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ &&
        targetWidth == targetWidth_ && targetHeight == targetHeight_) {
        return false;
    }
    mode_ = mode;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;
    auto taps = mode == ScaleMode::even ? linearTaps : nearestTaps;
    columns_ = taps(sourceWidth, targetWidth);
    rows_ = taps(sourceHeight, targetHeight);
    // Full target width, since scaledRow writes at the target's own column numbers, whatever the
    // span. The row numbers kept in lineRow_ need no reset here because scaleRows clears them
    // before drawing.
    for (auto& line : lines_) {
        line.assign(static_cast<std::size_t>(std::max(0, targetWidth)), 0);
    }
    return true;
}

namespace {

// The first and one past the last target position whose taps reach into
// the source positions from low to high.
std::pair<int, int> reaching(const std::vector<Scaler::Tap>& taps, int low, int high) {
    // Relies on first and second never decreasing along the table. With the taps 0-0, 0-1, 1-1,
    // source position 1 gives 1 to 3, the blended position included. A source position that no tap
    // uses gives an empty range.
    int begin = 0;
    const int size = static_cast<int>(taps.size());
    while (begin < size && taps[static_cast<std::size_t>(begin)].second < low) ++begin;
    int end = begin;
    while (end < size && taps[static_cast<std::size_t>(end)].first <= high) ++end;
    return {begin, end};
}

}  // namespace

SDL_Rect Scaler::targetSpan(int x0, int y0, int x1, int y1) const {
    // An unchanged picture arrives here as a reversed box, from the image's size down to -1.
    if (x0 > x1 || y0 > y1) {
        return {0, 0, 0, 0};
    }
    auto [left, right] = reaching(columns_, x0, x1);
    auto [top, bottom] = reaching(rows_, y0, y1);
    return {left, top, right - left, bottom - top};
}

const uint32_t* Scaler::scaledRow(const uint32_t* source, int row, const SDL_Rect& span) {
    // Target rows go down the source in order, so each source row is scaled
    // across once and kept while the next target rows still use it.
    const int slot = row % 2;
    uint32_t* out = lines_[slot].data();
    // Only the row number is compared, not the span, so a kept row is good only within one
    // scaleRows call. Outside the span's columns the buffer holds leftovers.
    if (lineRow_[slot] == row) {
        return out;
    }
    const uint32_t* in = source + static_cast<std::ptrdiff_t>(row) * sourceWidth_;
    for (int x = span.x; x < span.x + span.w; ++x) {
        const Tap& tap = columns_[static_cast<std::size_t>(x)];
        out[x] = tap.weight == 0 ? in[tap.first] : blend(in[tap.first], in[tap.second], tap.weight);
    }
    lineRow_[slot] = row;
    return out;
}

std::vector<bool> Scaler::blackRows(const uint32_t* source) const {
    std::vector<bool> black(static_cast<std::size_t>(std::max(0, sourceHeight_)));
    for (int row = 0; row < sourceHeight_; ++row) {
        const uint32_t* in = source + static_cast<std::ptrdiff_t>(row) * sourceWidth_;
        // Judged over the full source width, so a row with colour only outside the span still
        // counts as not black.
        black[static_cast<std::size_t>(row)] =
            std::all_of(in, in + sourceWidth_, [](uint32_t pixel) { return pixel == 0; });
    }
    return black;
}

void Scaler::scale(const uint32_t* source, const SDL_Rect& span, uint32_t* spanTopLeft,
                   int targetPitch) {
    scaleRows(source, span, spanTopLeft, targetPitch, nullptr, nullptr);
}

std::vector<SDL_Rect> Scaler::scaleOntoBlack(const uint32_t* source, const SDL_Rect& span,
                                             uint32_t* spanTopLeft, int targetPitch) {
    const std::vector<bool> black = blackRows(source);
    std::vector<SDL_Rect> written;
    scaleRows(source, span, spanTopLeft, targetPitch, &black, &written);
    return written;
}

void Scaler::scaleRows(const uint32_t* source, const SDL_Rect& span, uint32_t* spanTopLeft,
                       int targetPitch, const std::vector<bool>* black,
                       std::vector<SDL_Rect>* written) {
    lineRow_[0] = lineRow_[1] = -1;  // the source changed since the last call
    const auto rowBytes = static_cast<std::size_t>(std::max(0, span.w)) * sizeof(uint32_t);
    for (int y = 0; y < span.h; ++y) {
        const Tap& tap = rows_[static_cast<std::size_t>(span.y + y)];
        // A blended row may be skipped only if both its source rows are black.
        if (black != nullptr && (*black)[static_cast<std::size_t>(tap.first)] &&
            (tap.weight == 0 || (*black)[static_cast<std::size_t>(tap.second)])) {
            continue;  // black from black rows, on black
        }
        if (written != nullptr) {
            // Adjoining rows extend the last run: rows 5, 6, 7 and 9 give one rectangle of height
            // 3 and one of height 1.
            if (!written->empty() && written->back().y + written->back().h == span.y + y) {
                ++written->back().h;
            } else {
                written->push_back({span.x, span.y + y, span.w, 1});
            }
        }
        // The pitch counts bytes, hence the step through a byte pointer. Rows are counted from the
        // span's top here, but from the target's top in rows_.
        auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(spanTopLeft) +
                                                static_cast<std::ptrdiff_t>(y) * targetPitch);
        const uint32_t* first = scaledRow(source, tap.first, span) + span.x;
        if (tap.weight == 0) {
            std::memcpy(out, first, rowBytes);
            continue;
        }
        // This leaves first intact: a tap's two rows are neighbours, one even and one odd, so they
        // use different slots.
        const uint32_t* second = scaledRow(source, tap.second, span) + span.x;
        for (int x = 0; x < span.w; ++x) {
            out[x] = blend(first[x], second[x], tap.weight);
        }
    }
}

}  // namespace volmark
