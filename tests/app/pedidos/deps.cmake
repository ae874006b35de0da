# The order screen's tests use the data-module test support, the order-transfer databases and the
# shell's bare main form.
set(VZ_TEST_DEPS vz_testsupport_transfer vz_testsupport_shell)
