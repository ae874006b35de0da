# The kit on its own, over data sets that are queries on a Firebird embedded configuration database.
set(VZ_TEST_DEPS vz_report vz_testdb)
