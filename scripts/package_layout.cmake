# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the Debian package's staged tree,
# after the install and before the packing: what a Debian package has beyond
# the tree that `make install` leaves, which keeps its own layout.
# - The launcher goes from bin/ to games/, where the games section keeps its
#   programs; both lie one folder below the prefix, so the launcher's paths
#   to the program and the data, relative to its own folder, stay right.
# - The manual page is compressed, and the changelog (made from
#   dist/changelog.in with the maintainer given) added compressed, at gzip's
#   best ratio and without the name and time stamp gzip would store.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

if(NOT EXISTS "${root}/${CPACK_VOLMARK_BINDIR}/volmark")
  message(FATAL_ERROR "package layout: no launcher at ${root}/${CPACK_VOLMARK_BINDIR}/volmark")
endif()
file(MAKE_DIRECTORY "${root}/games")
file(RENAME "${root}/${CPACK_VOLMARK_BINDIR}/volmark" "${root}/games/volmark")
file(GLOB left "${root}/${CPACK_VOLMARK_BINDIR}/*")
if(NOT left)
  file(REMOVE_RECURSE "${root}/${CPACK_VOLMARK_BINDIR}")
endif()

if(NOT CPACK_VOLMARK_GZIP)
  message(FATAL_ERROR "package layout: no gzip to compress the manual page and the changelog")
endif()
# compress(SOURCE TARGET): TARGET.gz from SOURCE.
function(compress source target)
  execute_process(COMMAND "${CPACK_VOLMARK_GZIP}" -9 -n -c "${source}"
                  OUTPUT_FILE "${target}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "package layout: gzip failed on ${source}: ${status}")
  endif()
  file(CHMOD "${target}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
set(manual "${root}/${CPACK_VOLMARK_MANDIR}/man6/volmark.6")
compress("${manual}" "${manual}")
file(REMOVE "${manual}")
compress("${CPACK_VOLMARK_CHANGELOG}" "${doc}/changelog")
