# Data-module test support, the shell's bare main form and zxing-cpp for the demo's QR codes.
set(VZ_TEST_DEPS vz_testdm vz_testsupport_shell PkgConfig::ZXING)
