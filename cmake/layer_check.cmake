# The library order: runtime < storage < dictionary < compiler <
# interpreter < sqlgateway < windows < forms < the programs (their shared
# start-up, vakdbagent, vakinit, vakrun). A library includes only its own headers and those of
# lower layers; a call that must go up goes through a hooks table.
#
# Included from the top CMakeLists.txt (after enable_testing()) it adds two
# tests: "layer_order" checks src/, "layer_order_refuses" checks a fixture
# with one include that goes up and must fail.
# Run as a script it checks one tree:
#   cmake -DVAK_LAYER_ROOT=<a src folder> -P cmake/layer_check.cmake
# Every include of a project header names its path from src/, so its first
# folder is its layer ("storage/btree/btree.h"); it is allowed when that
# layer is the including one or lies below it. An include that names a
# project header in any other way (a bare "btree.h", a path from inside a
# library) is refused too. Includes of no project header (system headers,
# generated files) are not checked.

set(VAK_LAYERS runtime storage dictionary compiler interpreter sqlgateway windows forms
               startup vakdbagent vakinit vakrun)
set(VAK_PROGRAM_RANK 8)  # the programs' shared start-up and the three programs stand together on top

function(vak_layer_rank layer out)
  list(FIND VAK_LAYERS ${layer} r)
  if(r GREATER ${VAK_PROGRAM_RANK})
    set(r ${VAK_PROGRAM_RANK})
  endif()
  set(${out} ${r} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
  if(NOT VAK_LAYER_ROOT)
    message(FATAL_ERROR "layer_check: VAK_LAYER_ROOT is not set")
  endif()
  # Every project header by its path from the root, and every shorter
  # tail of such a path (what a wrong-form include would name).
  file(GLOB_RECURSE headers RELATIVE ${VAK_LAYER_ROOT} ${VAK_LAYER_ROOT}/*.h)
  foreach(h ${headers})
    set("header_${h}" 1)
    set(suffix ${h})
    while(TRUE)
      string(FIND "${suffix}" "/" slash)
      if(slash EQUAL -1)
        break()
      endif()
      math(EXPR slash "${slash} + 1")
      string(SUBSTRING "${suffix}" ${slash} -1 suffix)
      set("tail_${suffix}" ${h})
    endwhile()
  endforeach()
  set(faults 0)
  foreach(layer ${VAK_LAYERS})
    if(NOT IS_DIRECTORY ${VAK_LAYER_ROOT}/${layer})
      continue()
    endif()
    vak_layer_rank(${layer} rank)
    file(GLOB_RECURSE sources ${VAK_LAYER_ROOT}/${layer}/*.h ${VAK_LAYER_ROOT}/${layer}/*.cpp)
    foreach(f ${sources})
      file(RELATIVE_PATH shown ${VAK_LAYER_ROOT} ${f})
      file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
        if(DEFINED "header_${inc}")
          string(REGEX REPLACE "/.*" "" owner "${inc}")
          vak_layer_rank(${owner} owner_rank)
          if(owner_rank GREATER rank)
            message(SEND_ERROR "${shown} (${layer}) includes \"${inc}\" of the higher layer ${owner}")
            math(EXPR faults "${faults} + 1")
          endif()
        elseif(DEFINED "tail_${inc}")
          message(SEND_ERROR "${shown} (${layer}) includes \"${inc}\" instead of \"${tail_${inc}}\"")
          math(EXPR faults "${faults} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults GREATER 0)
    message(FATAL_ERROR "layer_check: ${faults} include(s) against the library order")
  endif()
  return()
endif()

add_test(NAME layer_order
         COMMAND ${CMAKE_COMMAND} -DVAK_LAYER_ROOT=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_CURRENT_LIST_FILE})
add_test(NAME layer_order_refuses
         COMMAND ${CMAKE_COMMAND} -DVAK_LAYER_ROOT=${CMAKE_CURRENT_LIST_DIR}/layer_check_fixture
                 -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(layer_order_refuses PROPERTIES
                     PASS_REGULAR_EXPRESSION "storage/pages.cpp \\(storage\\) includes \"errors.h\" instead of.*storage/pages.cpp \\(storage\\) includes \"compiler/parser/grammar.h\" of the")
