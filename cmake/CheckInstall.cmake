# Installs the build into a scratch prefix and checks that every file a
# desktop needs lands in its standard place.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(expected
    bin/veltrin
    share/applications/veltrin.desktop
    share/metainfo/org.example.veltrin.metainfo.xml
    share/icons/hicolor/scalable/apps/veltrin.svg
    share/doc/veltrin/user-guide.md
    share/man/man1/veltrin.1
    share/veltrin/Palettes/fire.pal
    share/veltrin/Palettes/fire.bmp)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/veltrin.png)
endforeach()
# Every picture the guide links to must be installed beside it.
file(READ ${PREFIX}/share/doc/veltrin/user-guide.md guide)
string(REGEX MATCHALL "\\(images/[^)]+\\)" links "${guide}")
if(NOT links)
  message(FATAL_ERROR "the user guide links no pictures")
endif()
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" link "${link}")
  list(APPEND expected share/doc/veltrin/${link})
endforeach()
set(missing "")
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()
file(STRINGS ${PREFIX}/share/applications/veltrin.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=veltrin")
  message(FATAL_ERROR "the menu entry runs '${exec}', not the installed program")
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "install layout ok")
