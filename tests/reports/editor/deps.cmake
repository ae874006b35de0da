set(VZ_TEST_DEPS vz_testdm Qt6::Test)
