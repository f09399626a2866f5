# One static library per source folder; every .cpp/.ui of the folder belongs to it.
function(vtr_folder_library name folder)
    cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS
        ${folder}/*.cpp ${folder}/*.h ${folder}/*.ui ${folder}/*.qrc)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${folder} UNITY_BUILD ${VTR_UNITY_BUILD})
    # The tests of the folder (tests/ mirrors src/) link this library.
    set_property(GLOBAL PROPERTY VTR_LIBRARY_OF_${folder} ${name})
endfunction()
