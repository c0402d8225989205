# Copies the program and the shipped data directory into the stage folder.
# The player's settings files (options.cfg, delay.cfg) are copied only when the
# stage does not hold them yet, so settings changed while playing survive a
# rebuild.
file(MAKE_DIRECTORY ${TARGET})
file(COPY ${PROGRAM} DESTINATION ${PROGRAM_TARGET})
file(GLOB shipped ${SOURCE}/*)
foreach(path ${shipped})
  get_filename_component(name ${path} NAME)
  if((name STREQUAL "options.cfg" OR name STREQUAL "delay.cfg") AND EXISTS ${TARGET}/${name})
    continue()
  endif()
  file(COPY ${path} DESTINATION ${TARGET})
endforeach()
