# Data-module test support and the shell's bare main form.
set(VZ_TEST_DEPS vz_testdm)
list(APPEND _src ${CMAKE_CURRENT_SOURCE_DIR}/shell/ShellTestUtil.cpp)
