# The include rule of the configure step, run on a small tree: the includes of
# another subsystem are named, file by file; the shared folders, a folder's
# own headers and app's includes are not.
execute_process(COMMAND ${CMAKE_COMMAND} -DNR4_SRC=${TREE} -P ${LAYERS} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "the rule let the tree through: ${output}${errors}")
endif()
foreach(expected IN ITEMS "forms/slips.h includes \"maintenance/lookup.h\"" "reports/list.cpp includes \"forms/slips.h\"")
  string(FIND "${errors}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not named: ${expected}\n${errors}")
  endif()
endforeach()
foreach(allowed IN ITEMS "app/print.cpp" "includes \"store/" "includes \"selection/" "includes \"forms/slip_layout.h\"")
  string(FIND "${errors}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "named though allowed: ${allowed}\n${errors}")
  endif()
endforeach()
