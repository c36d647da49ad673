# Compiles one catalogue. lrelease only counts unfinished and untranslated texts and succeeds all
# the same; here either of them fails the build, so no window text ships in the wrong language.
#   cmake -DLRELEASE=path -DTS=catalogue.ts -DQM=catalogue.qm -P lrelease_strict.cmake
execute_process(COMMAND ${LRELEASE} ${TS} -qm ${QM}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lrelease failed on ${TS}")
endif()
if(NOT output MATCHES "and 0 unfinished" OR output MATCHES "untranslated")
  file(REMOVE ${QM})
  message(FATAL_ERROR "${TS} has unfinished or untranslated texts")
endif()
