# The printing tests print to a small disk.
set(VZ_TEST_DEPS vz_testsupport_exports)
