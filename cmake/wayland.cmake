# The native Wayland session, over libwayland-client, with the xdg-shell code generated from the
# protocol's XML at build time.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
  pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
  pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
endif()
if(NOT (WAYLAND_CLIENT_FOUND AND WAYLAND_PROTOCOLS_DIR AND WAYLAND_SCANNER))
  message(STATUS "Wayland session not built: it needs libwayland-dev and wayland-protocols")
  add_test(NAME wayland_packages COMMAND sh -c
    "echo 'the Wayland session needs libwayland-dev and wayland-protocols (tools/install-deps.sh test)'; exit 1")
  set_tests_properties(wayland_packages PROPERTIES LABELS window)
  return()
endif()

enable_language(C)
set(WAYLAND_GENERATED ${CMAKE_BINARY_DIR}/wayland-protocols)
# Each protocol's client header and glue, generated from its XML: xdg-shell for the toplevels,
# the viewporter and fractional scales for buffers of exactly the output's pixels.
set(WAYLAND_PROTOCOL_SOURCES)
function(wayland_protocol name xml)
  add_custom_command(
    OUTPUT ${WAYLAND_GENERATED}/${name}-client-protocol.h ${WAYLAND_GENERATED}/${name}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WAYLAND_GENERATED}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${WAYLAND_GENERATED}/${name}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${WAYLAND_GENERATED}/${name}-protocol.c
    DEPENDS ${xml}
    VERBATIM)
  set(WAYLAND_PROTOCOL_SOURCES ${WAYLAND_PROTOCOL_SOURCES}
      ${WAYLAND_GENERATED}/${name}-client-protocol.h ${WAYLAND_GENERATED}/${name}-protocol.c
      PARENT_SCOPE)
endfunction()
set(XDG_SHELL_XML ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
wayland_protocol(xdg-shell ${XDG_SHELL_XML})
wayland_protocol(viewporter ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml)
wayland_protocol(fractional-scale-v1
  ${WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml)
# Layer surfaces, above every panel (and below every window, for a wallpaper), where the
# compositor offers them; its XML is not packaged, so it comes with the sources.
wayland_protocol(wlr-layer-shell-unstable-v1
  ${CMAKE_SOURCE_DIR}/protocols/wlr-layer-shell-unstable-v1.xml)
# Where each output lies in the desktop, for a compositor that gives one toplevel all of them.
wayland_protocol(xdg-output-unstable-v1
  ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml)
# The pointer's own moves, for a first report that comes with no earlier position.
wayland_protocol(relative-pointer-unstable-v1
  ${WAYLAND_PROTOCOLS_DIR}/unstable/relative-pointer/relative-pointer-unstable-v1.xml)

# The protocols' glue, apart from the Wayland part so that its sanitized copy shares it; only the
# Wayland part sees the generated headers.
add_library(stereowaylandprotocols STATIC ${WAYLAND_PROTOCOL_SOURCES})
# The Wayland part: the session, its outputs, buffers and input, and the saver's Form1.
file(GLOB STEREO_WAYLAND_SOURCES CONFIGURE_DEPENDS src/shell/wayland/*.cpp)
stereo_part(stereowayland SOURCES ${STEREO_WAYLAND_SOURCES}
  HEADERS ${CMAKE_SOURCE_DIR}/src/shell/wayland DEPENDS stereoshell
  LIBRARIES stereowaylandprotocols PkgConfig::WAYLAND_CLIENT)
target_include_directories(stereowayland PRIVATE ${WAYLAND_GENERATED})

include(cmake/wayland_tests.cmake)
include(cmake/desktop_tests.cmake)
