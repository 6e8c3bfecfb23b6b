# Fails when a file of a layer includes a header of a layer above it.
#   cmake -DLAYER=<target> -DRANK=<n> -DMAP=<map.cmake> -DSOURCES=<list file> -DSTAMP=<file> -P layercheck.cmake
# The map sets KVRL_RANK_<header> and KVRL_LAYER_<header> for every header of
# the program's libraries (cmake/layers.cmake writes it); headers it does not
# name (Qt's, the system's) are not the layers' business.
include(${MAP})
file(STRINGS ${SOURCES} sources)
set(errors "")
foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
        get_filename_component(name "${header}" NAME)
        if(DEFINED KVRL_RANK_${name} AND KVRL_RANK_${name} GREATER RANK)
            string(APPEND errors "  ${source}: ${header} belongs to ${KVRL_LAYER_${name}}, a layer above ${LAYER}\n")
        endif()
    endforeach()
endforeach()
if(errors)
    message(FATAL_ERROR "upward include in ${LAYER}:\n${errors}")
endif()
file(TOUCH ${STAMP})
