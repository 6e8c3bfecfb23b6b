# Builds the compiled-in resources: icons rendered from the project's own SVG
# drawings to ":/MainApp/pix/<name>.png", and the catalogues compiled from the
# Linguist sources to ":/lang/lang_de.qm" and ":/lang/lang_en.qm". Each
# language may be split into several .ts files (one per subsystem); they are
# merged into one catalogue.

add_subdirectory(${CMAKE_SOURCE_DIR}/tools/svg2png ${CMAKE_BINARY_DIR}/tools/svg2png)

set(KVRL_RES_DIR ${CMAKE_BINARY_DIR}/resources)
file(GLOB KVRL_ICON_SVGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/*.svg)
set(KVRL_QRC_ENTRIES "")
set(KVRL_RESOURCE_FILES "")
foreach(svg ${KVRL_ICON_SVGS})
    get_filename_component(name ${svg} NAME_WE)
    set(png ${KVRL_RES_DIR}/pix/${name}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KVRL_RES_DIR}/pix
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kvrl-svg2png> ${svg} ${png}
        DEPENDS ${svg} kvrl-svg2png
        COMMENT "Rendering icon ${name}.png"
        VERBATIM)
    list(APPEND KVRL_RESOURCE_FILES ${png})
    string(APPEND KVRL_QRC_ENTRIES "    <file alias=\"MainApp/pix/${name}.png\">${png}</file>\n")
endforeach()

foreach(lang de en)
    file(GLOB ts_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/lang/*_${lang}.ts)
    set(qm ${KVRL_RES_DIR}/lang/lang_${lang}.qm)
    add_custom_command(OUTPUT ${qm}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KVRL_RES_DIR}/lang
        COMMAND Qt5::lrelease -silent ${ts_files} -qm ${qm}
        DEPENDS ${ts_files}
        COMMENT "Compiling catalogue lang_${lang}.qm"
        VERBATIM)
    list(APPEND KVRL_RESOURCE_FILES ${qm})
    string(APPEND KVRL_QRC_ENTRIES "    <file alias=\"lang/lang_${lang}.qm\">${qm}</file>\n")
endforeach()

set(KVRL_QRC ${KVRL_RES_DIR}/kavrel.qrc)
file(WRITE ${KVRL_QRC}.in "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n${KVRL_QRC_ENTRIES}</qresource>\n</RCC>\n")
configure_file(${KVRL_QRC}.in ${KVRL_QRC} COPYONLY)

set(KVRL_RCC_CPP ${KVRL_RES_DIR}/qrc_kavrel.cpp)
add_custom_command(OUTPUT ${KVRL_RCC_CPP}
    COMMAND Qt5::rcc --name kavrel --output ${KVRL_RCC_CPP} ${KVRL_QRC}
    DEPENDS ${KVRL_QRC} ${KVRL_RESOURCE_FILES}
    COMMENT "Embedding icons and catalogues"
    VERBATIM)
add_custom_target(kvrl_resources DEPENDS ${KVRL_RCC_CPP})
set(KVRL_RESOURCE_SOURCES ${KVRL_RCC_CPP})

# Refreshes the .ts sources from the code: each subsystem's texts go to its
# own pair of catalogues. Run "cmake --build build --target kvrl_lupdate".
find_program(KVRL_LUPDATE NAMES lupdate lupdate-qt5 PATHS /usr/lib/qt5/bin)
set(KVRL_LUPDATE_COMMANDS "")
foreach(area core data hardware gui)
    # A subsystem without sources yet has nothing to extract.
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${area})
        continue()
    endif()
    list(APPEND KVRL_LUPDATE_COMMANDS
        COMMAND ${KVRL_LUPDATE} -silent -locations none -no-obsolete ${CMAKE_SOURCE_DIR}/src/${area}
                -ts ${CMAKE_SOURCE_DIR}/resources/lang/${area}_de.ts ${CMAKE_SOURCE_DIR}/resources/lang/${area}_en.ts)
endforeach()
add_custom_target(kvrl_lupdate ${KVRL_LUPDATE_COMMANDS} VERBATIM)
