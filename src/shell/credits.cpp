#include "shell/credits.hpp"

#include "shell/fatal.hpp"

namespace volmark {

void showCredits() { endProgram(0); }  // PLACEHOLDER: being built

}  // namespace volmark
