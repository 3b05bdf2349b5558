# One static library per firmware folder family. Sources are found by glob so
# that a new file needs no build edit; headers are included by their path from
# the repository root.
function(firmware_library family)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${family}/*.cpp ${CMAKE_SOURCE_DIR}/${family}/*.c)
  set(stub ${CMAKE_BINARY_DIR}/stub/${family}_stub.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// keeps an empty folder family linkable\n")
  endif()
  add_library(fw_${family} STATIC ${srcs} ${stub})
  target_include_directories(fw_${family} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(fw_${family} PUBLIC sim)
  set(PHONE_FIRMWARE_LIBS ${PHONE_FIRMWARE_LIBS} fw_${family} PARENT_SCOPE)
endfunction()

# Folder families call each other both ways (the core library asserts through
# the call manager's printer, and so on), so they link as one group.
function(firmware_link target)
  string(REPLACE ";" "," group "${PHONE_FIRMWARE_LIBS}")
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${group},sim>")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
