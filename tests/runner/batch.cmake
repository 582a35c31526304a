# Writes one batch source of the shared test program (run as a build step, cmake -P).
#   OUT:   the source to write
#   ROOT:  the tests folder
#   TESTS: "name=area/tst_file.cpp" pairs separated by "|"
# Every test file goes into a namespace of its own, so file-local helpers of different tests do
# not clash. The headers a test includes are included first, outside any namespace; the test's
# own includes then find them already read.
string(REPLACE "|" ";" tests "${TESTS}")
set(includes)
set(bodies)
foreach(pair IN LISTS tests)
  string(REGEX MATCH "^([^=]+)=(.+)$" _ "${pair}")
  set(name ${CMAKE_MATCH_1})
  set(rel ${CMAKE_MATCH_2})
  get_filename_component(dir ${rel} DIRECTORY)
  file(STRINGS ${ROOT}/${rel} lines REGEX "^#include ")
  foreach(line IN LISTS lines)
    if(line MATCHES "\\.moc\"")
      continue()
    endif()
    # A header beside the test is named from the tests folder, where the batch looks.
    if(line MATCHES "^#include \"([^\"]+)\"")
      set(inc ${CMAKE_MATCH_1})
      if(EXISTS ${ROOT}/${dir}/${inc})
        get_filename_component(abs ${ROOT}/${dir}/${inc} ABSOLUTE)
        file(RELATIVE_PATH inc ${ROOT} ${abs})
        set(line "#include \"${inc}\"")
      endif()
    endif()
    list(APPEND includes "${line}")
  endforeach()
  string(MAKE_C_IDENTIFIER "kelora_test_${name}" ns)
  string(APPEND bodies
    "\nnamespace ${ns} {\n#include \"${rel}\"\n} // namespace ${ns}\n"
    "[[maybe_unused]] static const bool ${ns}_added = test_registry::add(\"${name}\", &${ns}::testMain);\n")
endforeach()
list(REMOVE_DUPLICATES includes)
list(JOIN includes "\n" includes)
set(content "// Generated from the test files it names; see tests/runner/batch.cmake.\n#define KELORA_TEST_ENTRY testMain\n#include \"runner/TestRegistry.h\"\n${includes}\n${bodies}")
file(WRITE ${OUT}.new "${content}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
