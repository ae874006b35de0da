# Data-module test support and the shell's bare main form.
set(VZ_TEST_DEPS vz_testdm vz_testsupport_shell)
