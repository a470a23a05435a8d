cmake_minimum_required(VERSION 3.25)
# Writes a gettext catalog (PO) as C++: cmake -DPO=ja.po -DOUT=x.cpp
# -DFUNCTION=JapaneseCatalog -P po_to_cpp.cmake. PO strings are C string
# literals already, so each is copied as it stands; the header entry and
# fuzzy or untranslated entries are left out, as msgfmt leaves them out.
file(READ "${PO}" po)
# CMake lists split at ; and group by brackets: both become octal escapes,
# which end after three digits whatever follows.
string(REPLACE ";" "\\073" po "${po}")
string(REPLACE "[" "\\133" po "${po}")
string(REPLACE "]" "\\135" po "${po}")
string(REPLACE "\n" ";" lines "${po}")
list(APPEND lines "")

set(entries "")
set(id "")
set(str "")
set(part "")
set(fuzzy OFF)
foreach(line IN LISTS lines)
    if(line MATCHES "^#,.*fuzzy")
        set(fuzzy ON)
    elseif(line MATCHES "^msgid (\".*\")$")
        set(id "${CMAKE_MATCH_1}")
        set(part id)
    elseif(line MATCHES "^msgstr (\".*\")$")
        set(str "${CMAKE_MATCH_1}")
        set(part str)
    elseif(line MATCHES "^(\".*\")$" AND part)
        string(APPEND ${part} "\n        ${CMAKE_MATCH_1}")
    elseif(line STREQUAL "" OR line MATCHES "^#")
        if(part STREQUAL "str" AND NOT id STREQUAL "\"\"" AND NOT str MATCHES "^\"\"$" AND NOT fuzzy)
            string(APPEND entries "    {${id},\n     ${str}},\n")
        endif()
        if(line STREQUAL "" OR part STREQUAL "str")
            set(part "")
            set(fuzzy OFF)
        endif()
    else()
        message(FATAL_ERROR "${PO}: cannot read the line: ${line}")
    endif()
endforeach()

file(WRITE "${OUT}.new" "// Made from ${PO_NAME} by po_to_cpp.cmake.\n#include \"messages/catalog.h\"\n\n"
    "namespace messages {\n\nnamespace {\n\n"
    "constexpr Translation kEntries[] = {\n${entries}};\n\n}  // namespace\n\n"
    "std::span<const Translation> ${FUNCTION}() { return kEntries; }\n\n}  // namespace messages\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
