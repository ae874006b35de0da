# The configuration tests' databases and helpers; the parameters' e-mail checks.
set(VZ_TEST_DEPS vz_testsupport_configuracao vz_mail)
