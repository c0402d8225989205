#pragma once
// The end of a decided match: the winner, staged, or the draw.

namespace volmark {

// Shows the winner (the highest living index) or the draw, waits for SPACE
// or ESC, then for SPACE to be up.
void showResult();

}  // namespace volmark
