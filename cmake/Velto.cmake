# Helpers every library, QML module and test of the project uses.

set(VELTO_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# CI turns on VELTO_WERROR (.ci/run): a warning in the product's own code
# fails the build. Only hand-written sources under src/ get -Werror; code
# generated from them (moc, QML caches, resources) and the tests keep their
# warnings as warnings.
option(VELTO_WERROR "Fail the build on a compiler warning in src/" OFF)

# velto_gate_warnings(): called once every target is declared.
function(velto_gate_warnings)
    if(NOT VELTO_WERROR)
        return()
    endif()
    set(dirs ${PROJECT_SOURCE_DIR}/src)
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(t ${targets})
            get_target_property(type ${t} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
                continue()
            endif()
            get_target_property(target_sources ${t} SOURCES)
            foreach(src ${target_sources})
                get_filename_component(src_path ${src} ABSOLUTE BASE_DIR ${dir})
                string(FIND "${src_path}" "${PROJECT_SOURCE_DIR}/src/" at)
                if(at EQUAL 0 AND src_path MATCHES "\\.cpp$")
                    set_property(SOURCE ${src_path} TARGET_DIRECTORY ${t} APPEND PROPERTY COMPILE_OPTIONS -Werror)
                endif()
            endforeach()
        endforeach()
    endwhile()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/BuildSpeed.cmake)

# velto_library(<name> SOURCES ... [DEPS ...])
# A static library with the project's warnings and include root (src/).
function(velto_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    velto_use_pch(${name} core)
endfunction()

# velto_qml_module(<library> URI <uri> [LINT] QML_FILES ... [RESOURCES ...])
# Turns a velto_library into a static QML module whose plugin the app and the
# QML tests import. LINT gives it a <library>_qmllint target, part of
# all_qmllint, which the build of scripts/test runs and which fails on any
# qmllint warning: a view that calls a renamed method of its C++ type, reads
# an unknown property or leaves a required one unset fails the build.
function(velto_qml_module target)
    cmake_parse_arguments(ARG "LINT" "URI" "QML_FILES;RESOURCES" ${ARGN})
    string(REPLACE "." "/" uri_path "${ARG_URI}")
    set(no_lint NO_LINT)
    if(ARG_LINT)
        set(no_lint)
    endif()
    qt_add_qml_module(${target}
        URI ${ARG_URI}
        VERSION 1.0
        OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
        RESOURCE_PREFIX /qt/qml
        QML_FILES ${ARG_QML_FILES}
        RESOURCES ${ARG_RESOURCES}
        # Every module's views are Qt Quick items: the linter then knows the
        # types of Theme's colours and fonts and the C++ items' bases.
        DEPENDENCIES QtQuick
        ${no_lint})
    velto_use_pch(${target} qml)
    string(REPLACE "." "_" plugin_class "${ARG_URI}")
    set_property(GLOBAL APPEND PROPERTY VELTO_QML_PLUGINS "${target}plugin")
    set_property(GLOBAL APPEND PROPERTY VELTO_QML_PLUGIN_CLASSES "${plugin_class}Plugin")
    foreach(f ${ARG_QML_FILES})
        set_property(GLOBAL APPEND PROPERTY VELTO_QML_SOURCES "${ARG_URI}|${f}")
    endforeach()
endfunction()

# velto_link_qml_plugins(<target>): the target imports every QML module.
function(velto_link_qml_plugins target)
    set_property(GLOBAL APPEND PROPERTY VELTO_QML_CONSUMERS ${target})
endfunction()

function(velto_finish_qml_plugins)
    get_property(plugins GLOBAL PROPERTY VELTO_QML_PLUGINS)
    get_property(classes GLOBAL PROPERTY VELTO_QML_PLUGIN_CLASSES)
    get_property(consumers GLOBAL PROPERTY VELTO_QML_CONSUMERS)
    get_property(sources GLOBAL PROPERTY VELTO_QML_SOURCES)
    set(header "// Generated: imports every static QML module of the project.\n#pragma once\n#include <QtQml/qqmlextensionplugin.h>\n")
    foreach(c ${classes})
        string(APPEND header "Q_IMPORT_QML_PLUGIN(${c})\n")
    endforeach()
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/VeltoQmlPlugins.h CONTENT "${header}")
    set(list "")
    foreach(s ${sources})
        string(APPEND list "${s}\n")
    endforeach()
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/qml-files.txt CONTENT "${list}")
    foreach(t ${consumers})
        target_include_directories(${t} PRIVATE ${PROJECT_BINARY_DIR}/generated)
        target_link_libraries(${t} PRIVATE ${plugins})
        # Only the files that read the list get its (absolute) path: a path in
        # a target's flags would tie every object of it to this build folder
        # in the compiler cache.
        get_target_property(target_sources ${t} SOURCES)
        get_target_property(target_dir ${t} SOURCE_DIR)
        foreach(src ${target_sources})
            get_filename_component(src_path ${src} ABSOLUTE BASE_DIR ${target_dir})
            if(src_path MATCHES "\\.cpp$" AND EXISTS ${src_path})
                file(STRINGS ${src_path} uses REGEX "VELTO_QML_FILE_LIST" LIMIT_COUNT 1)
                if(uses)
                    set_property(SOURCE ${src_path} TARGET_DIRECTORY ${t} APPEND PROPERTY COMPILE_DEFINITIONS
                        VELTO_QML_FILE_LIST="${PROJECT_BINARY_DIR}/generated/qml-files.txt")
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()

# velto_test(<name> [QML] [SERIAL] SOURCES ... DEPS ...)
# A GoogleTest executable whose cases CTest runs one by one, offscreen.
# SERIAL cases run with nothing beside them: real-time playback through a
# sound server stalls when a loaded machine starves it.
function(velto_test name)
    cmake_parse_arguments(ARG "QML;SERIAL" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
    target_link_libraries(${name} PRIVATE velto_test_support ${ARG_DEPS})
    if(ARG_QML)
        velto_link_qml_plugins(${name})
        # Support/Animations.h reads the QML animation timer.
        target_link_libraries(${name} PRIVATE Qt6::QmlPrivate)
    endif()
    velto_use_pch(${name} test)
    set(serial)
    if(ARG_SERIAL)
        set(serial RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${serial})
endfunction()
