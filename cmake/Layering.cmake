# lumora_forbid_includes(<target> <upper target>): the configuration stops when a file of
# <target> includes a header of <upper target>, so that a lower layer never reaches
# into the one above it. Headers are named from the source root ("launcher/window/MainFrmU.h"), as
# every file includes them.
function(lumora_forbid_includes target upper)
  get_target_property(upper_sources ${upper} SOURCES)
  set(upper_headers "")
  foreach(source IN LISTS upper_sources)
    if(source MATCHES "\\.h$")
      file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${source})
      list(APPEND upper_headers ${header})
    endif()
  endforeach()

  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" header "${line}")
      if(header IN_LIST upper_headers)
        file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR} ${source})
        message(FATAL_ERROR "${file} includes ${header}: a file of ${target} may not include "
                            "a header of ${upper} (README.md, Layout).")
      endif()
    endforeach()
  endforeach()
endfunction()
