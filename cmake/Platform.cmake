# The platform layer: shared code plus the backend folder of the target system. A backend
# adds its toolkit-free sources (processes, files, MIDI, network) to
# VELTRANO_PLATFORM_SOURCES with their libraries in VELTRANO_PLATFORM_LIBRARIES, its drawing,
# sound and web code to VELTRANO_DESKTOP_SOURCES with VELTRANO_DESKTOP_LIBRARIES (the
# library veltrano_platform_desktop), its window code (platform/window.h) to
# VELTRANO_WINDOW_SOURCES and its entry point as VELTRANO_ENTRY_SOURCE; where the window is a
# program of its own, VELTRANO_LAUNCHER_ENTRY_SOURCE is the entry of the toolkit-free
# launcher that the user starts. The window code is a library of its own, veltrano_window, which the
# program links (object files, so the link order never matters); the null window backend
# (veltrano_window_null) stands in for it in tests.
find_package(Threads REQUIRED)

set(VELTRANO_PLATFORM_SOURCES
  ${CMAKE_SOURCE_DIR}/platform/midi.cpp
  ${CMAKE_SOURCE_DIR}/platform/window_extras.cpp
  ${CMAKE_SOURCE_DIR}/platform/sound.cpp
  ${CMAKE_SOURCE_DIR}/platform/app_messages.cpp
  ${CMAKE_SOURCE_DIR}/platform/file_reading.cpp
  ${CMAKE_SOURCE_DIR}/platform/midi_convert.cpp
  ${CMAKE_SOURCE_DIR}/platform/paint_list.cpp
  ${CMAKE_SOURCE_DIR}/platform/wav_file.cpp
  ${CMAKE_SOURCE_DIR}/platform/audio_capture.cpp
  ${CMAKE_SOURCE_DIR}/platform/utf.cpp)

# Program resources, embedded as bytes: the ids and files of platform/resource_ids.h.
file(STRINGS ${CMAKE_SOURCE_DIR}/platform/resource_ids.h VELTRANO_RESOURCE_LINES
     REGEX "^#define VELTRANO_RESOURCE_[A-Z]+ [0-9]+ +// [a-z0-9.-]+$")
set(VELTRANO_RESOURCES)
set(VELTRANO_RESOURCE_FILES)
foreach(line IN LISTS VELTRANO_RESOURCE_LINES)
  string(REGEX REPLACE "^#define [A-Z_]+ ([0-9]+) +// ([a-z0-9.-]+)$" "\\1;\\2" parts "${line}")
  list(GET parts 0 id)
  list(GET parts 1 name)
  list(APPEND VELTRANO_RESOURCES "${id}=${CMAKE_SOURCE_DIR}/resources/${name}")
  list(APPEND VELTRANO_RESOURCE_FILES "${CMAKE_SOURCE_DIR}/resources/${name}")
endforeach()
list(LENGTH VELTRANO_RESOURCES VELTRANO_RESOURCE_COUNT)
if(NOT VELTRANO_RESOURCE_COUNT EQUAL 3)
  message(FATAL_ERROR "platform/resource_ids.h: expected 3 resources, read ${VELTRANO_RESOURCE_COUNT}")
