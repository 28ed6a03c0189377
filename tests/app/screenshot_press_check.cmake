# nr4 screenshot with --press: each button is pressed in the window in front,
# in order with the menu commands (the payer list's Change opens the payer's
# form into the picture); a button the window in front lacks is told, and the
# run ends with status 2.
# Run with -DNR4=<program> -DWORK=<empty directory>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/settings)
set(ENV{NR4_SETTINGS_DIR} ${WORK}/settings)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${NR4} demo ${WORK}/data RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nr4 demo ended with ${status}: ${errors}")
endif()

function(shot name expected)
  execute_process(COMMAND ${NR4} --dir ${WORK}/data screenshot ${WORK}/${name}.png ${ARGN} --wait 300
                  RESULT_VARIABLE status TIMEOUT 30 ERROR_VARIABLE errors)
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "nr4 screenshot (${name}) ended with ${status}: ${errors}")
  endif()
  if(NOT EXISTS ${WORK}/${name}.png)
    message(FATAL_ERROR "no picture was written (${name})")
  endif()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

shot(list 0 --command ?BROWSEPAYERS)
shot(form 0 --command ?BROWSEPAYERS --press changeButton)
if(errors MATCHES "has no button")
  message(FATAL_ERROR "the list's button was not found: ${errors}")
endif()
file(SHA256 ${WORK}/list.png list)
file(SHA256 ${WORK}/form.png form)
if(list STREQUAL form)
  message(FATAL_ERROR "pressing Change left the picture as the list alone")
endif()
# Before the command there is no list to press a button in.
shot(early 2 --press changeButton --command ?BROWSEPAYERS)
if(NOT errors MATCHES "the window in front has no button changeButton")
  message(FATAL_ERROR "a button pressed before its window opened was not told: ${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
