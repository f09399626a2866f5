# The public keys the program checks its downloads and updates against.
#
# vtr_update_keys_header(<keys> <header>) writes a C++ header that defines
# kBuiltInKeys from <keys>: one or two raw Ed25519 public keys (64 hex
# digits each), separated by a comma. Anything else stops the configure
# step with a message, so a build never carries a key it cannot use.
#
# Script mode, for checking a value without a build:
#   cmake -DVTR_UPDATE_PUBLIC_KEYS=<hex>[,<hex>] -DVTR_UPDATE_KEYS_HEADER=<file> -P VtrUpdateKeys.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

function(vtr_update_keys_header keys header)
    string(STRIP "${keys}" _text)
    string(REPLACE "," ";" _list "${_text}")
    list(LENGTH _list _count)
    if(_text STREQUAL "" OR _count GREATER 2)
        message(FATAL_ERROR "VTR_UPDATE_PUBLIC_KEYS must hold one or two public keys separated by a comma, "
                            "not \"${keys}\"")
    endif()
    set(_rows "")
    set(_seen "")
    foreach(_key IN LISTS _list)
        string(STRIP "${_key}" _key)
        string(TOLOWER "${_key}" _key)
        string(LENGTH "${_key}" _length)
        if(NOT _length EQUAL 64 OR NOT _key MATCHES "^[0-9a-f]+$")
            message(FATAL_ERROR "VTR_UPDATE_PUBLIC_KEYS: \"${_key}\" is not a raw Ed25519 public key "
                                "(64 hexadecimal digits)")
        endif()
        if(_key MATCHES "^0+$")
            message(FATAL_ERROR "VTR_UPDATE_PUBLIC_KEYS: an all-zero key is no key")
        endif()
        if(_key IN_LIST _seen)
            message(FATAL_ERROR "VTR_UPDATE_PUBLIC_KEYS: the key ${_key} is given twice")
        endif()
        list(APPEND _seen "${_key}")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_key}")
        string(REGEX REPLACE ",$" "" _bytes "${_bytes}")
        string(APPEND _rows "    {{${_bytes}}},\n")
    endforeach()
    set(_content "// Made by CMake from VTR_UPDATE_PUBLIC_KEYS; do not edit.\n#pragma once\n\n#include <array>\n\n")
    string(APPEND _content "namespace vtr::update_keys {\n\n")
    string(APPEND _content "inline constexpr std::array<std::array<unsigned char, 32>, ${_count}> kConfigured = {{\n")
    string(APPEND _content "${_rows}}};\n\n} // namespace vtr::update_keys\n")
    # Written only when it changes, so a re-configure rebuilds nothing.
    file(CONFIGURE OUTPUT "${header}" CONTENT "${_content}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vtr_update_keys_header("${VTR_UPDATE_PUBLIC_KEYS}" "${VTR_UPDATE_KEYS_HEADER}")
endif()