endif()
string(REPLACE ";" "," VELTRANO_RESOURCES_ARG "${VELTRANO_RESOURCES}")
set(VELTRANO_RESOURCE_CPP ${CMAKE_BINARY_DIR}/generated/resources_data.cpp)
add_custom_command(
  OUTPUT ${VELTRANO_RESOURCE_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${VELTRANO_RESOURCE_CPP}" "-DRESOURCES=${VELTRANO_RESOURCES_ARG}"
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake
  DEPENDS ${VELTRANO_RESOURCE_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake
          ${CMAKE_SOURCE_DIR}/platform/resource_ids.h
  COMMENT "Embedding program resources"
  VERBATIM)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo)
  pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
  pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
  pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
  pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
  pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse libpulse-simple)
  list(APPEND VELTRANO_PLATFORM_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/linux/process_linux.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/launch_linux.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/crash_linux.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/midi_linux.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/midi_alsa.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/alsa_events.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/midi_jack.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/net_posix.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/audio_file_sndfile.cpp)
  # The sequencer's input is watched by GLib's main loop (the window's loop).
  set(VELTRANO_PLATFORM_LIBRARIES PkgConfig::ALSA PkgConfig::GLIB PkgConfig::SNDFILE)
  set(VELTRANO_DESKTOP_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/linux/draw_cairo.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/http_curl.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/jack_bridge.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/fluid_sound.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/sound_linux.cpp
    ${CMAKE_SOURCE_DIR}/platform/linux/audio_pulse.cpp)
  set(VELTRANO_DESKTOP_LIBRARIES PkgConfig::CAIRO PkgConfig::CURL PkgConfig::JACK PkgConfig::FLUIDSYNTH PkgConfig::PULSE)
  set(VELTRANO_WINDOW_SOURCES ${CMAKE_SOURCE_DIR}/platform/linux/window_gtk.cpp
      ${CMAKE_SOURCE_DIR}/platform/linux/accessible_atk.cpp)
  set(VELTRANO_WINDOW_LIBRARIES PkgConfig::GTK PkgConfig::X11 PkgConfig::CAIRO)
  # The entry points, built into the program's executables only: the window program's
  # (which is also the JACK bridge) and the launcher's.
  set(VELTRANO_ENTRY_SOURCE ${CMAKE_SOURCE_DIR}/platform/linux/entry_linux.cpp)
  set(VELTRANO_LAUNCHER_ENTRY_SOURCE ${CMAKE_SOURCE_DIR}/platform/linux/entry_launcher_linux.cpp)
