# The bare main form, test databases and INI files.
set(VZ_TEST_DEPS vz_testsupport_shell)
