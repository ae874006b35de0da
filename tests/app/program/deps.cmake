# The demo test opens the real main form and order screen, with the shell tests' helpers.
list(APPEND _src ${CMAKE_CURRENT_SOURCE_DIR}/shell/ShellTestUtil.cpp)
