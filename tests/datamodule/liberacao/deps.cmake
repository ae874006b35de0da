# The ERP taken away mid-release: the transfer tests' way of shutting a server's ERP down.
set(VZ_TEST_DEPS vz_testsupport_transfer)
