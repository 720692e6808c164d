# For the text checks run with cmake -P: prints each offending line, then
# fails with their count and what they are.
function(kemo_fail_with_lines lines what)
  foreach(line ${lines})
    message(NOTICE "${line}")
  endforeach()
  list(LENGTH lines count)
  message(FATAL_ERROR "${count} ${what}")
endfunction()
