# The platform layer: common dispatch code plus the backend folder of the target system.
set(VELTRANO_PLATFORM_SOURCES
  ${CMAKE_SOURCE_DIR}/platform/midi.cpp
  ${CMAKE_SOURCE_DIR}/platform/app_messages.cpp)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(APPEND VELTRANO_PLATFORM_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/linux/process_linux.cpp)
else()
  message(FATAL_ERROR "No platform backend for ${CMAKE_SYSTEM_NAME} yet")
endif()

add_library(veltrano_platform STATIC ${VELTRANO_PLATFORM_SOURCES})
target_include_directories(veltrano_platform PUBLIC ${CMAKE_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(veltrano_platform PUBLIC Threads::Threads)
