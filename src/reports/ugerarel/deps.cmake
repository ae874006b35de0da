set(VZ_DEPS vz_reports_urelatorio vz_reports_sreport vz_report_designer vz_components_grid vz_datamodule vz_report_core
    vz_ui Qt6::Widgets)
