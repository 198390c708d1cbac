# Run by CPack between installing into its staging folder and packing the .deb: strips the
# programs as Debian's dh_strip does (no .comment or .note section) and adds the package's
# lintian overrides, which only a Debian package carries.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
  # Older CPack versions stage under a folder named after the package.
  file(GLOB staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  list(GET staged 0 root)
endif()
foreach(program garbwise garbwise-render garbwise-check)
  execute_process(COMMAND ${CPACK_GARBWISE_STRIP} --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_GARBWISE_PROGRAMDIR}/${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed for ${program}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(COPY_FILE "${CPACK_GARBWISE_SOURCE}/desktop/garbwise.lintian-overrides"
     "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides/garbwise")
file(CHMOD "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides/garbwise"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
