# The configuration tests' databases and helpers.
set(VZ_TEST_DEPS vz_testsupport_configuracao)
