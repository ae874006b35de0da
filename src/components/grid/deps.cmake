# The spreadsheet export writes .xlsx files with libxlsxwriter.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VZ_XLSXWRITER QUIET IMPORTED_TARGET xlsxwriter)
endif()
if(VZ_XLSXWRITER_FOUND)
  set(VZ_DEPS PkgConfig::VZ_XLSXWRITER)
else()
  find_library(VZ_XLSXWRITER_LIB xlsxwriter REQUIRED)
  set(VZ_DEPS ${VZ_XLSXWRITER_LIB})
endif()

# The date editor of the grid is the date edit.
list(APPEND VZ_DEPS vz_components_dateedit)
