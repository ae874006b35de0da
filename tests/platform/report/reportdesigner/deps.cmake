# A layout is saved to a small disk.
set(VZ_TEST_DEPS vz_testsupport_exports)
