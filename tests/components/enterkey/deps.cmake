set(VZ_TEST_DEPS vz_testdb)
