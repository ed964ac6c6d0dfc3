# Run by ctest: installs the build into PREFIX (emptied first) and prints the
# activities register with the installed program, with nothing pointing it
# at the build tree.
function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}): ${err}")
endif()

foreach(file ${BINDIR}/rodo ${PLUGIN_DIR}/${RUNTIME_SONAME} ${PLUGIN_DIR}/librodo.so)
  if(NOT EXISTS ${PREFIX}/${file})
    fail("not installed: ${file}")
  endif()
endforeach()

# The build tree's run paths are relative to each file ($ORIGIN), so the
# installed copies reach nothing of the build; no variable may point there
# either.
set(work ${PREFIX}/work)
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/print_with_installed.cmake)
print_with_installed(${PREFIX}/${BINDIR}/rodo ${work} ${work}/rodo.sqlite RCP
  "Rejestr czynności przetwarzania danych osobowych")
message(STATUS "installed rodo: ${out}")