elseif(WIN32)
  list(APPEND VELTRANO_PLATFORM_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/windows/process_windows.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/resources_windows.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/crash_windows.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/midi_winmm.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/daw_port_windows.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/net_winsock.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/audio_wasapi.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/audio_file_windows.cpp)
  set(VELTRANO_PLATFORM_LIBRARIES ole32 uuid winmm crypt32 advapi32 ws2_32 mfplat mfreadwrite mfuuid)
  set(VELTRANO_DESKTOP_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/windows/draw_d2d.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/draw_d2d_text.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/draw_d2d_png.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/http_winhttp.cpp
    ${CMAKE_SOURCE_DIR}/platform/windows/sound_winmm.cpp)
  # What the drawing code needs (the plug-ins link these by name).
  set(VELTRANO_DRAW_LIBRARIES d2d1 dwrite windowscodecs ole32 uuid gdi32)
  set(VELTRANO_DESKTOP_LIBRARIES ${VELTRANO_DRAW_LIBRARIES} winmm winhttp crypt32)
  set(VELTRANO_WINDOW_SOURCES ${CMAKE_SOURCE_DIR}/platform/windows/window_win32.cpp
      ${CMAKE_SOURCE_DIR}/platform/windows/accessible_uia.cpp)
  set(VELTRANO_WINDOW_LIBRARIES user32 gdi32 d2d1 imm32 shell32 comctl32 oleaut32 ole32)
  # The wide entry point, and the resource script (icon, pictures, version), for the
  # program's executables and the tests that read resources.
  # The icon file is made when the build is configured (again whenever an icon changes).
  set(VELTRANO_ICON ${CMAKE_BINARY_DIR}/generated/veltrano.ico)
  set(VELTRANO_ICON_PNGS)
  foreach(size 16 24 32 48 64 128 256)
    list(APPEND VELTRANO_ICON_PNGS ${CMAKE_SOURCE_DIR}/resources/icon-${size}.png)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELTRANO_ICON_PNGS} ${CMAKE_SOURCE_DIR}/cmake/make_ico.py)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
  execute_process(COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/make_ico.py ${VELTRANO_ICON} ${VELTRANO_ICON_PNGS}
                  RESULT_VARIABLE VELTRANO_ICON_RESULT)
  if(NOT VELTRANO_ICON_RESULT EQUAL 0)
    message(FATAL_ERROR "cmake/make_ico.py could not make ${VELTRANO_ICON}")
  endif()
  # The resource compiler does not say which files a script takes in: the script carries
  # the manifest's hash, so that a changed manifest makes it (and the programs) anew.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/windows/veltrano.manifest)
  file(SHA256 ${CMAKE_SOURCE_DIR}/platform/windows/veltrano.manifest VELTRANO_MANIFEST_HASH)
  configure_file(${CMAKE_SOURCE_DIR}/platform/windows/veltrano.rc.in ${CMAKE_BINARY_DIR}/generated/veltrano.rc @ONLY)
  set(VELTRANO_PROGRAM_RESOURCES ${CMAKE_BINARY_DIR}/generated/veltrano.rc)
  set(VELTRANO_ENTRY_SOURCE ${CMAKE_SOURCE_DIR}/platform/windows/entry_windows.cpp
      ${CMAKE_SOURCE_DIR}/platform/windows/entry_arguments_windows.cpp ${VELTRANO_PROGRAM_RESOURCES})
  # The console twin's entry point (veltrano.com).
  set(VELTRANO_CONSOLE_ENTRY_SOURCE ${CMAKE_SOURCE_DIR}/platform/windows/entry_console_windows.cpp
      ${CMAKE_SOURCE_DIR}/platform/windows/entry_arguments_windows.cpp ${VELTRANO_PROGRAM_RESOURCES})
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  # nlohmann-json is header-only: a cross build takes the build machine's copy of its
  # headers alone (not the rest of its include folder).
  set(VELTRANO_JSON_HEADERS /usr/include/nlohmann CACHE PATH
      "the build machine's nlohmann-json headers, for a cross build (Debian's place by default)")
  if(CMAKE_CROSSCOMPILING AND NOT TARGET nlohmann_json::nlohmann_json)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/json-include)
    file(CREATE_LINK ${VELTRANO_JSON_HEADERS} ${CMAKE_BINARY_DIR}/generated/json-include/nlohmann SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
    target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${CMAKE_BINARY_DIR}/generated/json-include)
  endif()
else()
  message(FATAL_ERROR "No platform backend for ${CMAKE_SYSTEM_NAME} yet")
endif()

add_library(veltrano_platform STATIC ${VELTRANO_PLATFORM_SOURCES})
target_include_directories(veltrano_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(veltrano_platform PUBLIC Threads::Threads PRIVATE ${VELTRANO_PLATFORM_LIBRARIES})

# What every executable with the program's own entry point links: on Windows the wide
# entry point (wmain, wWinMain).
add_library(veltrano_entry_options INTERFACE)
if(WIN32)
  target_link_options(veltrano_entry_options INTERFACE -municode)
endif()

add_library(veltrano_platform_desktop STATIC ${VELTRANO_DESKTOP_SOURCES})
target_link_libraries(veltrano_platform_desktop PUBLIC veltrano_platform PRIVATE ${VELTRANO_DESKTOP_LIBRARIES})

add_library(veltrano_window OBJECT ${VELTRANO_WINDOW_SOURCES})
target_link_libraries(veltrano_window PUBLIC veltrano_platform_desktop PRIVATE ${VELTRANO_WINDOW_LIBRARIES})
add_library(veltrano_window_null OBJECT ${CMAKE_SOURCE_DIR}/platform/null/window_null.cpp)
target_link_libraries(veltrano_window_null PUBLIC veltrano_platform_desktop)

# Resources live in their own library so tools can draw without them (on Windows they are
# in the resource script instead).
if(NOT WIN32)
  add_library(veltrano_resources STATIC ${VELTRANO_RESOURCE_CPP})
  target_link_libraries(veltrano_platform PUBLIC veltrano_resources)
endif()
