hot_dc_pnp_curves.cir /D
