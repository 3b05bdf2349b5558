# The firmware's layers, one static library each, lowest first. Each library
# links only the ones below it. Sources are found by glob, so a new file or a
# new folder inside a layer's folders needs no build edit; headers are
# included by their path from the repository root.
#
#   sim          the simulated target (sim/CMakeLists.txt)
#   fw_core      sal/ common/
#   fw_storage   bsp/ pform/application/ffs pform/application/prov
#   fw_platform  pform/application/main pform/application/uiu
#   fw_net       pform/application/net
#   fw_voice     pform/application/dsp            (may use fw_net)
#   fw_cm        cm/
#   fw_gui       gui/
#   fw_app       app_lib/ app/                    (the engines, no windows, below the windows)
#   fw_bringup   bringup/                         (the application entry)
#
# The order is kept by two checks that run as build steps, and every program
# that links the firmware waits for both (firmware_guard): the link check
# (tools/layers/check_links.py) refuses an object that uses a symbol which
# only objects above it define, the include check (check_includes.py) a
# "..." or <...> include of a header above the including file. A static
# library alone would not refuse a call upward: its objects resolve one
# another in any direction, and the linker finds a higher layer's symbol
# whenever the program links that layer too.
#
# Where a lower layer must reach a higher one, the higher one registers a
# function with it when it starts.
#
# Sub-layers: PHONE_LAYER_<layer>_SUBLAYERS names folders of a layer, lowest
# first; both checks then hold the files of each folder below those of the
# next (a file in none of them lies above them all). A layer's inner order is
# declared this way, with no new library.
set(PHONE_LAYERS core storage platform net voice cm gui app bringup)
set(PHONE_LAYER_core_DIRS sal common)
# the operating-system layer below the core library
set(PHONE_LAYER_core_SUBLAYERS sal common)
set(PHONE_LAYER_storage_DIRS bsp pform/application/ffs pform/application/prov)
set(PHONE_LAYER_platform_DIRS pform/application/main pform/application/uiu)
# MAIN's task, logging and supervision below the keys, panel, display and
# boot menus of the user-interface unit
set(PHONE_LAYER_platform_SUBLAYERS pform/application/main pform/application/uiu)
set(PHONE_LAYER_net_DIRS pform/application/net)
set(PHONE_LAYER_voice_DIRS pform/application/dsp)
set(PHONE_LAYER_cm_DIRS cm)
# the call manager's base (handle, lock, records of the application
# interface), the sound and device calls, the senders, the indications, the
# PBX's display, the call's state, the PBX's messages, the applications'
# requests, the PC link, and the tasks that dispatch into all of them on top
set(PHONE_LAYER_cm_SUBLAYERS cm/xol-cm-base cm/xol-pm-api cm/xol-cm-send-wide-msg cm/xol-cm-ind-ca
    cm/xol-cm-2lcd cm/xol-cm-state cm/xol-cm-recv-msg-cb cm/xol-cm-req-ca-cb cm/xol-cm-pclink cm/xol-cm-task)
