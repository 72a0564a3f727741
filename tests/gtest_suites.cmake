# Registers the tests of a GoogleTest program with ctest, read from the built program as
# gtest_discover_tests does (after each link the program lists its tests). Included from
# tests/CMakeLists.txt it defines ondrika_add_gtests(); run with -P after a link it writes the
# ctest file for one program.
#
# Each GoogleTest suite is one ctest test, which runs the suite's tests in one process: a test
# program takes a tenth of a second (a sanitized one half a second and more) to start, load Qt and,
# under the sanitizers, check its leaks at the exit, which over a couple of thousand tests was a
# large part of the suite's time.

if(NOT CMAKE_SCRIPT_MODE_FILE)

set(ONDRIKA_GTEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# ondrika_add_gtests(<target> PREFIX <prefix> ENVIRONMENT <list>
#                    [FILTER -<excluded>:<excluded>...] [DISCOVERY_TIMEOUT <seconds>]
#                    [TEST_TIMEOUT <seconds>] [SPLIT <suite>=<parts>...] [PROPERTIES <name> <value>...]
#                    [SUITE_PROPERTIES <suite> <name> <value>...])
# ENVIRONMENT reaches every test whole. FILTER only excludes: those tests never run here.
# TEST_TIMEOUT is what one test may take (ctest's --timeout when not given); a suite gets that for
# its first test and SUITE_SECONDS_PER_TEST more for each further one. SPLIT runs a long suite as
# that many ctest tests ("<suite>/1of3"...), each a share of its tests dealt out in turn (GoogleTest's
# own sharding), so that a run on many cores takes them side by side. PROPERTIES (single values)
# go to every ctest test as they are; SUITE_PROPERTIES, in threes, to the named suite's only.
function(ondrika_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "PREFIX;FILTER;DISCOVERY_TIMEOUT;TEST_TIMEOUT" "ENVIRONMENT;SPLIT;PROPERTIES;SUITE_PROPERTIES")
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  # The environment is one argument, a list: keep its semicolons as they are.
  string(REPLACE "\\;" ";" environment "${arg_ENVIRONMENT}")
  if(arg_FILTER AND NOT arg_FILTER MATCHES "^-")
    message(FATAL_ERROR "ondrika_add_gtests(${target}): FILTER may only exclude tests (-A.*:B.*)")
  endif()
  list(LENGTH arg_SUITE_PROPERTIES suite_values)
  math(EXPR suite_rest "${suite_values} % 3")
  if(NOT suite_rest EQUAL 0)
    message(FATAL_ERROR "ondrika_add_gtests(${target}): SUITE_PROPERTIES takes <suite> <name> <value> in threes")
  endif()

  # The settings reach the script through a file: a command line would split every list in them.
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  string(CONCAT settings
    "set(target [==[${target}]==])\n"
    "set(prefix [==[${arg_PREFIX}]==])\n"
    "set(filter [==[${arg_FILTER}]==])\n"
    "set(emulator [==[${emulator}]==])\n"
    "set(working_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "set(discovery_timeout [==[${arg_DISCOVERY_TIMEOUT}]==])\n"
    "set(test_timeout [==[${arg_TEST_TIMEOUT}]==])\n"
    "set(environment [==[${environment}]==])\n"
    "set(split [==[${arg_SPLIT}]==])\n"
    "set(properties [==[${arg_PROPERTIES}]==])\n"
    "set(suite_properties [==[${arg_SUITE_PROPERTIES}]==])\n")
  file(WRITE "${base}_settings.cmake" "${settings}")
  # Their digest is on the command line, so that changed settings make the build write the ctest
  # file again, as a changed command does.
  string(MD5 digest "${settings}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${base}_tests.cmake"
    COMMAND "${CMAKE_COMMAND}"
            -D "EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "SETTINGS=${base}_settings.cmake"
            -D "SETTINGS_DIGEST=${digest}"
            -D "OUTPUT=${base}_tests.cmake"
            -P "${ONDRIKA_GTEST_SUITES_SCRIPT}"
    VERBATIM)
  file(WRITE "${base}_include.cmake"
    "if(EXISTS \"${base}_tests.cmake\")\n"
    "  include(\"${base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

return()
endif()

# Script mode: EXECUTABLE, SETTINGS (written above) and OUTPUT, the ctest file to write.

# What one suite test may take beyond its first test's allowance, per further test. The slowest
# suites (screens drawn under the sanitizers) take a few seconds a test on a loaded machine.
set(SUITE_SECONDS_PER_TEST 30)
# ctest's own default (the Makefile's --timeout) when the program names none.
set(DEFAULT_TEST_TIMEOUT 300)

include("${SETTINGS}")
if(NOT test_timeout)
  set(test_timeout ${DEFAULT_TEST_TIMEOUT})
endif()

set(filter_argument)
if(filter)
  set(filter_argument "--gtest_filter=${filter}")
endif()
execute_process(
  COMMAND ${emulator} "${EXECUTABLE}" --gtest_list_tests ${filter_argument}
  WORKING_DIRECTORY "${working_directory}"
  TIMEOUT ${discovery_timeout}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${result}):\n${listing}")
endif()

# The listing: "Suite." (or "Instance/Suite.  # TypeParam = ...") then "  test" (or
# "  test/0  # GetParam() = ...") for each of its tests. Parameter values may hold any character,
# so only what comes before a comment is read.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
    set(disabled_${suite} 0)
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)( +#.*)?$" AND DEFINED suite)
    if(suite MATCHES "^DISABLED_|/DISABLED_" OR CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR disabled_${suite} "${disabled_${suite}} + 1")
    else()
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

function(quoted out)
  set(text)
  foreach(argument IN LISTS ARGN)
    string(APPEND text " [==[${argument}]==]")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A suite whose every test skipped itself passed none and failed none: gtest's summary then ends
# with the skipped list. A failure or a sanitizer's report after it keeps the test a failure.
set(all_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")

set(script)
set(names)
# The parts each split suite runs as.
foreach(entry IN LISTS split)
  if(NOT entry MATCHES "^([A-Za-z0-9_/]+)=([1-9][0-9]*)$")
    message(FATAL_ERROR "SPLIT takes <suite>=<parts>, not ${entry}")
  endif()
  set(parts_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

foreach(suite IN LISTS suites)
  set(parts 1)
  if(DEFINED parts_${suite})
    set(parts ${parts_${suite}})
  endif()
  quoted(command ${emulator} "${EXECUTABLE}" "--gtest_filter=${suite}.*${filter}")
  foreach(part RANGE 1 ${parts})
    set(count ${count_${suite}})
    # A part of a long suite is started as early as the whole suite would be.
    set(cost ${count})
    if(cost EQUAL 0)
      set(cost 1)
    endif()
    set(name "${prefix}${suite}")
    set(part_environment "${environment}")
    if(parts GREATER 1)
      string(APPEND name "/${part}of${parts}")
      math(EXPR index "${part} - 1")
      list(APPEND part_environment "GTEST_TOTAL_SHARDS=${parts}" "GTEST_SHARD_INDEX=${index}")
      # Dealt out in turn, a part holds at most this many of the suite's tests.
      math(EXPR count "(${count} + ${parts} - 1) / ${parts}")
    endif()
    string(APPEND script "add_test([==[${name}]==]${command})\n")
    if(count EQUAL 0)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
      set(count 1)
    endif()
    math(EXPR timeout "${test_timeout} + (${count} - 1) * ${SUITE_SECONDS_PER_TEST}")
    quoted(values
      WORKING_DIRECTORY "${working_directory}"
      TIMEOUT ${timeout}
      # ctest starts the costliest tests first, so the longest suites do not end the run alone.
      COST ${cost}
      SKIP_REGULAR_EXPRESSION "${all_skipped}")
    # The environment is one value, whatever semicolons it holds.
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES${values} ENVIRONMENT [==[${part_environment}]==]")
    foreach(value IN LISTS properties)
      string(APPEND script " [==[${value}]==]")
    endforeach()
    if(suite_properties)
      list(LENGTH suite_properties suite_values)
      math(EXPR last "${suite_values} - 1")
      foreach(at RANGE 0 ${last} 3)
        list(GET suite_properties ${at} owner)
        if(owner STREQUAL suite)
          math(EXPR name_at "${at} + 1")
          math(EXPR value_at "${at} + 2")
          list(GET suite_properties ${name_at} property_name)
          list(GET suite_properties ${value_at} property_value)
          string(APPEND script " [==[${property_name}]==] [==[${property_value}]==]")
        endif()
      endforeach()
    endif()
    string(APPEND script ")\n")
    list(APPEND names "${name}")
  endforeach()
endforeach()
quoted(names_text ${names})
string(APPEND script "set(${target}_TESTS${names_text})\n")
file(WRITE "${OUTPUT}" "${script}")
