# Emscripten's own toolchain file, wherever emscripten is installed, for the
# browser build (CMakePresets.json, preset web): under EMSCRIPTEN_ROOT when
# that is set, else where `em-config EMSCRIPTEN_ROOT` says, else where
# Debian's package puts it.
set(volmark_emscripten_root "$ENV{EMSCRIPTEN_ROOT}")
if(NOT volmark_emscripten_root)
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT
    OUTPUT_VARIABLE volmark_emscripten_root OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE volmark_em_config_status ERROR_QUIET)
  if(NOT volmark_em_config_status EQUAL 0)
    set(volmark_emscripten_root "")
  endif()
endif()
set(volmark_emscripten_toolchain "${volmark_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
if(NOT volmark_emscripten_root OR NOT EXISTS "${volmark_emscripten_toolchain}")
  set(volmark_emscripten_toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
endif()
if(NOT EXISTS "${volmark_emscripten_toolchain}")
  message(FATAL_ERROR "No emscripten toolchain found (em-config EMSCRIPTEN_ROOT, or "
    "${volmark_emscripten_toolchain}): scripts/install-deps web installs emscripten")
endif()
include("${volmark_emscripten_toolchain}")
