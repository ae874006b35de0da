set(VZ_TEST_DEPS PkgConfig::ZXING)
