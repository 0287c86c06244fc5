# Run by cpack on the package's staged files: strips every program as
# Debian's own packages are (the debug sections, the symbols no relocation
# needs, the .comment section with the compiler's version) and keeps its
# debug symbols apart in <package folder>/debug/.build-id/NN/REST.debug,
# named by the program's build ID as gdb looks for them
# (gdb -iex 'set debug-file-directory build/package/debug' PROGRAM).
find_program(OBJCOPY_EXECUTABLE objcopy REQUIRED)
find_program(READELF_EXECUTABLE readelf REQUIRED)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command} failed: ${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

set(debug_dir "${CPACK_PACKAGE_DIRECTORY}/debug")
file(REMOVE_RECURSE "${debug_dir}")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    run("${READELF_EXECUTABLE}" --notes "${file}")
    if(NOT output MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
        message(FATAL_ERROR "${file} has no build ID to name its debug symbols by")
    endif()
    set(debug_file "${debug_dir}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
    get_filename_component(folder "${debug_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    run("${OBJCOPY_EXECUTABLE}" --only-keep-debug "${file}" "${debug_file}")
    run("${OBJCOPY_EXECUTABLE}" --strip-unneeded --remove-section=.comment
        "--add-gnu-debuglink=${debug_file}" "${file}")
endforeach()
