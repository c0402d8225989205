# The browser build checked against this one (included by the top
# CMakeLists.txt among the tests). The browser build is a project of its own
# (web/, emscripten), which `make web` builds into VOLMARK_WEB_SITE; `make
# test` builds it before these run, and each says so when it is missing.
#
#   web_replay_NAME       every replay fixture: Node's volmark-verify.js says
#                         what `volmark --play FIXTURE --verify` says, frame for frame
#   web_replay_refusals   damaged, foreign and missing replays, refused alike
#   web_replay_other_version  one recorded by another version: the same warning
#   web_arithmetic        the game's arithmetic, to the last bit, in both builds
#   e2e_whole_session     its recording, made with real keys under Xvfb, also
#                         verifies under Node
#   web_browser           the site in headless Chromium with real key events
#                         (tests/web/browser.sh)
set(VOLMARK_WEB_SITE ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "The browser build's site, checked by the web_ tests")
set(WEB_VERIFIER ${VOLMARK_WEB_SITE}/volmark-verify.js)
set(WEB_TESTS ${CMAKE_SOURCE_DIR}/tests/web)

foreach(fixture ${REPLAY_FIXTURES})
  get_filename_component(fixture_name ${fixture} NAME_WE)
  add_test(NAME web_replay_${fixture_name}
    COMMAND bash ${WEB_TESTS}/same_verdict.sh ${STAGE_DIR}/volmark ${WEB_VERIFIER} ${CMAKE_SOURCE_DIR}/data ${fixture})
  set_tests_properties(web_replay_${fixture_name} PROPERTIES TIMEOUT 120)
endforeach()
add_test(NAME web_replay_refusals
  COMMAND bash ${WEB_TESTS}/refused_replays.sh ${STAGE_DIR}/volmark ${WEB_VERIFIER} ${CMAKE_SOURCE_DIR}/data
          ${CMAKE_SOURCE_DIR}/tests/replays/match_to_a_winner.vmr)
add_test(NAME web_replay_other_version
  COMMAND bash ${WEB_TESTS}/other_version.sh ${STAGE_DIR}/volmark ${WEB_VERIFIER} ${CMAKE_SOURCE_DIR}/data
          ${CMAKE_SOURCE_DIR}/tests/replays/match_to_a_winner.vmr $<TARGET_FILE:record_replay>)
add_test(NAME web_arithmetic
  COMMAND bash ${WEB_TESTS}/same_arithmetic.sh $<TARGET_FILE:arithmetic_probe> ${VOLMARK_WEB_SITE}/arithmetic_probe.js)
if(TEST e2e_whole_session)
  set_property(TEST e2e_whole_session APPEND PROPERTY ENVIRONMENT VOLMARK_WEB_VERIFIER=${WEB_VERIFIER})
endif()
add_test(NAME web_browser
  COMMAND bash ${WEB_TESTS}/browser.sh ${VOLMARK_WEB_SITE} ${STAGE_DIR} ${CMAKE_BINARY_DIR})
# The page test waits on the browser most of its run (some 40 s on two
# cores): it starts among the first, like the long display tests.
set_tests_properties(web_browser PROPERTIES TIMEOUT 300 COST 40)
