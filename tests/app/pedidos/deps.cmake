# The order screen's tests use the data-module test support, the order-transfer databases and the
# shell's bare main form.
set(VZ_TEST_DEPS vz_testdm)
list(APPEND _src ${CMAKE_CURRENT_SOURCE_DIR}/../datamodule/transfer/TransferSupport.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/shell/ShellTestUtil.cpp)
