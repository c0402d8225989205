#include "battle/result_screen.hpp"

namespace volmark {

void showResult() {}  // PLACEHOLDER: being built

}  // namespace volmark
