# One CTest test per GoogleTest suite.
#
# Starting a test program costs about a quarter of a second before its first
# case runs (the loader maps and relocates some 180 libraries), which is more
# than most cases take. A program whose cases keep to themselves runs each of
# its suites as one test: the suite's cases share a process, one after the
# other, while suites still run apart and in parallel. Programs whose cases
# each need a fresh process (private services, a display) keep one test per
# case (`velto_test(... ALONE)`).
#
# Discovery happens when CTest starts, as gtest_discover_tests' PRE_TEST mode
# does: the program lists its cases and this file writes the suites' tests,
# again only when the program is newer than the list.
#
# A grouped test is named after its program and suite ("velto_models_tests:
# NoteCodec"), since two programs may each have a suite of the same name. A
# suite whose every case skipped (a system service that can't start on a
# developer's machine) exits with 77, which CTest reports as skipped; one
# that also passed or failed a case reports that.

set(VELTO_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# The exit status of a program whose every case skipped (tests/Support/TestMain.cpp).
set(VELTO_ALL_SKIPPED_CODE 77)

# CTest reads this file too, where only the writer below is needed.
if(COMMAND add_executable)
    # velto_add_suites(<target> [PROPERTIES <name> <value>...] [ALONE <suite>...]
    #                  [WAITING <suite>...]):
    # registers the suites of <target>, each test with those properties; the
    # cases of the ALONE suites each run alone. Each test takes a core's worth
    # of CTest's slots (VELTO_TEST_COMPUTES), the WAITING suites' half of it
    # (VELTO_TEST_WAITS, cmake/Velto.cmake).
    function(velto_add_suites target)
        cmake_parse_arguments(ARG "" "" "PROPERTIES;ALONE;WAITING" ${ARGN})
        list(JOIN ARG_PROPERTIES " " extra)
        if(extra)
            string(PREPEND extra " ")
        endif()
        set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
        set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
        set(exe "$<TARGET_FILE:${target}>")
        file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${list_file}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${VELTO_TEST_SUITES_SCRIPT}]==])
    velto_write_suites([==[${target}]==] [==[${exe}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]
                       [==[${list_file}]==] [==[${extra}]==] [==[${ARG_ALONE}]==]
                       [==[${ARG_WAITING}]==] [==[${VELTO_TEST_COMPUTES}]==] [==[${VELTO_TEST_WAITS}]==])
  endif()
  include([==[${list_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    endfunction()
endif()

# At CTest's start: lists the program's cases and writes one test per suite,
# or one per case for the suites in <alone>; <extra> adds test properties,
# <computes> to each test, <waits> instead to those of the suites in <waiting>.
function(velto_write_suites target exe dir list_file extra alone waiting computes waits)
    execute_process(
        COMMAND ${exe} --gtest_list_tests
        WORKING_DIRECTORY ${dir}
        TIMEOUT 60
        OUTPUT_VARIABLE output
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${exe} could not list its tests (${result}):\n${output}")
    endif()
    set(script "")
    set(alone_at -1)
    string(REPLACE "\n" ";" lines "${output}")
    foreach(line IN LISTS lines)
        # A suite's line starts in the first column and ends with a dot, its
        # cases follow indented; typed and parameterised ones add a comment.
        if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
            set(suite ${CMAKE_MATCH_1})
            # CTest reads this file with no policies set, so no IN_LIST.
            list(FIND alone "${suite}" alone_at)
            list(FIND waiting "${suite}" waiting_at)
            if(waiting_at GREATER -1)
                list(REMOVE_ITEM waiting "${suite}")
                string(REPLACE ";" " " cost "${waits}")
            else()
                string(REPLACE ";" " " cost "${computes}")
            endif()
            if(alone_at GREATER -1)
                continue()
            endif()
            set(name "${target}:${suite}")
            string(APPEND script
                "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
                "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${dir}]==] "
                "ENVIRONMENT QT_QPA_PLATFORM=offscreen SKIP_RETURN_CODE ${VELTO_ALL_SKIPPED_CODE} ${cost}${extra})\n")
        elseif(line MATCHES "^  ([^ ]+)" AND alone_at GREATER -1)
            set(name "${suite}.${CMAKE_MATCH_1}")
            string(APPEND script
                "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${name}]==])\n"
                "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${dir}]==] "
                "ENVIRONMENT QT_QPA_PLATFORM=offscreen SKIP_RETURN_CODE ${VELTO_ALL_SKIPPED_CODE} ${cost}${extra})\n")
        endif()
    endforeach()
    # A suite renamed away leaves no waiting test behind it unnoticed.
    if(waiting)
        message(FATAL_ERROR "${exe} has no suite ${waiting} to mark as waiting")
    endif()
    file(WRITE ${list_file} "${script}")
endfunction()
