set(VZ_DEPS vz_reports_urelatorio vz_components_grid vz_datamodule vz_report_core vz_ui Qt6::Widgets)
