# The layering of the source tree: each folder that holds code, and what its files may
# include besides the headers of their own folder and those of libraries (<...>): the
# headers of the folders listed, or single headers. Headers are named from the source
# root ("launcher/window/MainFrmU.h"), as every file includes them; a bare name is one of
# the file's own folder. Configuring stops at an include that the table does not allow,
# and at a folder of code that has no row, so that a new folder is given its place.
#
# It runs when the build is configured and at every build (the target `layering`), and
# on its own: cmake -DLUMORA_SOURCE_ROOT=<tree> -P cmake/Layering.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(LUMORA_LAYERS
  # folder                       may include
  "app                          | platform platform/network launcher launcher/package launcher/update launcher/window"
  "platform                     |"
  "platform/network             | platform"
  "platform/pdf                 | platform"
  "launcher                     | platform"
  "launcher/package             | platform launcher"
  "launcher/online              | platform launcher"
  "launcher/update              | platform"
  "launcher/window              | platform platform/pdf launcher launcher/package launcher/online launcher/update spreadsheet/window/SpreadsheetModule.h"
  "spreadsheet/model            | platform"
  "spreadsheet/formula          | platform spreadsheet/model"
  "spreadsheet/xlsx             | platform spreadsheet/model"
  "spreadsheet/view             | platform spreadsheet/model spreadsheet/formula"
  "spreadsheet/window           | platform spreadsheet/model spreadsheet/formula spreadsheet/xlsx spreadsheet/view"
  "tools/lumora-doctor          | platform launcher launcher/package launcher/online launcher/update"
  "tools/lumora-update          | platform launcher/update"
  "tools/demo-package/engine    |"
  "tools/demo-package/generator |"
)
# The top folders whose code the table governs; tests and benchmarks may include anything.
set(LUMORA_LAYERED_ROOTS app platform launcher spreadsheet tools)

function(lumora_check_layers root)
  set(folders "")
  foreach(row IN LISTS LUMORA_LAYERS)
    string(REGEX MATCH "^[^ |]+" folder "${row}")
    string(REGEX REPLACE "^[^|]*\\|" "" allowed "${row}")
    separate_arguments(allowed)
    list(APPEND folders ${folder})
    set("allowed_${folder}" ${allowed})
  endforeach()

  set(patterns "")
  foreach(top IN LISTS LUMORA_LAYERED_ROOTS)
    list(APPEND patterns ${root}/${top}/*.cpp ${root}/${top}/*.h)
  endforeach()
  file(GLOB_RECURSE sources RELATIVE ${root} ${patterns})
  foreach(source IN LISTS sources)
    get_filename_component(folder ${source} DIRECTORY)
    if(NOT folder IN_LIST folders)
      message(FATAL_ERROR "${source}: its folder ${folder} has no row in the layering table "
                          "(cmake/Layering.cmake): give it one.")
    endif()
    file(STRINGS ${root}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" header "${line}")
      get_filename_component(header_folder ${header} DIRECTORY)
      if(header_folder STREQUAL "" OR header_folder STREQUAL folder
         OR header_folder IN_LIST "allowed_${folder}" OR header IN_LIST "allowed_${folder}")
        continue()
      endif()
      message(FATAL_ERROR "${source} includes ${header}: a file of ${folder}/ may include only "
                          "its own folder's headers and those of: ${allowed_${folder}} "
                          "(cmake/Layering.cmake, README.md's Layout).")
    endforeach()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  lumora_check_layers(${LUMORA_SOURCE_ROOT})
else()
  lumora_check_layers(${PROJECT_SOURCE_DIR})
  add_custom_target(layering ALL
    COMMAND ${CMAKE_COMMAND} -DLUMORA_SOURCE_ROOT=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking the includes against the layering table")
endif()
