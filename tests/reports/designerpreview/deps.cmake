set(VZ_TEST_DEPS vz_report PkgConfig::ZXING)
