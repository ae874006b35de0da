# Data sets of the reports are queries on a Firebird embedded configuration database.
set(VZ_TEST_DEPS vz_testdb)
