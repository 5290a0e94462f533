# korvale_embed_files(<target> <namespace> NAME <symbol> FILE <path> ...)
# Turns files into byte arrays compiled into <target>, so the program carries
# them itself and never reads the source tree at run time.
function(korvale_embed_files target ns)
    set(out_cpp "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded.cpp")
    set(pairs ${ARGN})
    set(names "")
    set(files "")
    set(dep_files "")
    while(pairs)
        list(POP_FRONT pairs kw_name name kw_file file)
        list(APPEND names ${name})
        list(APPEND files ${file})
        list(APPEND dep_files ${file})
    endwhile()
    string(REPLACE ";" "," names "${names}")
    string(REPLACE ";" "," files "${files}")
    add_custom_command(
        OUTPUT ${out_cpp}
        COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DNS=${ns} "-DNAMES=${names}" "-DFILES=${files}"
                -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFilesScript.cmake
        DEPENDS ${dep_files} ${CMAKE_SOURCE_DIR}/cmake/EmbedFilesScript.cmake
        COMMENT "Embedding files into ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out_cpp})
endfunction()
