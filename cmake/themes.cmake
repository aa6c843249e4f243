# The GUI looks for theme files in the "themepath" setting and otherwise in
# the current directory. Our modern theme is copied beside the built
# programs, so that a program started from the build directory finds it, and
# installed beside the installed programs.
set(ZZ_THEME_FILES modern.zip)
foreach(theme ${ZZ_THEME_FILES})
    configure_file(${CMAKE_SOURCE_DIR}/themes/${theme} ${CMAKE_BINARY_DIR}/${theme} COPYONLY)
    install(FILES ${CMAKE_SOURCE_DIR}/themes/${theme} DESTINATION bin)
endforeach()
