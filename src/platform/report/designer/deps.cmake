set(VZ_DEPS vz_report_core vz_report_preview vz_ui Qt6::Widgets Qt6::PrintSupport)
