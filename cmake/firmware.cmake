# The firmware's layers, one static library each, lowest first. Each library
# links only the one below it (and so everything further down); a call against
# that order does not link. Sources are found by glob, so a new file or a new
# folder inside a layer's folders needs no build edit; headers are included by
# their path from the repository root.
#
#   sim          the simulated target (sim/CMakeLists.txt)
#   fw_core      sal/ common/
#   fw_storage   bsp/ pform/application/ffs pform/application/prov
#   fw_platform  pform/application/main pform/application/uiu
#   fw_net       pform/application/net
#   fw_voice     pform/application/dsp            (may use fw_net)
#   fw_cm        cm/
#   fw_gui       gui/
#   fw_app       app/ app_lib/
#   fw_bringup   bringup/                         (the application entry)
#
# Where a lower layer must reach a higher one, the higher one registers a
# function with it when it starts.

set(PHONE_LAYERS core storage platform net voice cm gui app bringup)
set(PHONE_LAYER_core_DIRS sal common)
set(PHONE_LAYER_storage_DIRS bsp pform/application/ffs pform/application/prov)
set(PHONE_LAYER_platform_DIRS pform/application/main pform/application/uiu)
set(PHONE_LAYER_net_DIRS pform/application/net)
set(PHONE_LAYER_voice_DIRS pform/application/dsp)
set(PHONE_LAYER_cm_DIRS cm)
set(PHONE_LAYER_gui_DIRS gui)
set(PHONE_LAYER_app_DIRS app app_lib)
set(PHONE_LAYER_bringup_DIRS bringup)

# Every folder of pform/application must belong to a layer: a new one there
# is named above (a new folder inside a layer's folder needs nothing).
file(GLOB pform_dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}
     ${CMAKE_SOURCE_DIR}/pform/application/*)
foreach(d ${pform_dirs})
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${d})
    set(known FALSE)
    foreach(layer ${PHONE_LAYERS})
      if(d IN_LIST PHONE_LAYER_${layer}_DIRS)
        set(known TRUE)
      endif()
    endforeach()
    if(NOT known)
      message(FATAL_ERROR "${d} belongs to no firmware layer: name it in cmake/firmware.cmake")
    endif()
  endif()
endforeach()

function(firmware_layer layer below)
  set(srcs)
  foreach(d ${PHONE_LAYER_${layer}_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  set(stub ${CMAKE_BINARY_DIR}/stub/fw_${layer}_stub.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// keeps an empty layer linkable\n")
  endif()
  add_library(fw_${layer} STATIC ${srcs} ${stub})
  target_include_directories(fw_${layer} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(fw_${layer} PUBLIC ${below})

endfunction()

function(firmware_layers)
  set(below sim)
  set(libs)
  foreach(layer ${PHONE_LAYERS})
    firmware_layer(${layer} "${below}")
    set(below fw_${layer})
    list(APPEND libs $<TARGET_FILE:fw_${layer}>)
  endforeach()
  # The build fails when a layer's objects use a symbol that only a layer
  # above it defines (tools/layers/check_links.py).
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  list(TRANSFORM PHONE_LAYERS PREPEND fw_ OUTPUT_VARIABLE targets)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layer_links.ok
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/layers/check_links.py
            --nm ${CMAKE_NM} --stamp ${CMAKE_BINARY_DIR}/layer_links.ok
            $<TARGET_FILE:sim> ${libs}
    DEPENDS sim ${targets} ${CMAKE_SOURCE_DIR}/tools/layers/check_links.py
    COMMENT "Checking that no layer calls a layer above it"
    VERBATIM)
  add_custom_target(layer_links ALL DEPENDS ${CMAKE_BINARY_DIR}/layer_links.ok)
  add_dependencies(layer_links sim ${targets})
endfunction()

# Links a test program, a tool or the telephone itself against every layer:
# the top one brings the rest in order, each once, so that a call against the
# order does not link.
function(firmware_link target)
  target_link_libraries(${target} PRIVATE fw_bringup)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# A data file of data/ built into a layer as a byte array (cmake/embed.cmake):
# `header` declares `symbol` with the size constant `size_name`.
function(firmware_embed layer data symbol header size_name)
  get_filename_component(stem ${data} NAME_WE)
  set(out ${CMAKE_BINARY_DIR}/generated/embedded/${stem}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/${data} -DDATA_NAME=${data} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -DHEADER=${header} -DSIZE_NAME=${size_name} -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${data} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${data}"
    VERBATIM)
  target_sources(fw_${layer} PRIVATE ${out})
endfunction()
