set(VZ_DEPS vz_report_preview vz_reports_bar2d vz_ui Qt6::Widgets Qt6::PrintSupport)
