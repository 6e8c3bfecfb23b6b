# The program's code is built as one library per layer, each linked only to
# the layers below it:
#
#   base -> data -> device (protocol, device) -> gui -> app
#
# kvrl_add_layer(<target> RANK <n> [STATIC] SOURCES <files...>) builds one of
# them. Its headers (and only those) are linked into a folder of the build
# tree, include/<target>/, which is the library's one PUBLIC include
# directory; a library therefore sees the headers of the libraries it links
# and none above. Before the library is compiled, each of its files is checked
# for an #include of a header of a higher layer (cmake/layercheck.cmake): that
# also catches a file that includes an upper layer's header from its own
# folder, where the compiler would find it. Shared libraries are linked with
# --no-undefined, so that a call upward fails to link as well.
#
# kvrl_finish_layers() writes the map of headers to layers that the checks
# read; call it once after the last layer.

set(KVRL_LAYER_DIR ${CMAKE_BINARY_DIR}/layers)
file(MAKE_DIRECTORY ${KVRL_LAYER_DIR})
set_property(GLOBAL PROPERTY KVRL_LAYER_MAP "")

# Links the headers into include/<target>[/<prefix>] and makes that folder the
# target's PUBLIC include directory.
function(kvrl_public_headers target)
    cmake_parse_arguments(ARG "" "PREFIX" "HEADERS" ${ARGN})
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    set(dir ${root})
    if(ARG_PREFIX)
        set(dir ${root}/${ARG_PREFIX})
    endif()
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${dir})
    foreach(header ${ARG_HEADERS})
        get_filename_component(name ${header} NAME)
        if(name MATCHES "\\.h$")
            file(CREATE_LINK ${header} ${dir}/${name} SYMBOLIC COPY_ON_ERROR)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

function(kvrl_add_layer target)
    cmake_parse_arguments(ARG "STATIC" "RANK" "SOURCES" ${ARGN})
    if(ARG_STATIC)
        add_library(${target} STATIC ${ARG_SOURCES})
    else()
        add_library(${target} SHARED ${ARG_SOURCES})
        # A private library of the programs: found through their RUNPATH,
        # and it finds the layers below it next to itself.
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
        # The sanitizers' run-times are resolved from the program at load
        # time, so only a plain build can insist on every symbol.
        if(NOT KVRL_SANITIZE AND NOT KVRL_FUZZ)
            target_link_options(${target} PRIVATE LINKER:--no-undefined)
        endif()
    endif()
    target_link_libraries(${target} PRIVATE kvrl_warnings)
    # Every conversion from 8-bit text to QString in the program is deliberate.
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)

    set(headers "")
    set(checked "")
    set(map "")
    foreach(file ${ARG_SOURCES})
        get_filename_component(name ${file} NAME)
        get_filename_component(ext ${file} EXT)
        if(ext STREQUAL ".h")
            list(APPEND headers ${file})
            list(APPEND map "${name}=${ARG_RANK}=${target}")
        elseif(ext STREQUAL ".ui")
            get_filename_component(base ${file} NAME_WE)
            list(APPEND map "ui_${base}.h=${ARG_RANK}=${target}")
        endif()
        if(ext STREQUAL ".h" OR ext STREQUAL ".cpp")
            list(APPEND checked ${file})
        endif()
    endforeach()
    kvrl_public_headers(${target} HEADERS ${headers})
    set_property(GLOBAL APPEND PROPERTY KVRL_LAYER_MAP ${map})

    set(list ${KVRL_LAYER_DIR}/${target}.sources)
    string(REPLACE ";" "\n" text "${checked}")
    file(WRITE ${list} "${text}\n")
    set(stamp ${KVRL_LAYER_DIR}/${target}.checked)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLAYER=${target} -DRANK=${ARG_RANK} -DMAP=${KVRL_LAYER_DIR}/map.cmake
                -DSOURCES=${list} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/layercheck.cmake
        DEPENDS ${checked} ${list} ${KVRL_LAYER_DIR}/map.cmake ${CMAKE_SOURCE_DIR}/cmake/layercheck.cmake
        COMMENT "Checking that ${target} includes no header of a layer above it"
        VERBATIM)
    add_custom_target(${target}_layercheck DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layercheck)
endfunction()

function(kvrl_finish_layers)
    get_property(map GLOBAL PROPERTY KVRL_LAYER_MAP)
    set(text "")
    foreach(entry ${map})
        string(REPLACE "=" ";" parts ${entry})
        list(GET parts 0 header)
        list(GET parts 1 rank)
        list(GET parts 2 target)
        string(APPEND text "set(KVRL_RANK_${header} ${rank})\nset(KVRL_LAYER_${header} ${target})\n")
    endforeach()
    # Rewritten only when it changes, so that the checks do not run again
    # at every configure.
    file(WRITE ${KVRL_LAYER_DIR}/map.cmake.new "${text}")
    configure_file(${KVRL_LAYER_DIR}/map.cmake.new ${KVRL_LAYER_DIR}/map.cmake COPYONLY)
endfunction()
