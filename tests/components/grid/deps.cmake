# The filter dialog tests also filter query results from the test databases.
set(VZ_TEST_DEPS vz_testdb)
