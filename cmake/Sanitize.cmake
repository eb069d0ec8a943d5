# VELTO_SANITIZE: builds everything with sanitizers, so memory faults, data
# races and undefined arithmetic in the parsers of outside input stay found.
#   -DVELTO_SANITIZE="address;undefined"  AddressSanitizer and UBSan (with
#                                          float-cast-overflow: out-of-range
#                                          doubles turned into integers)
#   -DVELTO_SANITIZE=thread               ThreadSanitizer (not with address)
#   -DVELTO_SANITIZE="fuzzer;address"     clang only: coverage for libFuzzer
#                                          everywhere; tools/fuzz then links
#                                          libFuzzer instead of its own driver
# Use a build folder of its own (build-asan, build-tsan).

set(VELTO_SANITIZE "" CACHE STRING "Sanitizers to build with: address;undefined, thread, or fuzzer;address")

if(VELTO_SANITIZE)
    set(_velto_flags "")
    foreach(_s IN LISTS VELTO_SANITIZE)
        if(_s STREQUAL "address")
            list(APPEND _velto_flags -fsanitize=address)
        elseif(_s STREQUAL "undefined")
            list(APPEND _velto_flags -fsanitize=undefined -fsanitize=float-cast-overflow)
        elseif(_s STREQUAL "thread")
            list(APPEND _velto_flags -fsanitize=thread)
        elseif(_s STREQUAL "fuzzer")
            if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
                message(FATAL_ERROR "VELTO_SANITIZE: fuzzer needs clang (-DCMAKE_CXX_COMPILER=clang++)")
            endif()
            list(APPEND _velto_flags -fsanitize=fuzzer-no-link)
        else()
            message(FATAL_ERROR "VELTO_SANITIZE: unknown sanitizer '${_s}' (address, undefined, thread, fuzzer)")
        endif()
    endforeach()
    if("address" IN_LIST VELTO_SANITIZE AND "thread" IN_LIST VELTO_SANITIZE)
        message(FATAL_ERROR "VELTO_SANITIZE: address and thread cannot be combined")
    endif()
    # Stop at the first report instead of carrying on, and keep frames for
    # readable stacks.
    list(APPEND _velto_flags -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${_velto_flags})
    add_link_options(${_velto_flags})
    message(STATUS "Sanitizers: ${VELTO_SANITIZE}")
endif()
