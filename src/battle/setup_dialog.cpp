#include "battle/setup_dialog.hpp"

namespace volmark {

void setupDialog() {}  // PLACEHOLDER: being built

}  // namespace volmark
