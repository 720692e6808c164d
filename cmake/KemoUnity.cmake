# Unity batches: a library whose files share no file-local names is built
# several files to one compiler run, which shares the work of the headers
# they have in common beyond the precompiled ones (KemoPch.cmake), with
#   kemo_unity(<target>)
# The unity_names test (tests/unity) checks every pair of these targets'
# files, whatever today's batches are.
function(kemo_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set_property(GLOBAL APPEND PROPERTY KEMO_UNITY_TARGETS ${target})
endfunction()
