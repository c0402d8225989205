#include "battle/match.hpp"

namespace volmark {

void runMatch() {}  // PLACEHOLDER: being built

}  // namespace volmark
