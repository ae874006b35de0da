# The tests of two workstations importing at once use the transfer's test support (ERP fixture on
# the servers, the job file of a workstation); the move into "Lidos" is tried on a small disk.
set(VZ_TEST_DEPS vz_testsupport_transfer vz_testsupport_exports)
