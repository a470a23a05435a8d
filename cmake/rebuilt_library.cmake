# A library built again from another target's sources with other options:
# the fuzzer's instrumented copies, and the engine over a test's own rule
# table. INCLUDE_FIRST names a folder searched before the sources' own, so
# that a header there takes the place of one of theirs.
#
# yotsubane_rebuilt_library(NAME FROM target [INCLUDE_FIRST folder]
#                           [OPTIONS option...] [LINK library...])
function(yotsubane_rebuilt_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FROM;INCLUDE_FIRST" "OPTIONS;LINK")
    get_target_property(sources ${arg_FROM} SOURCES)
    get_target_property(folder ${arg_FROM} SOURCE_DIR)
    list(TRANSFORM sources PREPEND ${folder}/ REGEX "^[^/]")
    add_library(${name} STATIC ${sources})
    if(arg_INCLUDE_FIRST)
        target_include_directories(${name} BEFORE PUBLIC ${arg_INCLUDE_FIRST})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${arg_OPTIONS})
    target_link_libraries(${name} PUBLIC ${arg_LINK} PRIVATE yotsubane_warnings)
endfunction()
