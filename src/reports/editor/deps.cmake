set(VZ_DEPS vz_reports_runner vz_reports_viewer vz_report_designer vz_components_grid vz_datamodule vz_report_core
    vz_ui Qt6::Widgets)
