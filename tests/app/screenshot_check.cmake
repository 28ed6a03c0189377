# nr4 screenshot with a command that opens a modal message ("Payer Required"):
# the picture is taken with the message, which is then closed, and the program
# ends by itself. Run with -DNR4=<program> -DWORK=<empty directory>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/settings)
set(ENV{NR4_SETTINGS_DIR} ${WORK}/settings)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${NR4} --dir ${WORK} screenshot ${WORK}/shot.png --command ?BROWSERECIPIENTS --wait 300
                RESULT_VARIABLE status TIMEOUT 30 ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nr4 screenshot ended with ${status}: ${errors}")
endif()
if(NOT EXISTS ${WORK}/shot.png)
  message(FATAL_ERROR "no picture was written")
endif()
file(REMOVE_RECURSE ${WORK})