set(PHONE_LAYER_gui_DIRS gui)
set(PHONE_LAYER_app_DIRS app app_lib)
# the applications' engines (no window code) below their windows
set(PHONE_LAYER_app_SUBLAYERS app_lib app)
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
  foreach(sub ${PHONE_LAYER_${layer}_SUBLAYERS})
    set(inside FALSE)
    foreach(d ${PHONE_LAYER_${layer}_DIRS})
      if(sub STREQUAL d OR sub MATCHES "^${d}/")
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside OR NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${sub})
      message(FATAL_ERROR "sub-layer ${sub} of ${layer} is no folder of that layer: see cmake/firmware.cmake")
    endif()
  endforeach()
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
  foreach(layer ${PHONE_LAYERS})
    firmware_layer(${layer} "${below}")
    set(below fw_${layer})
  endforeach()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  list(TRANSFORM PHONE_LAYERS PREPEND fw_ OUTPUT_VARIABLE targets)

  # The link check reads the objects of every library (their lists are
  # written when the build is generated, so sources added to a layer later in
  # the configuration are in them too).
  set(lists)
  foreach(t sim ${targets})
    string(REGEX REPLACE "^fw_" "" name ${t})
    set(list ${CMAKE_BINARY_DIR}/layers/${name}.objects)
    file(GENERATE OUTPUT ${list} CONTENT "$<JOIN:$<TARGET_OBJECTS:${t}>,\n>\n")
    list(APPEND lists ${name}=${list})
  endforeach()
  set(check_links ${CMAKE_SOURCE_DIR}/tools/layers/check_links.py)
  set(layer_py ${CMAKE_SOURCE_DIR}/tools/layers/layers.py)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layers/links.ok
    COMMAND Python3::Interpreter ${check_links} --nm ${CMAKE_NM} --root ${CMAKE_SOURCE_DIR}
            --stamp ${CMAKE_BINARY_DIR}/layers/links.ok ${lists}
    DEPENDS sim ${targets} ${check_links} ${layer_py} ${CMAKE_SOURCE_DIR}/cmake/firmware.cmake
    COMMENT "Checking that no layer calls a layer above it"
    VERBATIM)
  add_custom_target(layer_links ALL DEPENDS ${CMAKE_BINARY_DIR}/layers/links.ok)
  add_dependencies(layer_links sim ${targets})

  # The include check reads every source and header of sim/ and the layers.
  set(check_includes ${CMAKE_SOURCE_DIR}/tools/layers/check_includes.py)
  set(tops sim)
  foreach(layer ${PHONE_LAYERS})
    foreach(d ${PHONE_LAYER_${layer}_DIRS})
      string(REGEX REPLACE "/.*" "" top ${d})
      list(APPEND tops ${top})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES tops)
  set(sources)
  foreach(top ${tops})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${top}/*.h ${CMAKE_SOURCE_DIR}/${top}/*.hpp ${CMAKE_SOURCE_DIR}/${top}/*.inc
         ${CMAKE_SOURCE_DIR}/${top}/*.cpp ${CMAKE_SOURCE_DIR}/${top}/*.c)
    list(APPEND sources ${s})
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layers/includes.ok
    COMMAND Python3::Interpreter ${check_includes} --stamp ${CMAKE_BINARY_DIR}/layers/includes.ok
            ${CMAKE_SOURCE_DIR}
    DEPENDS ${sources} ${check_includes} ${layer_py} ${CMAKE_SOURCE_DIR}/cmake/firmware.cmake
    COMMENT "Checking that no file includes a header of a layer above it"
    VERBATIM)
  add_custom_target(layer_includes ALL DEPENDS ${CMAKE_BINARY_DIR}/layers/includes.ok)
endfunction()

# Links a test program, a tool or the telephone itself against every layer
# (the top one brings the rest in order, each once); firmware_guard makes it
# wait for the layer checks.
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

# Called once at the end of the top CMakeLists.txt: every program of the build
# that links a firmware library, directly or through another library, and
# however it was declared, waits for both layer checks, so that no program
# links while either refuses.
function(firmware_guard)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(all)
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(sub DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    get_property(ts DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${sub})
    list(APPEND all ${ts})
  endwhile()
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      _firmware_links_firmware(${t} links)
      if(links)
        add_dependencies(${t} layer_links layer_includes)
      endif()
    endif()
  endforeach()
endfunction()

# Whether `target` links a firmware library, following the libraries it links.
function(_firmware_links_firmware target out)
  set(todo ${target})
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(NOT t STREQUAL target AND t MATCHES "^fw_" AND TARGET ${t})
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(type ${t} TYPE)
    set(libs)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(l ${t} LINK_LIBRARIES)
      if(l)
        list(APPEND libs ${l})
      endif()
    endif()
    get_target_property(l ${t} INTERFACE_LINK_LIBRARIES)
    if(l)
      list(APPEND libs ${l})
    endif()
    foreach(x ${libs})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" x "${x}")
      string(REGEX REPLACE "::@.*$" "" x "${x}")
      if(TARGET ${x})
        get_target_property(aliased ${x} ALIASED_TARGET)
        if(aliased)
          set(x ${aliased})
        endif()
        get_target_property(imported ${x} IMPORTED)
        if(NOT imported)
          list(APPEND todo ${x})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
