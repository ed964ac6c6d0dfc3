# Run by ctest: lists the package RODO_DEB names with dpkg -c, checks that
# each file the office needs is in it, validates its menu entry and metainfo,
# renders its manual page, then unpacks it with dpkg -x into WORK and prints
# a register of a fresh database with the unpacked program.
function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${what} failed (${rc}): ${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(deb "$ENV{RODO_DEB}")
if(deb STREQUAL "")
  message("RODO_DEB is not set: no package to check (scripts/test.sh builds one)")
  return()
endif()
if(NOT EXISTS "${deb}")
  fail("no package at RODO_DEB=${deb}")
endif()

set(private usr/lib/x86_64-linux-gnu/rodo)
set(desktop usr/share/applications/pl.rodo.rejestry.desktop)
set(metainfo usr/share/metainfo/pl.rodo.rejestry.metainfo.xml)
set(manual usr/share/man/man1/rodo.1.gz)
set(expected
  usr/bin/rodo
  ${private}/${RUNTIME_SONAME}
  ${private}/librodo.so
  ${manual}
  ${desktop}
  usr/share/icons/hicolor/scalable/apps/pl.rodo.rejestry.svg
  ${metainfo}
  usr/share/doc/rodo/copyright)

run("dpkg -c" dpkg-deb --contents ${deb})
set(listing "${out}")
foreach(file IN LISTS expected)
  string(REPLACE "." "\\." pattern "${file}")
  if(NOT listing MATCHES " \\./${pattern}( |\n)")
    fail("not in the package: ${file}\n${listing}")
  endif()
endforeach()
# Nothing of the build or of the tests is shipped.
if(listing MATCHES "gtest|_test|_bench|/include/")
  fail("the package holds files of the build: ${listing}")
endif()
run("dpkg-deb -f" dpkg-deb --field ${deb} Depends)
foreach(library libqt6widgets6 libsqlite3-0 libpq5)
  if(NOT out MATCHES "${library}")
    fail("Depends does not name ${library}: ${out}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)
run("dpkg -x" dpkg-deb --extract ${deb} ${WORK})

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  run("desktop-file-validate" ${DESKTOP_FILE_VALIDATE} ${WORK}/${desktop})
endif()
file(READ ${WORK}/${desktop} entry)
if(NOT entry MATCHES "\nName\\[pl\\]=Rejestry RODO\n" OR NOT entry MATCHES "\nCategories=[^\n]*Office;"
   OR NOT entry MATCHES "\nExec=rodo\n")
  fail("the menu entry is not \"Rejestry RODO\" in Office running rodo: ${entry}")
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  run("appstreamcli validate" ${APPSTREAMCLI} validate --no-net ${WORK}/${metainfo})
endif()
find_program(MAN man)
if(MAN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=100
      ${MAN} --warnings -l ${WORK}/${manual}
    RESULT_VARIABLE rc OUTPUT_VARIABLE page ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT page MATCHES "NAZWA" OR NOT page MATCHES "--print-record")
    fail("the manual page does not render cleanly (${rc}): ${err}${page}")
  endif()
endif()

# The unpacked program on a database that does not exist yet, with nothing
# pointing at the build tree.
set(home ${WORK}/home)
include(${CMAKE_CURRENT_LIST_DIR}/../install/print_with_installed.cmake)
print_with_installed(${WORK}/usr/bin/rodo ${home} ${home}/nowa.sqlite RZP "Rejestr zgód przetwarzania danych osobowych")
if(NOT EXISTS ${home}/nowa.sqlite)
  fail("the unpacked rodo made no database")
endif()
message(STATUS "unpacked rodo: ${out}")
