# The filter dialog tests also filter query results from the test databases; the export tests read
# the files back.
set(VZ_TEST_DEPS vz_testdb vz_testsupport_exports)
