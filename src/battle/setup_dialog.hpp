#pragma once
// The match setup dialog: the number of players and their names, typed.

namespace volmark {

// Asks for the number of players (2 to 6) and, if wanted, their names, with
// the key table off; sets lastPlayer and the names of players 0 to
// lastPlayer, ends on "Generating level... " and switches the table on again.
void setupDialog();

}  // namespace volmark
