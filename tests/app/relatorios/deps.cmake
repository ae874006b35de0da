# Data-module test support, the shell's bare main form and zxing-cpp for the demo's QR codes.
set(VZ_TEST_DEPS vz_testdm PkgConfig::ZXING)
list(APPEND _src ${CMAKE_CURRENT_SOURCE_DIR}/shell/ShellTestUtil.cpp)
