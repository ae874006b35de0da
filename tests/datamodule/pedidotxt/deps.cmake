# The move into "Lidos" is tried on a small disk.
set(VZ_TEST_DEPS vz_testsupport_exports)
