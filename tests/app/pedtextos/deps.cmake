# The import screen's tests use the data-module test support (ERP fixture on every server).
set(VZ_TEST_DEPS vz_testdm)
