# The option readers of the main window read the values the user set (a
# text, a tick, an entry), never whether a control is usable: a run disables
# the pages before it reads them, so such a reading is always "no" there.
# Run as: cmake -DSOURCE_DIR=<src/main_window> -P CheckOptionReaders.cmake
file(GLOB _readers ${SOURCE_DIR}/*_controls.cpp)
list(APPEND _readers ${SOURCE_DIR}/job_type_table.cpp ${SOURCE_DIR}/input_checks.cpp)
set(_faults "")
foreach(_file ${_readers})
    file(STRINGS ${_file} _lines REGEX "(isEnabled|isEnabledTo|isVisible|isVisibleTo|isHidden)\\(")
    foreach(_line ${_lines})
        string(STRIP "${_line}" _line)
        string(APPEND _faults "\n  ${_file}: ${_line}")
    endforeach()
endforeach()
if(_faults)
    message(FATAL_ERROR "An option reader asks whether a control is usable; read its value instead:${_faults}")
endif()
list(LENGTH _readers _count)
message(STATUS "${_count} option reader files read values only")
