/*
 * Joins name and version at compile time, so VOLMARK_VERSION must be a quoted string.
 */
#include "program/program_version.hpp"

#ifndef VOLMARK_VERSION
#error "VOLMARK_VERSION comes from the build (the project's version)"
#endif

namespace volmark {

std::string programVersion() { return "volmark " VOLMARK_VERSION; }

}  // namespace volmark
