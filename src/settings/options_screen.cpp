#include "settings/options_screen.hpp"

namespace volmark {

void optionsScreen() {}  // PLACEHOLDER: being built

}  // namespace volmark
