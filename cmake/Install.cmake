# The installed copy: one folder holding the program, its two libraries and
# the card page's web-engine module (found through $ORIGIN), the data it reads beside it (fonts, face models)
# and the `.tamvo-install` marker, which lets the self-update swap the folder.
# A build tree has no marker and is never swapped.
#   cmake --install build --prefix FOLDER --strip
# ./dev puts the data into the build tree's bin/ at set-up; the Debian
# packages ./dev installs (Qt, GStreamer, OpenCV, dlib and its predictor) are
# used from the system.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  # A folder of its own: an update replaces the whole of it.
  set(CMAKE_INSTALL_PREFIX /opt/tamvo CACHE PATH "The install folder (replaced whole by an update)" FORCE)
endif()

install(CODE "
  foreach(_data fonts tamvo_fx_resources)
    if(NOT IS_DIRECTORY \"${CMAKE_BINARY_DIR}/bin/\${_data}\")
      message(FATAL_ERROR \"${CMAKE_BINARY_DIR}/bin/\${_data} is missing: ./dev setup puts it there\")
    endif()
  endforeach()" COMPONENT tamvo)
install(TARGETS tamvo tamvo_engine tamvo_app tamvo_webpage
  RUNTIME DESTINATION . COMPONENT tamvo
  LIBRARY DESTINATION . COMPONENT tamvo)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/fonts ${CMAKE_BINARY_DIR}/bin/tamvo_fx_resources
  DESTINATION . COMPONENT tamvo)

# The marker names the version and build it was installed from; packing a
# folder reads them from here.
function(tamvo_install_marker build component)
  set(_file ${CMAKE_BINARY_DIR}/install/${component}.tamvo-install)
  file(CONFIGURE OUTPUT ${_file} CONTENT "version=${PROJECT_VERSION}\nbuild=${build}\n")
  install(FILES ${_file} DESTINATION . RENAME .tamvo-install COMPONENT ${component} ${ARGN})
endfunction()
tamvo_install_marker(${TAMVO_BUILD_NUMBER} tamvo)

# Laid over an install, the component `later_build` makes it the next build:
# the update test's second package (see engine/CMakeLists.txt).
install(TARGETS tamvo_engine_next LIBRARY DESTINATION . COMPONENT later_build EXCLUDE_FROM_ALL)
tamvo_install_marker(${TAMVO_NEXT_BUILD_NUMBER} later_build EXCLUDE_FROM_ALL)
