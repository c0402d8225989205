#pragma once
// The program's one random generator: single-precision draws with 0 <= r < 1.

#include <functional>

namespace volmark {

// Seeds the generator from the time of day, in seconds since midnight.
void seedRandom(float secondsSinceMidnight);
// The next draw, strictly inside 0 <= r < 1.
float randomDraw();
// Tests replace the generator with a scripted source; an empty function puts
// the generator back.
void setRandomSource(std::function<float()> source);
// Back to the start of the run: no scripted source, and the generator in the
// state it has before any seeding, so an unseeded draw is the same in every
// run and every test.
void resetRandom();

}  // namespace volmark
