# The libraries that the desktop build (CMakeLists.txt) and the browser build
# (web/CMakeLists.txt) both make, from the sources below VOLMARK_SRC. Files
# are picked up by folder so that a new subject file needs no edit here.
# VOLMARK_PROGRAM_VERSION is the version the program names.

# The machine below the game: the platform interface, the font and the file
# services, whose system calls live in posix/, and backend/, what the
# backends (and the replays, which stand in for one) share below them.
file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${VOLMARK_SRC}/platform/*.cpp
  ${VOLMARK_SRC}/platform/backend/*.cpp
  ${VOLMARK_SRC}/platform/posix/*.cpp)
add_library(volmark_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(volmark_platform PUBLIC ${VOLMARK_SRC})

# The game's own code, on top of the platform.
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS
  ${VOLMARK_SRC}/shell/*.cpp
  ${VOLMARK_SRC}/shell/shared/*.cpp
  ${VOLMARK_SRC}/display/*.cpp
  ${VOLMARK_SRC}/battle/*.cpp
  ${VOLMARK_SRC}/settings/*.cpp)
add_library(volmark_game STATIC ${GAME_SOURCES})
target_link_libraries(volmark_game PUBLIC volmark_platform)

# The replay format, recorder and player, and the live session built on them
# (program/session/): the program's, not the game's, and built on the
# platform alone.
file(GLOB REPLAY_SOURCES CONFIGURE_DEPENDS ${VOLMARK_SRC}/program/replay/*.cpp
  ${VOLMARK_SRC}/program/session/*.cpp)
add_library(volmark_replay STATIC ${REPLAY_SOURCES})
target_link_libraries(volmark_replay PUBLIC volmark_platform)

# The game run from start-up to its end and a replay opened for playing,
# shared by the entry points, and the program's version (which a replay's
# header names).
add_library(volmark_run STATIC
  ${VOLMARK_SRC}/program/run_game.cpp
  ${VOLMARK_SRC}/program/program_version.cpp
  ${VOLMARK_SRC}/program/open_replay.cpp)
target_link_libraries(volmark_run PUBLIC volmark_game volmark_replay)
target_compile_definitions(volmark_run PRIVATE VOLMARK_VERSION="${VOLMARK_PROGRAM_VERSION}")
