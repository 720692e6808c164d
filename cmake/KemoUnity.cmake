# Unity batches: a library whose files share no file-local names is built
# several files to one compiler run, which shares the work of the headers
# they have in common beyond the precompiled ones (KemoPch.cmake), with
#   kemo_unity(<target>)
# The unity_names test (tests/unity) checks every pair of these targets'
# files, whatever today's batches are.
#
# A batch holds up to 32 files, so today each library is one compiler run:
# every run pays seconds to load the precompiled header and to parse the
# library's own headers, and a whole library in one run took a quarter less
# processor time than in batches of 8.
function(kemo_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
  set_property(GLOBAL APPEND PROPERTY KEMO_UNITY_TARGETS ${target})
endfunction()
