# A library built again from other targets' sources with other options: the
# fuzzer's instrumented copies, and the engine over a test's own rule table.
# INCLUDE_FIRST names a folder searched before the sources' own, so that a
# header there takes the place of one of theirs.
#
# yotsubane_rebuilt_library(NAME FROM target... [INCLUDE_FIRST folder]
#                           [OPTIONS option...] [LINK library...])
function(yotsubane_rebuilt_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "INCLUDE_FIRST" "FROM;OPTIONS;LINK")
    set(all_sources)
    foreach(target IN LISTS arg_FROM)
        get_target_property(sources ${target} SOURCES)
        get_target_property(folder ${target} SOURCE_DIR)
        list(TRANSFORM sources PREPEND ${folder}/ REGEX "^[^/]")
        list(APPEND all_sources ${sources})
    endforeach()
    add_library(${name} STATIC ${all_sources})
    if(arg_INCLUDE_FIRST)
        target_include_directories(${name} BEFORE PUBLIC ${arg_INCLUDE_FIRST})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${arg_OPTIONS})
    target_link_libraries(${name} PUBLIC ${arg_LINK} PRIVATE yotsubane_warnings)
endfunction()
