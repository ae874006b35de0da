set(VZ_DEPS vz_components_grid)
