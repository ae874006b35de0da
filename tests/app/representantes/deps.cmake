# Data-module test support, the shell's bare main form, exported files read back and the mail
# test server's messages.
set(VZ_TEST_DEPS vz_testdm vz_testsupport_shell vz_testsupport_exports vz_testsupport_mail)
