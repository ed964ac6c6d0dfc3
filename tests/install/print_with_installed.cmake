# print_with_installed(RODO HOME DATABASE REGISTER TITLE): runs the installed
# (or unpacked) RODO with nothing pointing it at the build tree, HOME as its
# home, printing REGISTER of DATABASE to HOME/printout.pdf; fails unless it
# wrote a PDF and named the register's TITLE. Leaves its output in `out`.
function(print_with_installed rodo home database register title)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=RODO_PLUGIN --unset=LD_LIBRARY_PATH
      HOME=${home} XDG_CONFIG_HOME=${home}/.config XDG_DATA_HOME=${home}/.local/share QT_QPA_PLATFORM=offscreen
      ${rodo} --db ${database} --print ${register} --pdf ${home}/printout.pdf
    RESULT_VARIABLE rc OUTPUT_VARIABLE printed ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${rodo} failed (${rc}): ${printed}${err}")
  endif()
  file(READ ${home}/printout.pdf head LIMIT 5)
  if(NOT head MATCHES "^%PDF-" OR NOT printed MATCHES "${title}")
    message(FATAL_ERROR "${rodo} wrote no printout of ${register}: ${printed}${err}")
  endif()
  set(out "${printed}" PARENT_SCOPE)
endfunction()
