# The demo test opens the real main form and order screen, with the shell tests' helpers.
set(VZ_TEST_DEPS vz_testsupport_shell)
