# Renders a UTF-8 manual page as plain text: cmake -DGROFF=... -DINPUT=... -DOUTPUT=... -P this
execute_process(
  COMMAND ${GROFF} -k -man -t -Tutf8 -P-cbou ${INPUT}
  OUTPUT_FILE ${OUTPUT}
  ERROR_VARIABLE warnings
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR warnings)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "groff could not render ${INPUT}: ${warnings}")
endif()
