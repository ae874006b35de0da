set(VZ_DEPS vz_reports_viewer vz_components_grid vz_components_search vz_components_dateedit
    vz_components_enterkey vz_datamodule
    vz_report_core vz_ui Qt6::Widgets)
