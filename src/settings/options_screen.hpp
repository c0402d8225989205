#pragma once
// The options screen: eight rows edited with Up, Down, SPACE and ENTER;
// Done saves both settings files.

namespace volmark {

void optionsScreen();

}  // namespace volmark
