# The browser build checked against this one (included by tests/CMakeLists.txt).
# The browser build (the preset web, emscripten) is made by `make web`: its
# site goes into VOLMARK_WEB_SITE, and the replay checker and the arithmetic
# probe for Node into the top of its build folder, VOLMARK_WEB_BUILD, beside
# the site and not in it. `make test` builds it before these run and gives
# both folders; run by hand (ctest) before it is built, each test says what
# is missing and is reported as skipped (tests/web/browser_build.bash).
#
#   web_replay_NAME       every replay fixture: Node's volmark-verify.js says
#                         what `volmark --play FIXTURE --verify` says, frame for frame
#   web_replay_refusals   damaged, foreign and missing replays, refused alike
#   web_replay_other_version  one recorded by another version: the same warning
#   web_arithmetic        the game's arithmetic, to the last bit, in both builds
#   web_verifier_without_data  Node's volmark-verify.js in a folder without data/:
#                         the hint names the way it has to the folder, which works
#   web_whole_session     the session that e2e_whole_session records with real
#                         keys under Xvfb, checked alike under Node
#   web_browser           the site in headless Chromium with real key events
#                         (tests/web/browser.sh)
#   web_power_steps       SPACE released at eight places across one power
#                         step gives eight consecutive powers (power_steps.sh)
#   web_page_together     a match between the desktop program and a page through
#                         the relay, with a watcher page (tests/web/page_together.sh)
#   web_touch_keys        the page's on-screen keys, played by touch events
#                         (tests/web/touch_keys.sh)
set(VOLMARK_WEB_SITE ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "The browser build's site, checked by the web_ tests")
set(VOLMARK_WEB_BUILD ${CMAKE_SOURCE_DIR}/build-web-obj CACHE PATH
  "The browser build's folder, with the replay checker and the arithmetic probe for Node")
set(WEB_VERIFIER ${VOLMARK_WEB_BUILD}/volmark-verify.js)
set(WEB_TESTS ${CMAKE_SOURCE_DIR}/tests/web)
set(WEB_TEST_NAMES)

foreach(fixture ${REPLAY_FIXTURES})
  get_filename_component(fixture_name ${fixture} NAME_WE)
  add_test(NAME web_replay_${fixture_name}
    COMMAND bash ${WEB_TESTS}/same_verdict.sh ${STAGE_DIR}/volmark ${WEB_VERIFIER} ${CMAKE_SOURCE_DIR}/data ${fixture})
  set_tests_properties(web_replay_${fixture_name} PROPERTIES TIMEOUT 120)
  list(APPEND WEB_TEST_NAMES web_replay_${fixture_name})
endforeach()
add_test(NAME web_replay_refusals
  COMMAND bash ${WEB_TESTS}/refused_replays.sh ${STAGE_DIR}/volmark ${WEB_VERIFIER} ${CMAKE_SOURCE_DIR}/data
          ${CMAKE_SOURCE_DIR}/tests/replays/match_to_a_winner.vmr)
add_test(NAME web_replay_other_version
  COMMAND bash ${WEB_TESTS}/other_version.sh ${STAGE_DIR}/volmark ${WEB_VERIFIER} ${CMAKE_SOURCE_DIR}/data
          ${CMAKE_SOURCE_DIR}/tests/replays/match_to_a_winner.vmr $<TARGET_FILE:record_replay>)
add_test(NAME web_arithmetic
  COMMAND bash ${WEB_TESTS}/same_arithmetic.sh $<TARGET_FILE:arithmetic_probe> ${VOLMARK_WEB_BUILD}/arithmetic_probe.js)
add_test(NAME web_verifier_without_data
  COMMAND bash ${WEB_TESTS}/verifier_without_data.sh ${WEB_VERIFIER} ${CMAKE_SOURCE_DIR}/data
          ${CMAKE_SOURCE_DIR}/tests/replays/match_to_a_winner.vmr)
list(APPEND WEB_TEST_NAMES web_replay_refusals web_replay_other_version web_arithmetic web_verifier_without_data)

# e2e_whole_session leaves its recording in the build folder (after it has
# played back on the desktop); a run that selects this test alone runs that
# one first.
if(TEST e2e_whole_session)
  add_test(NAME web_whole_session
    COMMAND bash ${WEB_TESTS}/same_verdict.sh ${STAGE_DIR}/volmark ${WEB_VERIFIER} ${CMAKE_SOURCE_DIR}/data
            ${CMAKE_BINARY_DIR}/e2e_whole_session.vmr)
  set_tests_properties(e2e_whole_session PROPERTIES FIXTURES_SETUP whole_session_recording)
  set_tests_properties(web_whole_session PROPERTIES FIXTURES_REQUIRED whole_session_recording)
  list(APPEND WEB_TEST_NAMES web_whole_session)
endif()

add_test(NAME web_browser
  COMMAND bash ${WEB_TESTS}/browser.sh ${VOLMARK_WEB_SITE} ${STAGE_DIR} ${CMAKE_BINARY_DIR})
# The page test waits on the browser most of its run (some 40 s on two
# cores): it starts among the first, like the long display tests.
set_tests_properties(web_browser PROPERTIES TIMEOUT 300 COST 40)
list(APPEND WEB_TEST_NAMES web_browser)
add_test(NAME web_power_steps
  COMMAND bash ${WEB_TESTS}/power_steps.sh ${VOLMARK_WEB_SITE} ${CMAKE_BINARY_DIR})
set_tests_properties(web_power_steps PROPERTIES TIMEOUT 180 COST 20)
list(APPEND WEB_TEST_NAMES web_power_steps)

# The page joins a desktop-hosted room on the relay that serves it; some
# 20-40 s, most of it waiting on the browser and the desktop program.
add_test(NAME web_page_together
  COMMAND bash ${WEB_TESTS}/page_together.sh ${VOLMARK_WEB_SITE} ${STAGE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(web_page_together PROPERTIES TIMEOUT 240 COST 30)
list(APPEND WEB_TEST_NAMES web_page_together)

add_test(NAME web_touch_keys COMMAND bash ${WEB_TESTS}/touch_keys.sh ${VOLMARK_WEB_SITE} ${CMAKE_BINARY_DIR})
set_tests_properties(web_touch_keys PROPERTIES TIMEOUT 180)
list(APPEND WEB_TEST_NAMES web_touch_keys)

# 77: the browser build is not there (tests/web/browser_build.bash).
set_tests_properties(${WEB_TEST_NAMES} PROPERTIES SKIP_RETURN_CODE 77 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
