# Checks which programs put their own exit(), sigaction() and signal() in front of the C
# library's: those that install the exit guard and the crash handlers must export them (their
# libraries reach them through the dynamic symbol table), every other program must not (its
# libraries' exit() would run the client's guard, its signal() the client's lock).
#   cmake -DNM=<nm> -DWITH=<program;...> -DWITHOUT=<program;...> -P ExportedHooks.cmake
set(hooks exit sigaction signal)
set(failures "")
foreach(program IN LISTS WITH WITHOUT)
  execute_process(COMMAND ${NM} -D --defined-only ${program} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(APPEND failures "${program}: nm failed (${result})\n")
    continue()
  endif()
  list(FIND WITH ${program} wanted)
  foreach(hook IN LISTS hooks)
    string(REGEX MATCH "(^|\n)[0-9a-f]* *[TW] ${hook}(\n|$)" found "${symbols}")
    if(wanted EQUAL -1 AND found)
      string(APPEND failures "${program} exports its own ${hook}\n")
    elseif(NOT wanted EQUAL -1 AND NOT found)
      string(APPEND failures "${program} does not export its own ${hook}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
