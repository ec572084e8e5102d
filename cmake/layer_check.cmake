# The library order: runtime < storage < dictionary < compiler <
# interpreter < sqlgateway < windows < forms < the programs (vakdbagent,
# vakinit, vakrun). A library includes only its own headers and those of
# lower layers; a call that must go up goes through a hooks table.
#
# Included from the top CMakeLists.txt (after enable_testing()) it adds two
# tests: "layer_order" checks src/, "layer_order_refuses" checks a fixture
# with one include that goes up and must fail.
# Run as a script it checks one tree:
#   cmake -DVAK_LAYER_ROOT=<a src folder> -P cmake/layer_check.cmake
# An include "name.h" or "folder/name.h" belongs to every layer that holds a
# header whose path ends so; it is allowed when one of them is the
# including layer or lies below it. Includes of no layer's header (system
# headers, generated files) are not checked.

set(VAK_LAYERS runtime storage dictionary compiler interpreter sqlgateway windows forms
               vakdbagent vakinit vakrun)
set(VAK_PROGRAM_RANK 8)  # the three programs stand together on top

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
  # The lowest rank of a header path suffix.
  foreach(layer ${VAK_LAYERS})
    if(NOT IS_DIRECTORY ${VAK_LAYER_ROOT}/${layer})
      continue()
    endif()
    vak_layer_rank(${layer} rank)
    file(GLOB_RECURSE headers RELATIVE ${VAK_LAYER_ROOT}/${layer} ${VAK_LAYER_ROOT}/${layer}/*.h)
    foreach(h ${headers})
      set(suffix ${h})
      while(TRUE)
        if(NOT DEFINED "owner_${suffix}" OR "${owner_${suffix}}" GREATER rank)
          set("owner_${suffix}" ${rank})
        endif()
        string(FIND "${suffix}" "/" slash)
        if(slash EQUAL -1)
          break()
        endif()
        math(EXPR slash "${slash} + 1")
        string(SUBSTRING "${suffix}" ${slash} -1 suffix)
      endwhile()
    endforeach()
  endforeach()
  set(faults 0)
  foreach(layer ${VAK_LAYERS})
    if(NOT IS_DIRECTORY ${VAK_LAYER_ROOT}/${layer})
      continue()
    endif()
    vak_layer_rank(${layer} rank)
    file(GLOB_RECURSE sources ${VAK_LAYER_ROOT}/${layer}/*.h ${VAK_LAYER_ROOT}/${layer}/*.cpp)
    foreach(f ${sources})
      file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
        if(DEFINED "owner_${inc}" AND "${owner_${inc}}" GREATER rank)
          file(RELATIVE_PATH shown ${VAK_LAYER_ROOT} ${f})
          list(GET VAK_LAYERS ${owner_${inc}} up)
          message(SEND_ERROR "${shown} (${layer}) includes \"${inc}\" of the higher layer ${up}")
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
                     PASS_REGULAR_EXPRESSION "storage/pages.cpp \\(storage\\) includes \"parser/grammar.h\"")
