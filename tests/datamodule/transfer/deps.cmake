# The order-transfer databases and order writers.
set(VZ_TEST_DEPS vz_testsupport_transfer)
